/*
 * Times ray casts, rigid body steps and character moves, each against its own freshly built House
 * of 300 static colliders. House fills a world and syncs its transforms with the physics world; a
 * benchmark then adds its own rays, bodies or player and does its setup before the timed loop. The
 * random engines have fixed seeds, so repeated runs of one build get the same furniture and the
 * same sequence of draws.
 */
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include "platform/core/world.h"
#include "platform/physics/character_mover.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics.h"
#include "platform/physics/rigidbody.h"

namespace {

using th::Vec3;

constexpr int kObjects = 8;  // the layer the view ray looks at
constexpr float kHalf = 10;  // a 20 x 20 m house

th::Node* box(th::World& w, Vec3 pos, Vec3 size, bool trigger = false, int layer = 0) {
    th::Node* n = w.createNode("box");
    n->setPosition(pos);
    n->setLayer(layer);
    auto* b = n->addComponent<th::BoxCollider>();
    b->size = size;
    b->isTrigger = trigger;
    return n;
}

// 300 static colliders: floor and ceiling, outer walls, a 5 x 5 grid of rooms with inner walls and
// door triggers, room volumes, and furniture.
struct House {
    th::World world;
    // Built from world, so it must stay declared after it: members are constructed in this order
    // and destroyed in reverse.
    th::PhysicsWorld physics{world};
    int colliders = 0;

