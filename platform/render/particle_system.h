#pragma once
// A burst of soft particles from the object's position: play() emits `count` particles at once in
// directions spread about the object's +y; they fly, fall and fade over `lifetime` seconds. Simulated
// every frame in world space (moving the object afterwards does not drag them) in a fixed pool.
#include <array>
#include <cstdint>

#include "platform/core/component.h"
#include "platform/core/math.h"

namespace th {

class ParticleSystem : public Component {
    TH_COMPONENT(ParticleSystem, Component)
public:
    static constexpr int kMaxParticles = 128;
    ~ParticleSystem() override;

    int count = 30;         // per burst, at most kMaxParticles
    float lifetime = 0.9f;  // seconds
    float speed = 1.6f;     // initial, units per second
    float size = 0.12f;     // diameter, world units
    Color color{1, 1, 1, 0.85f};
    float gravity = 3.0f;  // downward acceleration, units per second squared
    float spread = 70;     // half angle of the emission cone about +y, degrees (180: all around)
    bool playOnAwake = false;

    void play();  // a new burst; particles still alive from an earlier one go on
    void stop();  // removes every particle
    bool isPlaying() const { return alive_ > 0; }
    int aliveCount() const { return alive_; }

    void awake() override;
    void update() override;
    void onEnable() override;
    void onDisable() override;

    struct Particle {
        Vec3 position;
        Vec3 velocity;
        float age;
        float life;
    };
    const std::array<Particle, kMaxParticles>& particles() const { return pool_; }

private:
    friend class Renderer;
    float nextRandom();
    std::array<Particle, kMaxParticles> pool_{};
    int alive_ = 0;  // the first alive_ entries of pool_ are alive
    std::uint32_t rng_ = 0;
    int renderSlot_ = -1;
};

}  // namespace th
