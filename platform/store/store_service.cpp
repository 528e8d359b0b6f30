#include "platform/store/store_service.h"

namespace th {
namespace {
// Names the store's tick among the world's phase hooks (a store moves, so it cannot own a link).
constexpr char kStoreTick = 0;
}  // namespace

void installStore(World& world, Store& store) {
    world.setService<Store>(&store);
    world.removePhaseHooks(&kStoreTick);
    world.addPhaseHook(
        Phase::Late,
        [](World& w) {
            if (Store* s = w.service<Store>()) s->tick(w.time().unscaledTime);
        },
        &kStoreTick);
}

void uninstallStore(World& world) {
    world.setService<Store>(nullptr);
    world.removePhaseHooks(&kStoreTick);
}

}  // namespace th