    House() {
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> u(0, 1);
        auto add = [&](Vec3 p, Vec3 s, bool trigger = false, int layer = 0) {
            box(world, p, s, trigger, layer);
            ++colliders;
        };
        // The floor's top face lies at y = 0 and the ceiling's underside at y = 3, which the 3 m
        // walls centred at 1.5 fill exactly.
        add({0, -0.5f, 0}, {2 * kHalf, 1, 2 * kHalf});
        add({0, 3.5f, 0}, {2 * kHalf, 1, 2 * kHalf});
        for (int s = -1; s <= 1; s += 2) {
            add({s * kHalf, 1.5f, 0}, {0.2f, 3, 2 * kHalf});
            add({0, 1.5f, s * kHalf}, {2 * kHalf, 3, 0.2f});
        }
        const float room = 2 * kHalf / 5;
        for (int i = 1; i < 5; ++i) {
            float c = -kHalf + i * room;
            for (int j = 0; j < 5; ++j) {
                // Rooms are 4 m wide, so i = 1, j = 0 gives c = -6 and mid = -8. The wall pieces
                // then cover z from -10 to -8.5 and from -7.5 to -6, and the trigger spans the 1 m
                // gap between them. The second group of three swaps x and z.
                float mid = -kHalf + (j + 0.5f) * room;
                // Each inner wall segment has a doorway: two wall pieces and a door trigger.
                add({c, 1.5f, mid - 1.25f}, {0.2f, 3, 1.5f});
                add({c, 1.5f, mid + 1.25f}, {0.2f, 3, 1.5f});
                add({c, 1, mid}, {0.6f, 2, 1}, true);
                add({mid - 1.25f, 1.5f, c}, {1.5f, 3, 0.2f});
                add({mid + 1.25f, 1.5f, c}, {1.5f, 3, 0.2f});
                add({mid, 1, c}, {1, 2, 0.6f}, true);
            }
        }
        for (int i = 0; i < 5; ++i)
            for (int j = 0; j < 5; ++j)
                add({-kHalf + (i + 0.5f) * room, 1.5f, -kHalf + (j + 0.5f) * room}, {room, 3, room}, true);
        // The shell has 6 colliders, the inner walls 4 * 5 * 6 = 120 and the room volumes 25.
        // Furniture makes up the other 149, so adding walls above leaves fewer pieces here.
        while (colliders < 300) {
            Vec3 p{(u(rng) * 2 - 1) * (kHalf - 1), 0, (u(rng) * 2 - 1) * (kHalf - 1)};
            Vec3 s{0.3f + u(rng), 0.3f + u(rng) * 1.5f, 0.3f + u(rng)};
            // Half the height, so the piece stands on the floor.
            p.y = s.y / 2;
            add(p, s, false, u(rng) < 0.5f ? kObjects : 0);
        }
        world.time().fixedDeltaTime = 0.02;
        // raycasts10000 queries straight after construction, without a step or a frame, so the new
        // colliders are synced here.
        physics.syncTransforms();
    }
};

void raycasts10000(benchmark::State& state) {
    House h;
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> u(-1, 1);
    struct Ray {
        Vec3 from, dir;
    };
    std::vector<Ray> rays(10000);
    for (auto& r : rays) {
        r.from = {u(rng) * (kHalf - 0.5f), 1.6f, u(rng) * (kHalf - 0.5f)};
        // The small offset keeps three zero draws from giving a zero vector, which cannot be
        // normalised. Scaling y by 0.3 keeps most rays close to level.
        r.dir = glm::normalize(Vec3(u(rng), u(rng) * 0.3f, u(rng)) + Vec3(1e-3f));
    }
    // Only bit 8 is set, so the mask selects the furniture put on kObjects and not the walls,
    // floor or ceiling on layer 0.
    const std::uint32_t mask = 1u << kObjects;
    int hits = 0;
    for (auto _ : state) {
        for (auto& r : rays) hits += bool(h.physics.raycast(r.from, r.dir, 20, mask));
        benchmark::DoNotOptimize(hits);
    }
    state.counters["colliders"] = h.colliders;
    // hits runs on over all iterations, so it is divided by the total number of rays cast.
    state.counters["hit share"] = double(hits) / double(rays.size() * state.iterations());
}
BENCHMARK(raycasts10000)->Unit(benchmark::kMillisecond);

void step20Bodies300Static(benchmark::State& state) {
    House h;
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> u(-1, 1);
    std::vector<th::Rigidbody*> bodies;
    for (int i = 0; i < 20; ++i) {
        th::Node* n = box(h.world, {u(rng) * 8, 0.5f + 0.5f * (u(rng) + 1), u(rng) * 8}, {0.5f, 0.5f, 0.5f});
        auto* rb = n->addComponent<th::Rigidbody>();
        rb->collisionDetection = th::Rigidbody::Continuous;
        rb->interpolation = th::Rigidbody::Interpolate;
        bodies.push_back(rb);
    }
    // One simulated second lets the boxes, which start with their undersides 0.25 to 1.25 m above
    // the floor, drop before timing begins.
    for (int i = 0; i < 50; ++i) h.physics.step(0.02);
    int n = 0;
    for (auto _ : state) {
        // Steered every step, as carried objects are, so nothing falls asleep.
        for (auto* rb : bodies) rb->setVelocity({3 * u(rng), rb->velocity().y, 3 * u(rng)});
        h.physics.step(0.02);
        ++n;
    }
    state.counters["bodies"] = double(bodies.size());
}
BENCHMARK(step20Bodies300Static)->Unit(benchmark::kMicrosecond);

void moverMoves1000(benchmark::State& state) {
    House h;
    th::Node* player = h.world.createNode("Player");
    player->setPosition({-kHalf + 2, 1.1f, -kHalf + 2});
    auto* m = player->addComponent<th::CharacterMover>();
    h.world.frame(0.02);
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> angle(0, 6.2831853f);
    // The heading lives outside the timed loop and changes only after a side hit, so the walk
    // continues from one iteration to the next.
    float a = angle(rng);
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) {
            Vec3 d{std::cos(a) * 0.1f, -0.2f, std::sin(a) * 0.1f};  // 5 units/s, pressed to the ground
            th::CollisionFlags f = m->move(d);
            if (any(f & th::CollisionFlags::Sides)) a = angle(rng);
        }
    }
    state.counters["grounded"] = m->isGrounded();
}
BENCHMARK(moverMoves1000)->Unit(benchmark::kMillisecond);

}  // namespace
