#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "tools/artgen/noise.h"

namespace th::artgen {

constexpr int kSampleRate = 44100;
constexpr float kTwoPi = 6.28318530718f;

// Interleaved float samples in [-1, 1].
struct Sound {
    int channels = 1;
    std::vector<float> samples;

    Sound() = default;
    Sound(int channelCount, double seconds);
    size_t frames() const { return samples.size() / static_cast<size_t>(channels); }
    float& at(size_t frame, int channel = 0) { return samples[frame * channels + channel]; }
    // Adds a mono signal starting at frame `start`, panned (-1 left .. 1 right), cut at the end.
    void mixIn(const std::vector<float>& mono, size_t start, float gain = 1.0f, float pan = 0.0f);
};

// 16-bit PCM WAVE bytes.
std::vector<uint8_t> encodeWav(const Sound& s);

// Scales the sound so its largest sample reaches `peak`.
void normalise(Sound& s, float peak);
// Short linear fades that stop clicks at the start and end.
void fadeEdges(Sound& s, double inSeconds, double outSeconds);

// Smooth 0..1 ramp of t in [0, 1].
inline float smoothstep01(float t) {
    t = t < 0 ? 0.0f : (t > 1 ? 1.0f : t);
    return t * t * (3 - 2 * t);
}
// Exponential decay to 1/e after `tau` seconds.
inline float decay(float t, float tau) { return t < 0 ? 0.0f : std::exp(-t / tau); }
// Attack ramp then exponential decay.
inline float pluck(float t, float attack, float tau) {
    if (t < 0) return 0.0f;
    return t < attack ? t / attack : std::exp(-(t - attack) / tau);
}

// State-variable filter (Chamberlin, two times oversampled for stability at high cut-offs).
class Svf {
public:
    void set(float cutoffHz, float q);
    // Returns the low-pass output; band() and high() give the other taps of the same step.
    float step(float in);
    float band() const { return band_; }
    float high() const { return high_; }

private:
    float f_ = 0.1f, damp_ = 1.0f, low_ = 0, band_ = 0, high_ = 0;
};

// One-pole low-pass.
class OnePole {
public:
    void set(float cutoffHz) { a_ = 1.0f - std::exp(-kTwoPi * cutoffHz / kSampleRate); }
    float step(float in) { return y_ += a_ * (in - y_); }

private:
    float a_ = 1.0f, y_ = 0;
};

// A small stereo reverb (parallel combs into series all-passes).
class Reverb {
public:
    Reverb(float roomSize, float damping);
    // Processes one stereo frame, returning the wet signal in l and r.
    void process(float inL, float inR, float& l, float& r);

private:
    struct Line {
        std::vector<float> buf;
        size_t pos = 0;
        float store = 0;
    };
    std::vector<Line> combL_, combR_, allL_, allR_;
    float feedback_, damp_;
};

// Adds reverb to the sound in place; `wet` is the level of the reverberated signal. A looped sound is
// run through once beforehand, so the tail of its end rings on into its start.
void addReverb(Sound& s, float roomSize, float damping, float wet, bool looped = false);

// Noise source in [-1, 1].
class WhiteNoise {
public:
    explicit WhiteNoise(uint64_t seed) : rng_(seed) {}
    float next() { return rng_.uniform() * 2.0f - 1.0f; }

private:
    Rng rng_;
};

}  // namespace th::artgen
