#include "platform/store/store_service.h"

namespace th {
namespace {
// Marks a world whose frame already ticks its store: phase hooks cannot be removed, so the hook is
// added once and looks the store up each frame.
struct StoreTickHook {};
StoreTickHook tickHookMarker;
}  // namespace

void installStore(World& world, Store& store) {
    world.setService<Store>(&store);
    if (world.service<StoreTickHook>()) return;
    world.setService<StoreTickHook>(&tickHookMarker);
    world.addPhaseHook(Phase::Late, [](World& w) {
        if (Store* s = w.service<Store>()) s->tick(w.time().unscaledTime);
    });
}

void uninstallStore(World& world) { world.setService<Store>(nullptr); }

}  // namespace th
