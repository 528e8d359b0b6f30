/*
 * Synthesises a seamless eight-bar music loop from code alone. Wavetables supply the tones, and
 * calmLoop layers pad, bass, arpeggio, melody and shaker into a Loop through Loop::note, which
 * pans each note and wraps its tail round to the start. The mix is then copied into a Sound, given
 * reverb, levelled and encoded as WAV. All randomness comes from fixed seeds, so repeated runs
 * play the same notes.
 */
#include <array>

#include "tools/artgen/audio.h"
#include "tools/artgen/catalog.h"

namespace th::artgen {

namespace {

constexpr int kBeat = kSampleRate * 60 / 84;  // 84 beats a minute, a whole number of samples
constexpr int kBars = 8;
// Eight bars of four beats, 32 beats in all; note positions below count beats from 0 to 32.
constexpr int kLoopFrames = kBeat * 4 * kBars;

// Equal temperament around note 69 at 440 Hz; every 12 steps double the frequency, so 81 gives 880
// and 57 gives 220.
float midiHz(float note) { return 440.0f * std::pow(2.0f, (note - 69.0f) / 12.0f); }

// One period of a waveform, read with linear interpolation; phase in cycles.
class Wavetable {
public:
    // harmonics[h] is the strength of the (h + 1)th multiple of the base frequency. The table has
    // one entry more than kSize, so that interpolating from the last step can read t_[i + 1].
    explicit Wavetable(const std::vector<float>& harmonics) : t_(kSize + 1) {
        for (int i = 0; i <= kSize; ++i) {
            float s = 0;
            for (size_t h = 0; h < harmonics.size(); ++h)
                s += harmonics[h] * std::sin(kTwoPi * static_cast<float>(h + 1) * i / kSize);
            t_[i] = s;
        }
    }
    float operator()(double phase) const {
        // Only the fraction of the phase counts: 2.25 cycles reads entry 1024 of 4096. Using floor
        // also brings negative phases into range.
        double p = (phase - std::floor(phase)) * kSize;
        int i = static_cast<int>(p);
        float f = static_cast<float>(p - i);
        return t_[i] + (t_[i + 1] - t_[i]) * f;
    }

private:
    static constexpr int kSize = 4096;
    std::vector<float> t_;
};

// Stereo loop buffer; notes that run past the end continue at the start, so the loop has no seam.
struct Loop {
    std::vector<float> l = std::vector<float>(kLoopFrames, 0.0f), r = std::vector<float>(kLoopFrames, 0.0f);

