/*
 * Builds sounds as float samples and writes them out as 16-bit WAV data. Mono material is mixed
 * into a Sound, which can then be given reverb, scaled to a peak and faded at its edges before
 * encodeWav turns it into bytes. Svf and Reverb keep state between samples, so each needs its
 * input in time order and a separate object for each independent signal.
 */
#include "tools/artgen/audio.h"

#include <algorithm>

namespace th::artgen {

// Rounds to whole frames before multiplying by the channels, so the buffer never ends in half a
// frame.
Sound::Sound(int channelCount, double seconds)
    : channels(channelCount),
      samples(static_cast<size_t>(std::lround(seconds * kSampleRate)) * static_cast<size_t>(channelCount),
              0.0f) {}

// Adds to what is there and drops samples past the end. Sums may exceed 1 here; encodeWav clips
// whatever is not scaled down first. A mono target ignores pan.
void Sound::mixIn(const std::vector<float>& mono, size_t start, float gain, float pan) {
    float gl = gain, gr = gain;
    if (channels == 2) {
        // Constant-power pan.
        float a = (std::clamp(pan, -1.0f, 1.0f) + 1.0f) * 0.25f * 3.14159265f;
        // At pan 0 the angle is 45 degrees and 0.7071 x 1.4142 = 1, so both sides get the plain
        // gain; at pan 1 the left is silent and the right gets 1.414 times it.
        gl = gain * std::cos(a) * 1.41421356f;
        gr = gain * std::sin(a) * 1.41421356f;
    }
    for (size_t i = 0; i < mono.size() && start + i < frames(); ++i) {
        at(start + i, 0) += mono[i] * gl;
        if (channels == 2) at(start + i, 1) += mono[i] * gr;
    }
}

std::vector<uint8_t> encodeWav(const Sound& s) {
    const uint32_t dataBytes = static_cast<uint32_t>(s.samples.size() * 2);
    const auto channels = static_cast<uint32_t>(s.channels);
    std::vector<uint8_t> out(44 + dataBytes);
    size_t pos = 0;
    // Writes the lowest byte first, as WAV requires. The header calls must add up to the 44 bytes
    // reserved above.
    auto put = [&](uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) out[pos++] = static_cast<uint8_t>(v >> (8 * i));
    };
    auto tag = [&](const char* t) {
        put(static_cast<uint32_t>(t[0] | t[1] << 8 | t[2] << 16 | t[3] << 24), 4);
    };
    tag("RIFF");
    // The size counts what follows its own field: 44 - 8 = 36 header bytes plus the data.
    put(36 + dataBytes, 4);
    tag("WAVE");
    tag("fmt ");
    put(16, 4);
    put(1, 2);  // PCM
    put(channels, 2);
    put(kSampleRate, 4);
    put(kSampleRate * channels * 2, 4);
    put(channels * 2, 2);
    put(16, 2);
    tag("data");
    put(dataBytes, 4);
    for (float v : s.samples) {
        // Without the clamp, a sample above 1 would wrap round to a negative value in 16 bits.
        long q = std::lround(std::clamp(v, -1.0f, 1.0f) * 32767.0f);
        put(static_cast<uint16_t>(static_cast<int16_t>(q)), 2);
    }
    return out;
}

void normalise(Sound& s, float peak) {
    float m = 0;
    for (float v : s.samples) m = std::max(m, std::fabs(v));
    // Silence is left alone, which also avoids dividing by zero.
    if (m <= 0) return;
    float k = peak / m;
    for (float& v : s.samples) v *= k;
}

void fadeEdges(Sound& s, double inSeconds, double outSeconds) {
    size_t n = s.frames();
    // A fade longer than the sound is cut to its length. With 4 frames the gains are 0, 0.25, 0.5
    // and 0.75; overlapping fades multiply.
    size_t fi = std::min(n, static_cast<size_t>(inSeconds * kSampleRate));
    size_t fo = std::min(n, static_cast<size_t>(outSeconds * kSampleRate));
    for (size_t i = 0; i < fi; ++i)
        for (int c = 0; c < s.channels; ++c) s.at(i, c) *= static_cast<float>(i) / fi;
    for (size_t i = 0; i < fo; ++i)
        for (int c = 0; c < s.channels; ++c) s.at(n - 1 - i, c) *= static_cast<float>(i) / fo;
}

void Svf::set(float cutoffHz, float q) {
    // Two passes per sample, so the coefficient is for twice the rate.
    f_ = 2.0f * std::sin(3.14159265f * std::min(cutoffHz, kSampleRate * 0.24f) / (2.0f * kSampleRate));
    damp_ = 1.0f / std::max(q, 0.5f);
}

float Svf::step(float in) {
    for (int i = 0; i < 2; ++i) {
        // The order matters: low uses the old band, high the new low, and band the new high.
        low_ += f_ * band_;
        high_ = in - low_ - damp_ * band_;
        band_ += f_ * high_;
    }
    return low_;
}

// Room sizes from 0 to 1 give a feedback of 0.7 to 0.98; from about 1.07 it reaches 1 and the
// echoes would no longer die away. Right-hand lines are 23 samples longer, so the two sides
// differ.
Reverb::Reverb(float roomSize, float damping) : feedback_(0.7f + 0.28f * roomSize), damp_(damping) {
    static const int combs[] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
    static const int passes[] = {556, 441, 341, 225};
    const int spread = 23;
    for (int n : combs) {
        combL_.push_back({std::vector<float>(n, 0.0f)});
        combR_.push_back({std::vector<float>(n + spread, 0.0f)});
    }
    for (int n : passes) {
        allL_.push_back({std::vector<float>(n, 0.0f)});
        allR_.push_back({std::vector<float>(n + spread, 0.0f)});
    }
}

// Returns only the reverberation: the combs run side by side and are summed, then each all-pass
// feeds the next.
void Reverb::process(float inL, float inR, float& l, float& r) {
    float in = (inL + inR) * 0.015f;
    auto comb = [&](Line& c) {
        float out = c.buf[c.pos];
        c.store = out * (1.0f - damp_) + c.store * damp_;
        c.buf[c.pos] = in + c.store * feedback_;
        if (++c.pos == c.buf.size()) c.pos = 0;
        return out;
    };
    auto allPass = [](Line& a, float x) {
        float held = a.buf[a.pos];
        a.buf[a.pos] = x + held * 0.5f;
        if (++a.pos == a.buf.size()) a.pos = 0;
        return held - x;
    };
    l = r = 0;
    for (auto& c : combL_) l += comb(c);
    for (auto& c : combR_) r += comb(c);
    for (auto& a : allL_) l = allPass(a, l);
    for (auto& a : allR_) r = allPass(a, r);
}

void addReverb(Sound& s, float roomSize, float damping, float wet, bool looped) {
    Reverb rv(roomSize, damping);
    size_t n = s.frames();
    auto input = [&](size_t i, int c) { return s.at(i, s.channels == 2 ? c : 0); };
    float l, r;
    // The first pass discards its output but leaves the lines ringing, so the loop's start already
    // carries the tail of its end. Unlooped sounds lose any tail past their last frame.
    if (looped)
        for (size_t i = 0; i < n; ++i) rv.process(input(i, 0), input(i, 1), l, r);
    for (size_t i = 0; i < n; ++i) {
        rv.process(input(i, 0), input(i, 1), l, r);
        if (s.channels == 2) {
            s.at(i, 0) += wet * l;
            s.at(i, 1) += wet * r;
        } else {
            s.at(i, 0) += wet * 0.5f * (l + r);
        }
    }
}

}  // namespace th::artgen
