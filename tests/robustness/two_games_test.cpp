// Two games started on one data folder: the second finds the save in use, tells the player (a tap
// puts the notice away) and saves nothing; the first keeps its progress.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "tests/robustness/game_process.h"

namespace robust {
namespace {

TEST(TwoGames, TheSecondOnAFolderSavesNothingAndSaysSo) {
    TempDir tmp("th-two-games");
    const auto data = tmp.path() / "data";
    // The first game reads its script from a pipe, so it stays up, holding the folder, until told.
    const auto pipe = tmp.path() / "first.script";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    GameRun first;
    std::thread firstGame([&] { first = runGame({pipe, data}); });
    const int fd = ::open(pipe.c_str(), O_WRONLY);  // returns once the first game reads its script
    ASSERT_GE(fd, 0);
    const std::string start =
        "store-set Tutorial int 1\nstore-set Amount int 70\nwait 1\nexpect-store Amount int 70\n";
    ASSERT_EQ(write(fd, start.data(), start.size()), ssize_t(start.size()));

    writeFile(tmp.path() / "second.script", R"(wait 0.5
expect "/Canvas/Save Notice/Card" shown
expect-text "/Canvas/Save Notice/Card/Text" "Another game is using this save, so nothing you do here is saved."
press "/Canvas/Save Notice/Card"
wait 0.2
expect "/Canvas/Save Notice/Card" hidden
store-set Amount int 5
wait 1
quit
)");
    GameRun second = runGame({tmp.path() / "second.script", data});
    EXPECT_EQ(second.exitCode, 0) << second.out << second.log;

    const std::string finish = "wait 1\nquit\n";
    ASSERT_EQ(write(fd, finish.data(), finish.size()), ssize_t(finish.size()));
    ::close(fd);
    firstGame.join();
    EXPECT_EQ(first.exitCode, 0) << first.out << first.log;

    // A third launch, alone, gets the first game's progress and no notice.
    writeFile(tmp.path() / "third.script", R"(wait 0.5
expect-store Amount int 70
expect "/Canvas/Save Notice/Card" hidden
quit
)");
    GameRun third = runGame({tmp.path() / "third.script", data});
    EXPECT_EQ(third.exitCode, 0) << third.out << third.log;
}

}  // namespace
}  // namespace robust