    // voice(t) gives the mono sample t seconds into the note.
    template <class Voice>
    void note(double startBeat, double seconds, float gain, float pan, Voice voice) {
        auto start = static_cast<size_t>(std::lround(startBeat * kBeat));
        auto n = static_cast<size_t>(seconds * kSampleRate);
        // Equal-power panning: pan -1..1 maps to an angle of 0 to 90 degrees. At pan 0 both sides
        // get exactly gain, as cos 45 times the square root of 2 is 1; at either extreme one side
        // gets about 1.41 times gain and the other nothing.
        float a = (pan + 1.0f) * 0.25f * 3.14159265f;
        float gl = gain * std::cos(a) * 1.41421356f, gr = gain * std::sin(a) * 1.41421356f;
        // Calls voice once a frame in rising order of time, which voices with state, such as the
        // shaker's filter, depend on.
        for (size_t i = 0; i < n; ++i) {
            float v = voice(static_cast<float>(i) / kSampleRate);
            size_t k = (start + i) % kLoopFrames;
            l[k] += v * gl;
            r[k] += v * gr;
        }
    }
};

// Gate of a held note: attack, hold until `length`, then release.
float gate(float t, float attack, float length, float release) {
    // An attack of 0 never reaches this division, since t starts at 0 and is not below it.
    if (t < attack) return smoothstep01(t / attack);
    if (t < length) return 1.0f;
    return std::max(0.0f, 1.0f - (t - length) / release);
}

// Pitches are note numbers as midiHz takes them.
struct Chord {
    int bass;
    std::array<int, 4> tones;
};

const std::array<Chord, 4> kChords{{
    {48, {60, 64, 67, 71}},  // Cmaj7
    {45, {57, 60, 64, 67}},  // Am7
    {41, {53, 57, 60, 64}},  // Fmaj7
    {43, {55, 59, 62, 64}},  // G6
}};

// beat counts from the start of the loop, not of the bar, and length is in beats as well.
struct MelodyNote {
    int pitch;
    float beat, length;
};

const MelodyNote kMelody[] = {
    {76, 0, 1.5f},     {79, 1.5f, 0.5f}, {76, 2, 1},  {74, 3, 1},  {72, 4, 2.5f},  {74, 7, 1},
    {76, 8, 1.5f},     {79, 9.5f, 0.5f}, {81, 10, 1}, {79, 11, 1}, {76, 12, 3},    {77, 16, 1.5f},
    {76, 17.5f, 0.5f}, {72, 18, 1},      {69, 19, 1}, {72, 20, 3}, {74, 24, 1.5f}, {76, 25.5f, 0.5f},
    {79, 26, 1},       {74, 27, 1},      {71, 28, 2}, {74, 30, 2},
};

Sound calmLoop() {
    Loop loop;
    const double beatSeconds = static_cast<double>(kBeat) / kSampleRate;
    Wavetable padWave({1.0f, 0.22f, 0.09f, 0.04f, 0.015f});
    Wavetable bassWave({1.0f, 0.35f, 0.08f});
    Wavetable fluteWave({1.0f, 0.12f, 0.05f});
    Wavetable sine({1.0f});
    Rng rng(2024);

    for (int c = 0; c < 4; ++c) {
        const Chord& ch = kChords[c];
        // Four chords of eight beats, two bars each, fill the 32 beats exactly.
        double chordBeat = c * 8.0;
        // Pad: two slightly detuned voices per tone, one to each side, slow swell.
        float holdSeconds = static_cast<float>(8 * beatSeconds);
        for (int tone : ch.tones) {
            for (int side = 0; side < 2; ++side) {
                // Note 69 sounds at about 439 Hz on the left and 441 Hz on the right, and the
                // small difference gives the pad its width.
                float hz = midiHz(static_cast<float>(tone)) * (side == 0 ? 0.9977f : 1.0023f);
                float lfo = 0.3f + 0.1f * side;
                // The note lasts its hold plus the gate's 1.6 s release, so it fades to zero
                // instead of being cut. The last chord's release lands on the loop's opening.
                loop.note(chordBeat, holdSeconds + 1.6f, 0.075f, side == 0 ? -0.7f : 0.7f, [&](float t) {
                    return padWave(hz * t) * gate(t, 1.1f, holdSeconds, 1.6f) *
                           (0.85f + 0.15f * std::sin(kTwoPi * lfo * t));
                });
            }
        }
        // Bass: root, root, fifth in each bar.
        for (int bar = 0; bar < 2; ++bar) {
            double b0 = chordBeat + bar * 4;
            // Each row is start beat, length in beats and semitones above the root; 7 semitones
            // make the fifth.
            const std::array<std::array<float, 3>, 3> hits{{{0, 1.75f, 0}, {2, 1, 0}, {3, 1, 7}}};
            for (const auto& h : hits) {
                float hz = midiHz(ch.bass + h[2]);
                float len = static_cast<float>(h[1] * beatSeconds);
                loop.note(b0 + h[0], len + 0.15, 0.22f, 0.0f, [&](float t) {
                    return bassWave(hz * t) * gate(t, 0.012f, len, 0.15f) * (0.6f + 0.4f * decay(t, 0.5f));
                });
            }
        }
        // Arpeggio: soft electric-piano eighth notes over the chord, an octave up.
        const int pattern[8] = {0, 1, 2, 3, 4, 3, 2, 1};
        for (int e = 0; e < 16; ++e) {
            int idx = pattern[e % 8];
            // Pattern value 4 lies beyond the four chord tones and stands for the lowest tone two
            // octaves up, which tops the run.
            int pitch = idx < 4 ? ch.tones[idx] + 12 : ch.tones[0] + 24;
            float hz = midiHz(static_cast<float>(pitch));
            // Draws from rng once a note, so adding or reordering draws changes the loudness of
            // all later notes.
            float vel = 0.8f + 0.2f * rng.uniform() + (e % 2 == 0 ? 0.1f : 0.0f);
            float pan = (e % 2 == 0 ? -0.3f : 0.3f);
            loop.note(chordBeat + e * 0.5, 1.4, 0.1f * vel, pan, [&](float t) {
                float index = 1.2f * decay(t, 0.12f) + 0.15f;
                float mod = sine(hz * t) * index;
                // Frequency modulation: one sine shifts the phase of another. The shift is in
                // radians while the table reads cycles, hence the division by kTwoPi. The index
                // decays, so a note starts bright and mellows.
                return sine(hz * t + mod / kTwoPi) * pluck(t, 0.004f, 0.38f) * gate(t, 0.0f, 1.2f, 0.2f);
            });
        }
    }
    // Melody: a gentle, breathy lead.
    for (const auto& m : kMelody) {
        float hz = midiHz(static_cast<float>(m.pitch));
        float len = static_cast<float>(m.length * beatSeconds);
        loop.note(m.beat, len + 0.3, 0.11f, 0.1f, [&](float t) {
            float vib = 1.0f + 0.003f * smoothstep01((t - 0.25f) / 0.3f) * std::sin(kTwoPi * 5.0f * t);
            return fluteWave(hz * vib * t) * gate(t, 0.06f, len, 0.3f) * (0.85f + 0.15f * decay(t, 0.3f));
        });
    }
    // Shaker on the off-beats, very soft.
    for (int e = 0; e < 8 * kBars; ++e) {
        // Every hit gets its own noise and filter, seeded by its index, so no hit depends on the
        // one before.
        WhiteNoise n(5000 + static_cast<uint64_t>(e));
        Svf hp;
        hp.set(7000, 0.9f);
        float gain = (e % 2 == 1 ? 0.045f : 0.018f);
        loop.note(e * 0.5, 0.08, gain, 0.4f, [&](float t) {
            hp.step(n.next());
            return hp.high() * pluck(t, 0.003f, 0.02f);
        });
    }

    Sound s(2, 0.0);
    s.samples.resize(static_cast<size_t>(kLoopFrames) * 2);
    for (size_t i = 0; i < static_cast<size_t>(kLoopFrames); ++i) {
        s.at(i, 0) = loop.l[i];
        s.at(i, 1) = loop.r[i];
    }
    // Reverb comes before normalise, so the final level is set with the reverb already in the
    // sound.
    addReverb(s, 0.82f, 0.45f, 0.45f, true);
    normalise(s, 0.55f);
    return s;
}

}  // namespace

void addMusic(std::vector<Resource>& out) {
    // The synthesis sits in a lambda, so listing the catalogue does not render any music.
    out.push_back({"Music/Calm", Kind::Wav, [] { return encodeWav(calmLoop()); }, 10});
}

}  // namespace th::artgen
