/*
 * Synthesises the sound effects sample by sample. Small generators return mono float buffers of
 * dropping sines, filtered noise, bells and creaks, and each effect mixes such layers into a Sound
 * at chosen frame offsets and gains. Some effects then add reverb, and all of them end in finish,
 * which fades the edges and sets the peak level. addSounds registers them as WAV resources whose
 * lambdas do the synthesis and encoding when called. Noise and random choices start from seeds
 * written into the code.
 */
#include <algorithm>
#include <array>

#include "tools/artgen/audio.h"
#include "tools/artgen/catalog.h"

namespace th::artgen {

namespace {

// Time in seconds of sample i.
float at(size_t i) { return static_cast<float>(i) / kSampleRate; }

// A sine whose frequency glides from f0 * (1 + bend) down to f0 with time constant `bendTau`.
std::vector<float> droppingSine(double seconds, float f0, float bend, float bendTau, float attack,
                                float tau) {
    std::vector<float> v(static_cast<size_t>(seconds * kSampleRate));
    float ph = 0;
    for (size_t i = 0; i < v.size(); ++i) {
        float t = at(i);
        // Phase is summed sample by sample because the frequency keeps moving; computing sin(2 *
        // pi * f * t) from the current f would distort the glide. With f0 = 85 and bend = 0.8 the
        // pitch starts near 153 Hz and settles at 85 Hz.
        ph += kTwoPi * f0 * (1 + bend * decay(t, bendTau)) / kSampleRate;
        v[i] = std::sin(ph) * pluck(t, attack, tau);
    }
    return v;
}

// Filtered noise burst: band-pass around `hz`.
std::vector<float> noiseBurst(double seconds, float hz, float q, float attack, float tau, uint64_t seed) {
    std::vector<float> v(static_cast<size_t>(seconds * kSampleRate));
    WhiteNoise n(seed);
    Svf f;
    f.set(hz, q);
    for (size_t i = 0; i < v.size(); ++i) {
        // The filter carries state from one sample to the next, so it must be stepped exactly once
        // per sample, before band() is read.
        f.step(n.next());
        v[i] = f.band() * pluck(at(i), attack, tau);
    }
    return v;
}

// A struck bell: a few partials, the higher ones dying faster.
std::vector<float> bell(double seconds, float f0, float tau, float brightness) {
    // The upper two ratios are slightly off or between whole numbers, which gives a metallic ring
    // instead of a plain harmonic tone.
    static const std::array<std::array<float, 3>, 4> partials{{
        {1.0f, 1.0f, 1.0f},  // ratio, level, decay share
        {2.0f, 0.35f, 0.5f},
        {3.01f, 0.12f, 0.3f},
        {4.23f, 0.06f, 0.2f},
    }};
    std::vector<float> v(static_cast<size_t>(seconds * kSampleRate));
    for (size_t i = 0; i < v.size(); ++i) {
        float t = at(i), s = 0;
        for (size_t k = 0; k < partials.size(); ++k) {
            // Brightness scales the overtones only, so the fundamental keeps its level whatever
            // the caller passes.
            float level = partials[k][1] * (k == 0 ? 1.0f : brightness);
            s += level * std::sin(kTwoPi * f0 * partials[k][0] * t) * pluck(t, 0.002f, tau * partials[k][2]);
        }
        v[i] = s;
    }
    return v;
}

// Last step of each effect. The fade comes before normalising so that the peak is set on the
// signal that remains. Since the final level is fixed here, the mixIn gains inside an effect only
// decide the balance between its layers; change `peak` to make the whole effect louder or quieter.
Sound finish(Sound s, float peak, double fadeOut = 0.01) {
    fadeEdges(s, 0.0005, fadeOut);
    normalise(s, peak);
    return s;
}

// Three layers start together: a body gliding from about 1840 to 1150 Hz, a fainter, shorter high
// tone, and 20 ms of noise for the attack.
Sound click() {
    Sound s(1, 0.09);
    s.mixIn(droppingSine(0.09, 1150, 0.6f, 0.004f, 0.0006f, 0.011f), 0, 0.8f);
    s.mixIn(droppingSine(0.05, 2650, 0.2f, 0.003f, 0.0004f, 0.004f), 0, 0.25f);
    s.mixIn(noiseBurst(0.02, 3500, 0.8f, 0.0002f, 0.0015f, 11), 0, 0.3f);
    return finish(s, 0.42f);
}

Sound pick() {
    // A bubbly upward "bloop" with a soft wooden tap under it.
    Sound s(1, 0.22);
    std::vector<float> v(s.frames());
    float ph = 0;
    for (size_t i = 0; i < v.size(); ++i) {
        float t = at(i);
        // Rises from 480 to 1000 Hz over the first 70 ms, the opposite direction to droppingSine,
        // which is why this tone has its own loop.
        float f = 480 + 520 * smoothstep01(t / 0.07f);
        ph += kTwoPi * f / kSampleRate;
        // The overtone uses twice the same running phase, so it stays exactly one octave above
        // throughout the glide.
        v[i] = (std::sin(ph) + 0.18f * std::sin(2 * ph)) * pluck(t, 0.004f, 0.045f);
    }
    s.mixIn(v, 0);
    s.mixIn(droppingSine(0.05, 900, 0.5f, 0.004f, 0.0005f, 0.008f), 0, 0.35f);
    return finish(s, 0.5f);
}

Sound winChime() {
    Sound s(2, 1.9);
    const float notes[] = {1046.5f, 1318.5f, 1568.0f, 2093.0f};
    for (int i = 0; i < 4; ++i) {
        // Notes start 75 ms apart, the last at 0.225 s. Its 1.6 s bell ends at 1.825 s, inside the
        // 1.9 s buffer. The last mixIn argument moves from -0.45 to 0.45, spreading the notes
        // across the stereo field.
        auto start = static_cast<size_t>((0.075 * i) * kSampleRate);
        s.mixIn(bell(1.6, notes[i], i == 3 ? 0.55f : 0.32f, 0.8f), start, i == 3 ? 0.9f : 0.7f,
                -0.45f + 0.3f * i);
    }
    // A soft shimmer an octave up on the last note.
    s.mixIn(bell(1.2, 4186.0f, 0.25f, 0.3f), static_cast<size_t>(0.26 * kSampleRate), 0.18f, 0.3f);
    // Reverb is added after the mixing so that all the notes share one space.
    addReverb(s, 0.6f, 0.4f, 0.35f);
    return finish(s, 0.6f, 0.2);
}

// Stick-slip friction: a pulse train of wandering rate exciting two wooden body resonances.
std::vector<float> creak(double seconds, float baseHz, float wobbleHz, uint64_t seed, float tau) {
    std::vector<float> v(static_cast<size_t>(seconds * kSampleRate));
    Rng rng(seed);
    // A different seed keeps the scrape noise from following the same random sequence as the pulse
    // strengths.
    WhiteNoise scrape(seed + 1);
    Svf body1, body2, air;
    body1.set(520, 9);
    body2.set(1350, 7);
    air.set(2600, 1.2f);
    float phase = 0;
    for (size_t i = 0; i < v.size(); ++i) {
        float t = at(i);
        // The two wobbles add up to at most 50 percent either way, so a baseHz of 150 wanders
        // between 75 and 225 pulses per second.
        float rate =
            baseHz * (1 + 0.35f * std::sin(kTwoPi * wobbleHz * t) + 0.15f * std::sin(kTwoPi * 2.7f * t + 1));
        phase += rate / kSampleRate;
        float pulse = 0;
        if (phase >= 1) {
            // Subtracting 1 instead of resetting to 0 keeps the leftover fraction, so the pulse
            // spacing averages out to the wanted rate and is not rounded to whole samples.
            phase -= 1;
            pulse = 0.6f + 0.8f * rng.uniform();
        }
        float env = smoothstep01(t / 0.06f) * decay(t, tau) * (0.75f + 0.25f * std::sin(kTwoPi * 5.5f * t));
        // Both resonances get the same pulse, which is zero on most samples; the ringing between
        // pulses comes from the filters' own state.
        body1.step(pulse);
        body2.step(pulse);
        air.step(scrape.next());
        v[i] = env * (body1.band() * 1.0f + body2.band() * 0.6f + air.band() * 0.05f);
    }
    // Level it so callers mix the creak by its gain alone.
    float peak = 0;
    for (float x : v) peak = std::max(peak, std::fabs(x));
    // A silent or empty buffer is left as it is, which avoids dividing by zero.
    if (peak > 0)
        for (float& x : v) x /= peak;
    return v;
}

std::vector<float> latch(uint64_t seed) {
    std::vector<float> v(static_cast<size_t>(0.12 * kSampleRate), 0.0f);
    auto metal = droppingSine(0.12, 2300, 0.05f, 0.01f, 0.0003f, 0.018f);
    auto tick = noiseBurst(0.05, 4200, 2.0f, 0.0002f, 0.004f, seed);
    // The metal tone must be as long as v, as it is indexed without a check; change both 0.12
    // lengths together. The tick lasts only 0.05 s, hence its bounds test.
    for (size_t i = 0; i < v.size(); ++i) v[i] = 0.45f * metal[i] + (i < tick.size() ? tick[i] * 1.2f : 0);
    return v;
}

Sound doorOpen() {
    Sound s(1, 1.0);
    s.mixIn(latch(21), 0, 0.35f);
    // The hinge starts 60 ms after the latch and runs until 0.96 s, just inside the one-second
    // buffer.
    s.mixIn(creak(0.9, 150, 0.9f, 22, 0.45f), static_cast<size_t>(0.06 * kSampleRate), 0.9f);
    addReverb(s, 0.35f, 0.5f, 0.2f);
    return finish(s, 0.55f, 0.08);
}

Sound doorClose() {
    Sound s(1, 0.8);
    s.mixIn(creak(0.3, 190, 1.6f, 31, 0.12f), 0, 0.5f);
    // The slam lands at 0.26 s, while the 0.3 s creak is still dying away, and the latch follows
    // 12 ms later. Thump and noise share this offset so that they are heard as one impact.
    size_t hit = static_cast<size_t>(0.26 * kSampleRate);
    s.mixIn(droppingSine(0.3, 85, 0.8f, 0.02f, 0.001f, 0.07f), hit, 0.9f);
    s.mixIn(noiseBurst(0.2, 420, 1.2f, 0.0005f, 0.03f, 32), hit, 1.4f);
    s.mixIn(latch(33), hit + static_cast<size_t>(0.012 * kSampleRate), 0.55f);
    addReverb(s, 0.35f, 0.5f, 0.2f);
    return finish(s, 0.6f, 0.08);
}

Sound trash() {
    Sound s(1, 1.0);
    // Whoosh: noise through a band-pass that sweeps up and back down.
    std::vector<float> whoosh(static_cast<size_t>(0.5 * kSampleRate));
    WhiteNoise n(41);
    Svf f;
    for (size_t i = 0; i < whoosh.size(); ++i) {
        float t = at(i) / 0.5f;
        // Goes from 0 to 1 and back over the half second. Its square drives both pitch and volume,
        // so the band centre moves from 350 up to 2550 Hz and back while the sound swells and
        // fades.
        float bump = std::sin(3.14159265f * t);
        f.set(350 + 2200 * bump * bump, 1.6f);
        f.step(n.next());
        whoosh[i] = f.band() * bump * bump;
    }
    s.mixIn(whoosh, 0, 0.9f);
    // The landing begins exactly where the whoosh ends, so this 0.5 must change along with the
    // whoosh length.
    size_t hit = static_cast<size_t>(0.5 * kSampleRate);
    s.mixIn(droppingSine(0.4, 62, 1.0f, 0.02f, 0.001f, 0.11f), hit, 1.0f);
    s.mixIn(noiseBurst(0.3, 500, 0.9f, 0.0008f, 0.05f, 42), hit, 1.2f);
    // Plastic rustle: sparse crackles just after the landing.
    std::vector<float> rustle(static_cast<size_t>(0.25 * kSampleRate), 0.0f);
    Rng r(43);
    Svf crackle;
    crackle.set(3200, 2.5f);
    for (size_t i = 0; i < rustle.size(); ++i) {
        // Each sample has a 0.4 percent chance of an impulse, which over the quarter second
        // averages kSampleRate / 1000 crackles. The filter turns each impulse into a short ringing
        // tick.
        float imp = r.uniform() < 0.004f ? r.range(-1, 1) : 0.0f;
        crackle.step(imp);
        rustle[i] = crackle.band() * decay(at(i), 0.08f);
    }
    // The extra 200 is in frames, not seconds, so its duration depends on the sample rate.
    s.mixIn(rustle, hit + 200, 1.5f);
    return finish(s, 0.6f, 0.05);
}

// A soft step on a wooden floor: heel, then a lighter toe.
Sound footstep(int variant) {
    // Each variant gets its own seed, so steps differ in pitch, decay and toe timing. Adding or
    // removing a draw from r changes the values drawn after it, and with them the existing
    // footsteps.
    Rng r(100 + static_cast<uint64_t>(variant) * 7919);
    Sound s(1, 0.32);
    float thumpHz = r.range(88, 125), knockHz = r.range(480, 900);
    s.mixIn(droppingSine(0.2, thumpHz, 0.7f, 0.012f, 0.002f, r.range(0.028f, 0.04f)), 0, 1.0f);
    s.mixIn(noiseBurst(0.12, knockHz, 1.4f, 0.0015f, r.range(0.018f, 0.03f), r.next()), 0, 1.6f);
    // The toe comes 55 to 85 ms after the heel and reuses the heel's frequencies scaled upwards,
    // so both halves sound like the same shoe and floor.
    auto toe = static_cast<size_t>(r.range(0.055f, 0.085f) * kSampleRate);
    s.mixIn(droppingSine(0.12, thumpHz * 1.3f, 0.5f, 0.01f, 0.0015f, 0.02f), toe, 0.35f);
    s.mixIn(noiseBurst(0.08, knockHz * r.range(1.4f, 1.9f), 2.0f, 0.001f, 0.014f, r.next()), toe, 0.8f);
    // A faint board creak on some steps.
    if (variant % 2 == 1) s.mixIn(noiseBurst(0.1, 1700, 6.0f, 0.01f, 0.03f, r.next()), toe / 2, 0.35f);
    return finish(s, 0.42f, 0.03);
}

// A 68 Hz thump that starts near 129 Hz, under a dull noise burst, with a brighter and quieter
// burst 40 ms later as a second contact.
Sound land() {
    Sound s(1, 0.5);
    s.mixIn(droppingSine(0.4, 68, 0.9f, 0.02f, 0.002f, 0.09f), 0, 1.0f);
    s.mixIn(noiseBurst(0.25, 380, 0.9f, 0.001f, 0.05f, 61), 0, 1.8f);
    s.mixIn(noiseBurst(0.15, 900, 1.5f, 0.001f, 0.02f, 62), static_cast<size_t>(0.04 * kSampleRate), 0.6f);
    return finish(s, 0.6f, 0.05);
}

Sound coin() {
    Sound s(2, 0.9);
    auto tone = [](double seconds, float hz, float tau) {
        std::vector<float> v(static_cast<size_t>(seconds * kSampleRate));
        for (size_t i = 0; i < v.size(); ++i) {
            // The pitch is constant here, so phase can be taken straight from time without
            // accumulating it.
            float t = at(i), ph = kTwoPi * hz * t;
            v[i] =
                (std::sin(ph) + 0.22f * std::sin(3 * ph) + 0.08f * std::sin(5 * ph)) * pluck(t, 0.002f, tau);
        }
        return v;
    };
    s.mixIn(tone(0.1, 987.8f, 0.05f), 0, 0.7f, -0.1f);
    // The higher note enters at 75 ms, before the 100 ms first note has ended, so the two join
    // without a gap.
    s.mixIn(tone(0.7, 1318.5f, 0.2f), static_cast<size_t>(0.075 * kSampleRate), 0.8f, 0.1f);
    addReverb(s, 0.45f, 0.4f, 0.25f);
    return finish(s, 0.5f, 0.1);
}

Sound mopSwish() {
    // Three wet strokes back and forth.
    Sound s(1, 1.0);
    std::vector<float> v(s.frames());
    WhiteNoise n(71);
    Svf f;
    for (size_t i = 0; i < v.size(); ++i) {
        float t = at(i);
        // Position within the current 0.32 s stroke, from 0 up to 1. Three strokes end at 0.96 s,
        // and the test on t below mutes the start of a fourth in the remaining 40 ms.
        float stroke = std::fmod(t, 0.32f) / 0.32f;
        float env = std::sin(3.14159265f * stroke);
        f.set(900 + 900 * env, 1.1f);
        f.step(n.next());
        v[i] = f.band() * env * env * (t < 0.96f ? 1.0f : 0.0f);
    }
    s.mixIn(v, 0);
    return finish(s, 0.4f, 0.05);
}

Sound plasterSmear() {
    Sound s(1, 0.7);
    std::vector<float> v(s.frames());
    WhiteNoise n(81);
    Svf f;
    f.set(700, 0.8f);
    for (size_t i = 0; i < v.size(); ++i) {
        float t = at(i) / 0.7f;
        // One arch spans the whole sound, while a 9 Hz tremor moves the level between 0.6 and 1.0.
        // The tremor uses real seconds instead of the normalised t, so its rate would survive a
        // change of length.
        v[i] = f.step(n.next()) * std::sin(3.14159265f * t) * (0.8f + 0.2f * std::sin(kTwoPi * 9 * at(i)));
    }
    s.mixIn(v, 0);
    s.mixIn(droppingSine(0.15, 180, 0.5f, 0.02f, 0.002f, 0.03f), 0, 0.3f);
    return finish(s, 0.4f, 0.05);
}

Sound pop() {
    Sound s(1, 0.15);
    std::vector<float> v(s.frames());
    float ph = 0;
    for (size_t i = 0; i < v.size(); ++i) {
        float t = at(i);
        // Rises from 600 to 1500 Hz within 30 ms, faster than the tone decays, so the ear catches
        // the upward jump.
        ph += kTwoPi * (600 + 900 * smoothstep01(t / 0.03f)) / kSampleRate;
        v[i] = std::sin(ph) * pluck(t, 0.002f, 0.03f);
    }
    s.mixIn(v, 0);
    return finish(s, 0.45f);
}

Sound mailChime() {
    Sound s(2, 1.2);
    s.mixIn(bell(1.0, 880.0f, 0.35f, 0.6f), 0, 0.8f, -0.2f);
    s.mixIn(bell(1.0, 1318.5f, 0.45f, 0.6f), static_cast<size_t>(0.14 * kSampleRate), 0.8f, 0.2f);
    addReverb(s, 0.5f, 0.4f, 0.3f);
    return finish(s, 0.55f, 0.15);
}

// Two falling tones, 311 then 233 Hz; the second starts at 0.11 s, before the first finishes at
// 0.18 s.
Sound errorBonk() {
    Sound s(1, 0.4);
    s.mixIn(droppingSine(0.18, 311, 0.05f, 0.01f, 0.004f, 0.06f), 0, 0.8f);
    s.mixIn(droppingSine(0.25, 233, 0.05f, 0.01f, 0.004f, 0.08f), static_cast<size_t>(0.11 * kSampleRate),
            0.8f);
    return finish(s, 0.4f, 0.05);
}

// Takes a plain function pointer, so it suits generators without parameters. Nothing is
// synthesised at registration; make runs when the stored lambda is called.
void add(std::vector<Resource>& out, std::string path, Sound (*make)()) {
    out.push_back({std::move(path), Kind::Wav, [make] { return encodeWav(make()); }});
}

}  // namespace

void addSounds(std::vector<Resource>& out) {
    add(out, "Sounds/Click", click);
    add(out, "Sounds/Pick", pick);
    add(out, "Sounds/Win Sound", winChime);
    add(out, "Sounds/Door Open", doorOpen);
    add(out, "Sounds/Door Close", doorClose);
    add(out, "Sounds/Trash", trash);
    // Footsteps need their variant number, so they capture a copy of i and bypass add.
    for (int i = 0; i < 4; ++i)
        out.push_back(
            {"Sounds/Footstep " + std::to_string(i), Kind::Wav, [i] { return encodeWav(footstep(i)); }});
    add(out, "Sounds/Land", land);
    add(out, "Sounds/Coin", coin);
    add(out, "Sounds/Mop", mopSwish);
    add(out, "Sounds/Plaster", plasterSmear);
    add(out, "Sounds/Pop", pop);
    add(out, "Sounds/Mail", mailChime);
    add(out, "Sounds/Error", errorBonk);
}

}  // namespace th::artgen
