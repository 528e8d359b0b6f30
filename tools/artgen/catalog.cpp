/*
 * Builds the list of resources and writes them to disk with a pool of threads. Each worker claims
 * the next list entry, makes its bytes in memory, compares them with the file in place and writes
 * only when they differ. The workers share the list, a counter and a result guarded by a mutex.
 * Failures are gathered as text, so one bad resource does not stop the others.
 */
#include "tools/artgen/catalog.h"

#include <algorithm>
#include <atomic>
#include <fstream>
#include <iterator>
#include <mutex>
#include <system_error>
#include <thread>

#include "tools/artgen/font.h"

namespace th::artgen {

const char* extension(Kind k) { return k == Kind::Png ? ".png" : ".wav"; }

std::vector<Resource> catalog() {
    std::vector<Resource> all;
    addSounds(all);
    addMusic(all);
    addTextures(all);
    addSprites(all);
    addPortraits(all);
    addPromos(all);
    return all;
}

namespace {

// The size check avoids reading files that cannot match. A missing file sets ec and counts as
// different, so it gets written.
bool sameContent(const std::filesystem::path& file, const std::vector<uint8_t>& bytes) {
    std::error_code ec;
    if (std::filesystem::file_size(file, ec) != bytes.size() || ec) return false;
    std::ifstream in(file, std::ios::binary);
    std::vector<uint8_t> old((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return old == bytes;
}

}  // namespace

std::string writeFileAtomically(const std::filesystem::path& file, const std::vector<uint8_t>& bytes) {
    std::error_code ec;
    // A bare file name has an empty parent, for which there is no folder to create.
    if (!file.parent_path().empty()) std::filesystem::create_directories(file.parent_path(), ec);
    if (ec) return "cannot create " + file.parent_path().string() + ": " + ec.message();
    std::filesystem::path tmp = file;
    // The suffix is appended to the full name, so the temporary stays in the target's folder and
    // the rename does not cross file systems.
    tmp += ".tmp";
    {
        // The stream closes at the end of this block, before the rename below.
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            std::filesystem::remove(tmp, ec);
            return "cannot write " + tmp.string();
        }
    }
    std::filesystem::rename(tmp, file, ec);
    if (ec) {
        std::filesystem::remove(tmp, ec);
        return "cannot replace " + file.string();
    }
    return {};
}

GenerateResult generateAll(const std::filesystem::path& outDir, int threads, const std::string& only) {
    std::vector<Resource> all = catalog();
    // rfind with position 0 can match only at the start, making this a prefix test: "Sounds/Cl"
    // keeps "Sounds/Click". An empty prefix keeps everything.
    std::erase_if(all, [&](const Resource& r) { return r.path.rfind(only, 0) != 0; });
    std::stable_sort(all.begin(), all.end(),
                     [](const Resource& a, const Resource& b) { return a.cost > b.cost; });
    fonts();  // load once before the workers share them

    // hardware_concurrency may return 0, hence the minimum of 1. The cap below avoids starting
    // more threads than there are resources.
    if (threads <= 0) threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    threads = std::min<int>(threads, static_cast<int>(std::max<size_t>(all.size(), 1)));

    GenerateResult result;
    std::mutex lock;
    std::atomic<size_t> next{0};
    auto work = [&] {
        // The atomic increment hands each index to one worker. make runs outside the lock and
        // alongside others, so it must not change shared state unguarded.
        for (size_t i = next++; i < all.size(); i = next++) {
            const Resource& r = all[i];
            std::filesystem::path file = outDir / (r.path + extension(r.kind));
            std::string error;
            bool same = false;
            // An exception leaving a thread function would end the program, so it becomes an error
            // entry.
            try {
                std::vector<uint8_t> bytes = r.make();
                same = sameContent(file, bytes);
                if (!same) error = writeFileAtomically(file, bytes);
            } catch (const std::exception& e) {
                error = r.path + ": " + e.what();
            }
            std::lock_guard<std::mutex> guard(lock);
            if (!error.empty())
                result.errors.push_back(error);
            else if (same)
                ++result.unchanged;
            else
                ++result.written;
        }
    };
    std::vector<std::thread> pool;
    // Starts at 1 because the calling thread is a worker too.
    for (int t = 1; t < threads; ++t) pool.emplace_back(work);
    work();
    for (auto& t : pool) t.join();
    // Workers finish in varying order; sorting makes the report repeatable.
    std::sort(result.errors.begin(), result.errors.end());
    return result;
}

}  // namespace th::artgen
