// Guards the furniture catalogue's output: every house as expanded, and every piece under a table of
// options, hashed and compared with tests/world/furniture_digest.txt. Run with TH_WRITE_DIGEST=1 to
// rewrite the file after an intended change to how furniture looks (and review the diff).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/scene/scene_files.h"
#include "world/houses.h"
#include "world/houses_catalogue.h"

namespace th {
namespace {

namespace fs = std::filesystem;
using namespace house_detail;

const fs::path kContent = TH_CONTENT_DIR;
const fs::path kDigestFile = fs::path(TH_TEST_DIR) / "furniture_digest.txt";

const char* const kKinds[] = {
    "armchair",
    "basin",
    "bathtub",
    "bed",
    "bookshelf",
    "cat",
    "ceiling fan",
    "ceiling lamp",
    "chair",
    "clock",
    "coffee table",
    "desk",
    "fridge",
    "globe",
    "goldfish bowl",
    "kitchen counter",
    "lamp",
    "mirror",
    "nightstand",
    "picture",
    "plant",
    "plaster bucket",
    "rug",
    "shelf",
    "sideboard",
    "single bed",
    "small plant",
    "sofa",
    "stool",
    "stove",
    "table",
    "table lamp",
    "toilet",
    "toy box",
    "tv",
    "wardrobe",
};

std::string hashOf(const std::string& text) {
    std::uint64_t h = 1469598103934665603ull;  // FNV-1a
    for (unsigned char c : text) {
        h ^= c;
        h *= 1099511628211ull;
    }
    std::ostringstream out;
    out << std::hex << h;
    return out.str();
}

Json itemJson(const Item& it) {
    return {{"label", it.label},
            {"mount", static_cast<int>(it.mount)},
            {"role", static_cast<int>(it.role)},
            {"moveableByDefault", it.moveableByDefault},
            {"canMove", it.canMove},
            {"collider", it.collider},
            {"flat", it.flat},
            {"defaultHeight", round4(it.defaultHeight)},
            {"parts", partJson(group("Item", Vec3(0.0f), it.parts))}};
}

// name -> hash of everything the digest covers, computed now.
std::map<std::string, std::string> currentDigest() {
    std::map<std::string, std::string> out;
    const FurnitureCatalogue furniture = FurnitureCatalogue::load(SceneFiles(kContent));
    for (const auto& e : fs::directory_iterator(kContent / "houses")) {
        if (e.path().extension() != ".json") continue;
        std::ifstream in(e.path());
        std::stringstream text;
        text << in.rdbuf();
        Json compact = SceneFiles::parseText(text.str(), e.path().string());
        out["house " + e.path().stem().string()] = hashOf(expandHouse(compact, furniture).dump());
    }
    const Rgba colour = hex(0x2a6f97), accent = hex(0xd1495b);
    const std::pair<const char*, ItemOptions> options[] = {
        {"plain", {}},
        {"color", {colour, std::nullopt, std::nullopt}},
        {"accent", {std::nullopt, accent, std::nullopt}},
        {"color+accent", {colour, accent, std::nullopt}},
        {"size 0.45x0.3", {std::nullopt, std::nullopt, Vec2(0.45f, 0.3f)}},
        {"size 0.6x0.5", {std::nullopt, std::nullopt, Vec2(0.6f, 0.5f)}},
        {"size 0.8x0.25", {std::nullopt, std::nullopt, Vec2(0.8f, 0.25f)}},
        {"size 1.0x0.45", {std::nullopt, std::nullopt, Vec2(1.0f, 0.45f)}},
        {"size 1.25x0.35+accent", {std::nullopt, accent, Vec2(1.25f, 0.35f)}},
        {"size 1.9x0.4", {std::nullopt, std::nullopt, Vec2(1.9f, 0.4f)}},
        {"size 2.0x1.4+color", {colour, std::nullopt, Vec2(2.0f, 1.4f)}},
        {"size 1.5x0.6+color", {colour, std::nullopt, Vec2(1.5f, 0.6f)}},
        {"size 2.4x0.7+accent", {std::nullopt, accent, Vec2(2.4f, 0.7f)}},
        {"size 3.0x0.62", {std::nullopt, std::nullopt, Vec2(3.0f, 0.62f)}},
        {"size 4.6x3.3+color+accent", {colour, accent, Vec2(4.6f, 3.3f)}},
    };
    for (const char* kind : kKinds)
        for (const auto& [label, o] : options) {
            std::string hash;
            try {
                hash = hashOf(itemJson(makeItem(furniture, kind, o)).dump());
            } catch (const std::runtime_error&) {
                hash = "refused";
            }
            out["item " + std::string(kind) + " / " + label] = hash;
        }
    return out;
}

TEST(FurnitureDigest, HousesAndPiecesBuildExactlyAsRecorded) {
    const auto now = currentDigest();
    if (std::getenv("TH_WRITE_DIGEST")) {
        std::ofstream out(kDigestFile);
        for (const auto& [name, hash] : now) out << name << " = " << hash << "\n";
        GTEST_SKIP() << "wrote " << kDigestFile;
    }
    std::ifstream in(kDigestFile);
    ASSERT_TRUE(in) << "missing " << kDigestFile;
    std::map<std::string, std::string> recorded;
    for (std::string line; std::getline(in, line);) {
        auto eq = line.find(" = ");
        if (eq != std::string::npos) recorded[line.substr(0, eq)] = line.substr(eq + 3);
    }
    for (const auto& [name, hash] : recorded) {
        auto it = now.find(name);
        if (it == now.end())
            ADD_FAILURE() << name << " is recorded but no longer built";
        else
            EXPECT_EQ(it->second, hash) << name << " builds differently";
    }
    for (const auto& [name, hash] : now)
        EXPECT_TRUE(recorded.count(name)) << name << " is built but not recorded";
}

}  // namespace
}  // namespace th
