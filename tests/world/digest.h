#pragma once
// Recorded digests: a committed file of "name = hash" lines, one per thing a test builds, compared
// with what builds now. Run a digest test with TH_WRITE_DIGEST=1 to rewrite its file after an intended
// change, and review the diff.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace digest {

inline std::string hashOf(const std::string& text) {
    std::uint64_t h = 1469598103934665603ull;  // FNV-1a
    for (unsigned char c : text) {
        h ^= c;
        h *= 1099511628211ull;
    }
    std::ostringstream out;
    out << std::hex << h;
    return out.str();
}

// Fails for each name whose hash differs, is no longer built, or is built but not recorded.
inline void expectRecorded(const std::map<std::string, std::string>& now, const std::filesystem::path& file) {
    if (std::getenv("TH_WRITE_DIGEST")) {
        std::ofstream out(file);
        for (const auto& [name, hash] : now) out << name << " = " << hash << "\n";
        GTEST_SKIP() << "wrote " << file;
    }
    std::ifstream in(file);
    ASSERT_TRUE(in) << "missing " << file;
    std::map<std::string, std::string> recorded;
    for (std::string line; std::getline(in, line);)
        if (auto eq = line.find(" = "); eq != std::string::npos)
            recorded[line.substr(0, eq)] = line.substr(eq + 3);
    for (const auto& [name, hash] : recorded) {
        auto it = now.find(name);
        if (it == now.end())
            ADD_FAILURE() << name << " is recorded in " << file << " but no longer built";
        else
            EXPECT_EQ(it->second, hash) << name << " builds differently from " << file;
    }
    for (const auto& [name, hash] : now)
        EXPECT_TRUE(recorded.count(name)) << name << " is not recorded in " << file;
}

}  // namespace digest
