/*
 * Simulates bursts of particles in a fixed array whose first alive_ entries are live. play()
 * appends behind them, update() ages and moves them and fills a dead one's place with the last
 * live entry. stop() only resets the count.
 */
#include "platform/render/particle_system.h"

#include <algorithm>
#include <cmath>

#include "platform/core/world.h"
#include "platform/render/renderer.h"

namespace th {

TH_DEFINE_TYPE(ParticleSystem) {
    t.field("count", &ParticleSystem::count);
    t.field("lifetime", &ParticleSystem::lifetime);
    t.field("speed", &ParticleSystem::speed);
    t.field("size", &ParticleSystem::size);
    t.field("color", &ParticleSystem::color);
    t.field("gravity", &ParticleSystem::gravity);
    t.field("spread", &ParticleSystem::spread);
    t.field("playOnAwake", &ParticleSystem::playOnAwake);
    t.method("play", &ParticleSystem::play);
    t.method("stop", &ParticleSystem::stop);
}

ParticleSystem::~ParticleSystem() {
    if (renderSlot_ >= 0 && node())
        if (auto* r = world().service<Renderer>()) r->remove(this);
}

float ParticleSystem::nextRandom() {  // xorshift32 in [0, 1): the game's seeded generator stays untouched
    // Zero would stay zero under xorshift, so it marks the unseeded state; slot() varies the
    // sequence between systems.
    if (!rng_) rng_ = 0x9e3779b9u ^ (slot() * 2654435761u) ^ 1u;
    rng_ ^= rng_ << 13;
    rng_ ^= rng_ >> 17;
    rng_ ^= rng_ << 5;
    // 24 bits fit a float exactly, so the largest result stays below 1.
    return float(rng_ >> 8) / float(1u << 24);
}

void ParticleSystem::play() {
    if (!node()) return;
    const Vec3 origin = node()->position();
    const Quat rot = node()->rotation();
    const float cosMax = std::cos(glm::radians(std::clamp(spread, 0.0f, 180.0f)));
    // With 120 alive and a count of 30, only the 8 free entries are filled.
    int n = std::clamp(count, 0, kMaxParticles - alive_);
    for (int i = 0; i < n; ++i) {
        // A uniform cosine spreads directions evenly over the cone's solid angle: at 70 degrees
        // cosMax is 0.342, so a draw of 0.5 gives 0.671, about 48 degrees.
        float cosT = 1 - nextRandom() * (1 - cosMax);
        float sinT = std::sqrt(std::max(0.0f, 1 - cosT * cosT));
        float phi = nextRandom() * 6.2831853f;
        Vec3 dir = rot * Vec3(sinT * std::cos(phi), cosT, sinT * std::sin(phi));
        Particle& p = pool_[std::size_t(alive_++)];
        p.position = origin + dir * (size * 0.5f * nextRandom());
        p.velocity = dir * (speed * (0.55f + 0.45f * nextRandom()));
        p.age = 0;
        p.life = std::max(lifetime, 0.0f) * (0.7f + 0.3f * nextRandom());
    }
}

void ParticleSystem::stop() { alive_ = 0; }

void ParticleSystem::awake() {
    if (playOnAwake) play();
}

void ParticleSystem::update() {
    const float dt = float(world().time().deltaTime);
    // Clamped so that a frame longer than about 0.83 s stops the particles instead of reversing
    // them.
    const float drag = std::max(0.0f, 1 - 1.2f * dt);
    for (int i = 0; i < alive_;) {
        Particle& p = pool_[std::size_t(i)];
        p.age += dt;
        if (p.age >= p.life) {
            // i stays put so that the entry moved in is aged this frame too.
            p = pool_[std::size_t(--alive_)];
            continue;
        }
        p.velocity.y -= gravity * dt;
        p.velocity *= drag;
        p.position += p.velocity * dt;
        ++i;
    }
}

void ParticleSystem::onEnable() {
    if (auto* r = world().service<Renderer>()) r->add(this);
}

void ParticleSystem::onDisable() {
    if (auto* r = world().service<Renderer>()) r->remove(this);
}

}  // namespace th
