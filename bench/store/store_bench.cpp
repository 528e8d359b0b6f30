// Save-store costs: a commit of a typical batch, and opening a well-filled save.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/core/log.h"
#include "platform/store/store.h"

namespace {

// The process id in the directory name keeps parallel runs apart. Both benchmarks share the
// directory, so their file names must differ.
std::filesystem::path scratchFile(const char* name) {
    const auto dir = std::filesystem::temp_directory_path() / ("th-store-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    return dir / name;
}

// Deletes the whole directory, including anything the store put beside the file, so pass only
// paths from scratchFile. The callers let their stores go out of scope first.
void removeScratch(const std::filesystem::path& file) { std::filesystem::remove_all(file.parent_path()); }

// 20 changed keys in one commit, written through with full sync.
void commitTwentyKeys(benchmark::State& state) {
    th::Log::setEcho(false);
    const auto file = scratchFile("commit.db");
    {
        th::Store store = th::Store::open(file);
        for (int i = 0; i < 1000; ++i) store.setInt("key" + std::to_string(i), 0);
        store.commit();
        // Built before timing so that string work is not measured. The keys run from key0 to
        // key950 in steps of 50, all already in the store.
        std::string keys[20];
        for (int i = 0; i < 20; ++i) keys[i] = "key" + std::to_string(i * 50);
        int value = 0;
        for (auto _ : state) {
            // A new value each time, so no write repeats what is stored.
            ++value;
            for (const std::string& k : keys) store.setInt(k, value);
            if (!store.commit()) state.SkipWithError("commit failed");
        }
    }
    removeScratch(file);
}
BENCHMARK(commitTwentyKeys)->Unit(benchmark::kMicrosecond);

// Opening (and closing) a save of 5,000 keys, half ints and half short strings.
void openFiveThousandKeys(benchmark::State& state) {
    th::Log::setEcho(false);
    const auto file = scratchFile("open.db");
    {
        th::Store store = th::Store::open(file);
        for (int i = 0; i < 5000; ++i) {
            const std::string key =
                "House 1room" + std::to_string(i) + "Trash" + std::to_string(i % 7) + "-1";
            if (i % 2)
                store.setInt(key, i);
            else
                store.setString(key, "Kitchen/Hall/Bedroom/");
        }
    }
    for (auto _ : state) {
        th::Store store = th::Store::open(file);
        // This is the key made for i = 1, which is odd and therefore holds an int.
        benchmark::DoNotOptimize(store.getInt("House 1room1Trash1-1"));
    }
    removeScratch(file);
}
BENCHMARK(openFiveThousandKeys)->Unit(benchmark::kMillisecond);

}  // namespace
