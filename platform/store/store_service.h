#pragma once
// The world's save store. Game code reaches it as world.service<Store>(); once installed it also
// commits on its own: the world ticks it every frame after the game's updates, on unscaled time,
// so a paused game still saves.
#include "platform/core/world.h"
#include "platform/store/store.h"

namespace th {

// Makes store the world's save store. The store must outlive the world or be uninstalled first;
// installing another store replaces it.
void installStore(World& world, Store& store);
void uninstallStore(World& world);

}  // namespace th
