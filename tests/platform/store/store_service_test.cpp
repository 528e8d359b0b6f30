// The store as the world's service: found by game code and committed by the frame.
#include "platform/store/store_service.h"

#include <gtest/gtest.h>

#include <optional>

#include "platform/core/world.h"

namespace th {
namespace {

TEST(StoreService, TheFrameCommitsTheStoreOnUnscaledTime) {
    World world;
    Store store = Store::openInMemory();
    installStore(world, store);
    ASSERT_EQ(world.service<Store>(), &store);

    world.time().timeScale = 0;  // paused: saving goes on
    store.setInt("Amount", 10);
    world.frame(0.25);
    world.frame(0.25);
    EXPECT_TRUE(store.hasPendingWrites());
    world.frame(0.25);
    EXPECT_FALSE(store.hasPendingWrites());
}

TEST(StoreService, OnlyTheInstalledStoreIsTicked) {
    World world;
    Store first = Store::openInMemory();
    std::optional<Store> second = Store::openInMemory();
    installStore(world, first);
    installStore(world, *second);
    EXPECT_EQ(world.service<Store>(), &*second);

    first.setInt("a", 1);
    second->setInt("a", 1);
    for (int i = 0; i < 4; ++i) world.frame(0.25);
    EXPECT_TRUE(first.hasPendingWrites());
    EXPECT_FALSE(second->hasPendingWrites());

    uninstallStore(world);
    EXPECT_EQ(world.service<Store>(), nullptr);
    second.reset();
    world.frame(0.25);  // nothing left to tick
}

}  // namespace
}  // namespace th
