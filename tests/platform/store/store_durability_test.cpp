// A killed process keeps every commit that returned, and never half of one.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <random>
#include <string>
#include <thread>

#include "platform/core/log.h"
#include "platform/store/store.h"
#include "tests/platform/store/store_test_util.h"

namespace th {
namespace {

// Forks children that write through the store and die by SIGKILL, so no destructor or exit handler
// gets a chance to save. The parent waits for each death, reopens the same file and compares it
// with what the child had committed. One test kills right after a commit, the other at random
// moments, learning over a pipe which commits had returned.
class StoreDurability : public ::testing::Test {
protected:
    void SetUp() override { Log::setEcho(false); }
    void TearDown() override { Log::setEcho(true); }

    testing::ScratchDir dir;
    std::filesystem::path file = dir / "save.db";
};

// Runs body in a child process that must die by SIGKILL.
template <typename Body>
void inKilledChild(Body body) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        body();
        // _exit skips the exit handlers and stdio buffers the child inherited from the parent.
        // Status 3 means the body ran to its end; the body itself uses 2 for a failed commit.
        _exit(3);  // body should have been killed before this
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "child status " << status;
}

TEST_F(StoreDurability, AKillRightAfterCommitKeepsTheCommitAndNothingAfterIt) {
    for (int n : {1, 20, 300}) {
        SCOPED_TRACE(n);
        std::filesystem::remove(file);
        inKilledChild([&] {
            Store store = Store::open(file);
            for (int i = 0; i < n; ++i) store.setInt("k" + std::to_string(i), i * 7);
            store.setString("name", "run " + std::to_string(n));
            if (!store.commit()) _exit(2);
            // This write must be lost: the tick at 0.0 merely starts the wait, and the kill comes
            // before the destructor, which would commit.
            store.setInt("uncommitted", 1);
            store.tick(0.0);
            kill(getpid(), SIGKILL);
        });
        Store store = Store::open(file);
        // The default of -1 matters for k0, whose stored 0 would otherwise look the same as a
        // missing key.
        for (int i = 0; i < n; ++i) ASSERT_EQ(store.getInt("k" + std::to_string(i), -1), i * 7) << i;
        EXPECT_EQ(store.getString("name"), "run " + std::to_string(n));
        EXPECT_FALSE(store.hasKey("uncommitted"));
    }
}

TEST_F(StoreDurability, KillsAtRandomPointsNeverLeaveAHalfAppliedBatch) {
    constexpr int kSlots = 20;
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> killAfterMicros(0, 15000);

    std::int32_t previous = 0;
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        int pipeFds[2];
        ASSERT_EQ(pipe(pipeFds), 0);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // Each batch sets every slot and the batch number, then reports the batch once
            // commit has returned.
            close(pipeFds[0]);
            Store store = Store::open(file);
            // A missing batch number reads as 0, so the first child starts at 1 and later ones
            // carry on from the file.
            for (std::int32_t batch = store.getInt("batch") + 1;; ++batch) {
                for (int s = 0; s < kSlots; ++s) store.setInt("slot" + std::to_string(s), batch);
                store.setString("note", "batch " + std::to_string(batch));
                store.setInt("batch", batch);
                if (!store.commit()) _exit(2);
                if (write(pipeFds[1], &batch, sizeof batch) != sizeof batch) _exit(4);
            }
        }
        // If the parent kept this write end open, the read loop below would block on the empty
        // pipe instead of seeing its end.
        close(pipeFds[1]);
        std::this_thread::sleep_for(std::chrono::microseconds(killAfterMicros(random)));
        kill(pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status)) << "child status " << status;

        // A child killed before its first report leaves the pipe empty; the batch found last round
        // is then the floor.
        std::int32_t reported = previous;
        for (std::int32_t b; read(pipeFds[0], &b, sizeof b) == sizeof b;) reported = b;
        close(pipeFds[0]);

        Store store = Store::open(file);
        const std::int32_t batch = store.getInt("batch");
        // The batch in flight at the kill may or may not have landed; every reported one has.
        EXPECT_GE(batch, reported);
        // A batch starts only after the one before it was reported, so after a last report of 14
        // the file holds 14 or 15.
        EXPECT_LE(batch, reported + 1);
        for (int s = 0; s < kSlots; ++s) {
            const std::string key = "slot" + std::to_string(s);
            ASSERT_EQ(store.hasKey(key), batch > 0) << key;
            ASSERT_EQ(store.getInt(key), batch) << key;
        }
        if (batch > 0) {
            EXPECT_EQ(store.getString("note"), "batch " + std::to_string(batch));
        }
        previous = batch;
    }
}

}  // namespace
}  // namespace th
