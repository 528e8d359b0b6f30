// A save that is there but out of reach: locked, in a read-only folder, held by another game. It is
// never taken for a first launch and never written over.
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sqlite3.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <thread>

#include "platform/core/log.h"
#include "platform/store/store.h"
#include "tests/platform/store/store_test_util.h"

namespace th {
namespace {

namespace fs = std::filesystem;
using testing::rowsInFile;
using Rows = std::map<std::string, std::string>;

class StoreAccess : public ::testing::Test {
protected:
    void SetUp() override {
        Log::setEcho(false);
        Log::clear();
        Store store = Store::open(file);
        store.setInt("TotalTaskDoneMy House-1", 9);
        store.setInt("Sound", 1);
        store.setString("Email Body0", "Ann/Hi/Come over");
        ASSERT_TRUE(store.commit());
        saved = rowsInFile(file);
    }
    void TearDown() override { Log::setEcho(true); }

    testing::ScratchDir dir;
    fs::path file = dir / "save.db";
    Rows saved;
};

// Another program holding the file with an exclusive lock, as a sync tool or a second copy might.
class ExclusiveHolder {
public:
    explicit ExclusiveHolder(const fs::path& file) {
        sqlite3_open(file.c_str(), &db_);
        sqlite3_exec(db_, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; COMMIT; SELECT count(*) FROM kv",
                     nullptr, nullptr, nullptr);
    }
    ~ExclusiveHolder() { release(); }
    void release() {
        sqlite3_close(db_);
        db_ = nullptr;
    }

private:
    sqlite3* db_ = nullptr;
};

TEST_F(StoreAccess, ALockedSaveIsNeverTakenForAFirstLaunchNorWrittenOver) {
    StoreSettings settings;
    settings.openWaitMs = 300;
    settings.busyTimeoutMs = 20;
    {
        ExclusiveHolder holder(file);
        const auto start = std::chrono::steady_clock::now();
        std::optional<Store> store = Store::open(file, settings);
        EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));  // it waited
        EXPECT_TRUE(store->readOnly());
        EXPECT_TRUE(store->notice().starts_with("Your progress cannot be loaded: the save file is locked"))
            << store->notice();
        // The game plays on from an empty store, as on a first launch, but that never reaches the file.
        store->setInt("TotalTaskDoneMy House-1", 0);
        store->setInt("emailMy House-1", 0);
        EXPECT_FALSE(store->commit());
        holder.release();
        EXPECT_FALSE(store->commit());
        store.reset();
    }
    EXPECT_EQ(rowsInFile(file), saved);
    EXPECT_EQ(Store::open(file).getInt("TotalTaskDoneMy House-1"), 9);
}

TEST_F(StoreAccess, ALockLetGoWhileOpeningWaitsLoadsTheSave) {
    StoreSettings settings;
    settings.openWaitMs = 3000;
    settings.busyTimeoutMs = 20;
    ExclusiveHolder holder(file);
    std::thread letGo([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        holder.release();
    });
    Store store = Store::open(file, settings);
    letGo.join();
    EXPECT_FALSE(store.readOnly());
    EXPECT_TRUE(store.hasFile());
    EXPECT_EQ(store.getInt("TotalTaskDoneMy House-1"), 9);
    EXPECT_TRUE(store.notice().empty()) << store.notice();
}

// Gives up this process's power to write where permissions say no (the tests may run as root).
void dropFileOverride() {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2] = {};
    if (syscall(SYS_capget, &header, data) != 0) return;
    for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER}) data[0].effective &= ~(1u << cap);
    syscall(SYS_capset, &header, data);
}

// Runs body in a child process without the override; its failures come back as the exit status.
template <typename Body>
void asPlainUser(Body body) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        dropFileOverride();
        ::testing::GTEST_FLAG(throw_on_failure) = false;
        body();
        _exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the child's checks failed (status " << status << ")";
}

TEST_F(StoreAccess, AReadOnlyFolderOpensTheSaveReadOnlyWithANotice) {
    for (const char* companion : {"-wal", "-shm", ".lock"}) fs::remove(file.string() + companion);
    fs::permissions(dir.path(), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                    fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    asPlainUser([&] {
        Store store = Store::open(file);
        EXPECT_EQ(store.getInt("TotalTaskDoneMy House-1"), 9);
        EXPECT_EQ(store.getString("Email Body0"), "Ann/Hi/Come over");
        EXPECT_EQ(store.notice(),
                  "Your progress cannot be saved: the data folder is read-only. The game keeps trying.");
        store.setInt("Sound", 0);
        EXPECT_FALSE(store.commit());
    });
    fs::permissions(dir.path(), fs::perms::owner_all);
    EXPECT_EQ(rowsInFile(file), saved);
}

TEST_F(StoreAccess, ASecondGameOnTheSameFolderReadsButNeverWrites) {
    int ready[2], go[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(go), 0);
    const pid_t first = fork();
    ASSERT_GE(first, 0);
    if (first == 0) {
        Store store = Store::open(file);
        store.setInt("TotalTaskDoneMy House-1", 10);
        if (!store.commit()) _exit(2);
        char c = 1;
        if (write(ready[1], &c, 1) != 1 || read(go[0], &c, 1) != 1) _exit(3);
        store.setInt("TotalTaskDoneMy House-1", 11);
        _exit(store.commit() ? 0 : 4);
    }
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    {
        Store second = Store::open(file);
        EXPECT_TRUE(second.readOnly());
        EXPECT_EQ(second.getInt("TotalTaskDoneMy House-1"), 10);  // what the first game has saved
        EXPECT_EQ(second.notice(), "Another game is using this save, so nothing you do here is saved.");
        second.setInt("TotalTaskDoneMy House-1", 0);
        second.setString("Email Body0", "");
        EXPECT_FALSE(second.commit());
    }
    ASSERT_EQ(write(go[1], &c, 1), 1);
    int status = 0;
    ASSERT_EQ(waitpid(first, &status, 0), first);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

    // Once the first game has gone, the folder is free again.
    Store after = Store::open(file);
    EXPECT_FALSE(after.readOnly());
    EXPECT_EQ(after.getInt("TotalTaskDoneMy House-1"), 11);
    EXPECT_EQ(after.getString("Email Body0"), "Ann/Hi/Come over");
}

TEST_F(StoreAccess, ASaveThatAppearsLaterIsNotWrittenOverByAFirstLaunch) {
    const fs::path blocker = dir / "blocker";
    testing::writeBytes(blocker, "a file where the folder should be");
    const fs::path later = blocker / "save.db";
    std::optional<Store> store = Store::open(later);
    ASSERT_FALSE(store->hasFile());
    store->setInt("TotalTaskDoneMy House-1", 0);

    // Another game makes its save there before this one manages to.
    fs::remove(blocker);
    fs::create_directories(blocker);
    fs::copy_file(file, later);
    EXPECT_FALSE(store->commit());
    EXPECT_TRUE(store->readOnly());
    store.reset();
    EXPECT_EQ(rowsInFile(later), saved);
}

}  // namespace
}  // namespace th
