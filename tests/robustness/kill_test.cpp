// Kills the game with SIGKILL at seeded random moments of a short session of play, starts it again on
// the same data folder, and checks that the save opens cleanly and holds a state the session really
// passed through, no older than the last checkpoint the killed run had reached.
//
// TH_KILL_TRIALS (default 200) sets the number of trials, spread over the shards below;
// TH_KILL_SEED (default 1) the seed of the delays.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tests/robustness/game_process.h"

namespace robust {
namespace {

namespace fs = std::filesystem;

// Key -> "int N" / "string \"...\"" as the console prints them.
using StoreState = std::map<std::string, std::string>;

constexpr int kShards = 8;

// The complete dumps between "~dump-begin" and "~dump-end" markers; a dump cut short is left out.
std::vector<StoreState> completeDumps(const std::string& out) {
    std::vector<StoreState> dumps;
    std::optional<StoreState> open;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        if (line == "~dump-begin = missing") {
            open.emplace();
        } else if (line == "~dump-end = missing") {
            if (open) dumps.push_back(std::move(*open));
            open.reset();
        } else if (open) {
            auto at = line.find(" = ");
            if (at != std::string::npos) (*open)[line.substr(0, at)] = line.substr(at + 3);
        }
    }
    return dumps;
}

std::string valueIn(const StoreState& s, const std::string& key) {
    auto it = s.find(key);
    return it == s.end() ? "missing" : it->second;
}

// Whether every key of `found` holds its value in `a` or in `b` (a commit lands between checkpoints).
bool between(const StoreState& found, const StoreState& a, const StoreState& b) {
    std::map<std::string, int> keys;
    for (const auto* s : {&found, &a, &b})
        for (const auto& [k, v] : *s) keys[k] = 0;
    for (const auto& [k, unused] : keys) {
        const std::string v = valueIn(found, k);
        if (v != valueIn(a, k) && v != valueIn(b, k)) return false;
    }
    return true;
}

std::string describe(const StoreState& s) {
    std::string out;
    for (const auto& [k, v] : s) out += "  " + k + " = " + v + "\n";
    return out;
}

// SQLite's own check of the file; "ok" when sound.
std::string quickCheck(const fs::path& db) {
    sqlite3* h = nullptr;
    std::string result = "cannot open";
    if (sqlite3_open_v2(db.c_str(), &h, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(h, "PRAGMA quick_check", -1, &st, nullptr) == SQLITE_OK) {
            result.clear();
            while (sqlite3_step(st) == SQLITE_ROW)
                result += reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        } else {
            result = sqlite3_errmsg(h);
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(h);
    return result;
}

int envInt(const char* name, int fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::atoi(v) : fallback;
}

// What a clean run of the session passes through, measured once per process.
struct Reference {
    std::vector<StoreState> states;  // empty store, each checkpoint, the state after quitting
    double seconds = 0;
};

const Reference& reference() {
    static const Reference ref = [] {
        Reference r;
        TempDir tmp("th-kill-ref");
        GameRun play = runGame({sourceDir() / "kill_play.script", tmp.path() / "data"});
        EXPECT_EQ(play.exitCode, 0) << play.out << play.log;
        GameRun check = runGame({sourceDir() / "kill_check.script", tmp.path() / "data"});
        EXPECT_EQ(check.exitCode, 0) << check.out << check.log;
        auto dumps = completeDumps(play.out);
        auto after = completeDumps(check.out);
        EXPECT_FALSE(dumps.empty());
        EXPECT_FALSE(after.empty());
        r.states.emplace_back();
        r.states.insert(r.states.end(), dumps.begin(), dumps.end());
        if (!after.empty()) r.states.push_back(after.front());
        r.seconds = play.elapsed.count();
        return r;
    }();
    return ref;
}

class KillTrials : public ::testing::TestWithParam<int> {};

TEST_P(KillTrials, CommittedProgressSurvivesSigkill) {
    const Reference& ref = reference();
    ASSERT_GE(ref.states.size(), 3u);
    const int total = envInt("TH_KILL_TRIALS", 200);
    const int shard = GetParam();
    const int trials = total / kShards + (shard < total % kShards ? 1 : 0);
    std::mt19937 rng(std::uint32_t(envInt("TH_KILL_SEED", 1)) * 7919u + std::uint32_t(shard));
    // Kills fall anywhere from the launch to a little past the clean run's end.
    std::uniform_real_distribution<double> delay(0.0, ref.seconds * 1.1);

    std::vector<int> pastCheckpoint(ref.states.size(), 0);
    for (int trial = 0; trial < trials; ++trial) {
        SCOPED_TRACE("shard " + std::to_string(shard) + " trial " + std::to_string(trial));
        TempDir tmp("th-kill");
        const fs::path data = tmp.path() / "data";
        const double after = delay(rng);
        GameLaunch launch(sourceDir() / "kill_play.script", data);
        launch.killAfter = std::chrono::duration<double>(after);
        GameRun killed = runGame(launch);
        // The killed run passed through the reference's checkpoints in order.
        const auto seen = completeDumps(killed.out);
        ASSERT_LE(seen.size(), ref.states.size() - 2) << killed.out;
        for (std::size_t i = 0; i < seen.size(); ++i)
            ASSERT_EQ(seen[i], ref.states[i + 1]) << "checkpoint " << i;

        GameRun check = runGame({sourceDir() / "kill_check.script", data});
        ASSERT_EQ(check.exitCode, 0) << "killed after " << after << " s\n" << check.out << check.log;
        for (const char* bad : {"is damaged", "moved it to", "cannot open", "cannot save",
                                "runtime error:", "AddressSanitizer"})
            ASSERT_EQ(check.log.find(bad), std::string::npos) << bad << "\n" << check.log;
        const auto opened = completeDumps(check.out);
        ASSERT_FALSE(opened.empty()) << check.out;

        // The store holds the state of some stretch between two neighbouring states of the session,
        // at or after the last checkpoint the killed run printed.
        bool matched = false;
        for (std::size_t j = seen.size(); j < ref.states.size() && !matched; ++j)
            matched =
                between(opened.front(), ref.states[j], ref.states[std::min(j + 1, ref.states.size() - 1)]);
        ASSERT_TRUE(matched) << "killed after " << after << " s past checkpoint " << seen.size()
                             << "; the store opened with\n"
                             << describe(opened.front());
        ASSERT_EQ(quickCheck(data / "save.db"), "ok");
        ++pastCheckpoint[seen.size()];
    }
    std::string tally;
    for (int n : pastCheckpoint) tally += " " + std::to_string(n);
    std::printf("%d kills survived; killed past 0..%zu checkpoints:%s\n", trials, ref.states.size() - 1,
                tally.c_str());
}

INSTANTIATE_TEST_SUITE_P(Shards, KillTrials, ::testing::Range(0, kShards));

}  // namespace
}  // namespace robust
