/*
 * Times the tween system under two loads: one frame that advances 10,000 running tweens, and the
 * making and ending of as many within a frame. The first benchmark gives each new node one tween
 * through startTween, which picks the kind from the mix argument, and runs a frame before the
 * timed loop. The second keeps its nodes and makes new tweens for them in each pass.
 */
#include <benchmark/benchmark.h>

#include "platform/core/world.h"
#include "platform/tween/tweens.h"

namespace {

constexpr int kTweens = 10000;

enum Mix { WorldMove, LocalMoveY, WorldMoveUnderParent, LocalRotate, RotateX, SpringScale, AllMixed };

void startTween(th::Tweens& t, th::Node* n, int mix, int i) {
    float f = float(i % 100);
    // AllMixed comes last in the enum, so its value 6 is also the number of single mixes. Under it
    // node 8 takes 8 % 6 = 2, WorldMoveUnderParent.
    switch (mix == AllMixed ? i % AllMixed : mix) {
        case WorldMove:
            t.move(n, {f, 1, 2}, 1).pingPong();
            break;
        case LocalMoveY:
            t.move(n, {0, f, 0}, 1).local().axes(th::Axis::Y).pingPong();
            break;
        case WorldMoveUnderParent:
            t.move(n, {f, 1, 2}, 1).world().pingPong();
            break;
        case LocalRotate:
            t.rotate(n, {10, f, 0}, 1).local().pingPong();
            break;
        case RotateX:
            t.rotate(n, {f, 0, 0}, 1).world().axes(th::Axis::X).pingPong();
            break;
        case SpringScale:
            t.scale(n, th::Vec3(f), 1).ease(th::Ease::Spring).pingPong();
            break;
    }
}

// One frame of 10,000 running tweens (ping-pong, so none ends), each on its own object.
void tenThousandTweensOneFrame(benchmark::State& state) {
    int mix = int(state.range(0));
    th::World w;
    th::Tweens tweens(w);
    th::Node* parent = w.createNode("parent");
    parent->setPosition({1, 2, 3});
    parent->setEuler({0, 30, 0});
    parent->setLocalScale(th::Vec3(2.0f));
    for (int i = 0; i < kTweens; ++i) {
        // This must use the same modulo as startTween, so that the nodes below the parent are just
        // those that get that mix.
        bool underParent =
            mix == WorldMoveUnderParent || (mix == AllMixed && i % AllMixed == WorldMoveUnderParent);
        startTween(tweens, w.createNode("n", underParent ? parent : nullptr), mix, i);
    }
    w.frame(1.0 / 60);
    for (auto _ : state) w.frame(1.0 / 60);
    state.counters["tweens"] = double(tweens.activeCount());
}
BENCHMARK(tenThousandTweensOneFrame)
    ->ArgName("mix")
    ->DenseRange(WorldMove, AllMixed)
    ->Unit(benchmark::kMicrosecond);

// Making and finishing tweens: 10,000 short tweens that all end in the next frame.
void tenThousandTweensStartAndEnd(benchmark::State& state) {
    th::World w;
    th::Tweens tweens(w);
    std::vector<th::Node*> nodes;
    for (int i = 0; i < kTweens; ++i) nodes.push_back(w.createNode("n"));
    for (auto _ : state) {
        // 0.001 s is shorter than the frame of about 0.0167 s.
        for (th::Node* n : nodes) tweens.move(n, {1, 2, 3}, 0.001);
        w.frame(1.0 / 60);
    }
}
BENCHMARK(tenThousandTweensStartAndEnd)->Unit(benchmark::kMicrosecond);

}  // namespace
