/*
 * Times two costs of the world: running a frame over many small components, and copying and
 * destroying a tree of nodes. Both set up their world before the timed loop, so that work is not
 * measured.
 */
#include <benchmark/benchmark.h>

#include "platform/core/world.h"

namespace {

// Does one small sum per update, so the time measured is mostly that of reaching the components.
class Spinner : public th::Component {
    TH_COMPONENT(Spinner, th::Component)
public:
    float angle = 0;
    th::Ref<th::Node> other;
    void update() override { angle += float(world().time().deltaTime) * 100.0f; }
};
TH_DEFINE_TYPE(Spinner) { t.field("angle", &Spinner::angle).field("other", &Spinner::other); }

void updateDispatch2000(benchmark::State& state) {
    th::World w;
    for (int i = 0; i < 2000; ++i) w.createNode("n")->addComponent<Spinner>();
    // An untimed first frame takes the one-off work of starting the components out of the
    // measurement.
    w.frame(1.0 / 60);
    for (auto _ : state) w.frame(1.0 / 60);
}
BENCHMARK(updateDispatch2000);

void instantiateDestroy300(benchmark::State& state) {
    th::World w;
    th::Node* prefab = w.createStorageNode("house");
    th::Node* room = nullptr;
    for (int i = 0; i < 299; ++i) {
        // A new room at every 50th item gives 6 rooms; with 299 items and the root, each copy has
        // 306 nodes.
        if (i % 50 == 0) room = w.createNode("room", nullptr), room->setParent(prefab, false);
        th::Node* n = w.createNode("item", room);
        auto* s = n->addComponent<Spinner>();
        s->other = room;
    }
    for (auto _ : state) {
        th::Node* copy = w.instantiate(*prefab);
        w.destroy(copy);
        // The frame is inside the timed loop, so work that destroy leaves for it is counted as
        // well.
        w.frame(1.0 / 60);
    }
}
BENCHMARK(instantiateDestroy300);

}  // namespace
