// Guards the furniture catalogue's output: every house as expanded, and every piece under a table of
// options, hashed and compared with tests/world/furniture_digest.txt (tests/world/digest.h).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/scene/scene_files.h"
#include "tests/world/digest.h"
#include "world/houses.h"
#include "world/houses_catalogue.h"

namespace th {
namespace {

namespace fs = std::filesystem;
using namespace house_detail;

const fs::path kContent = TH_CONTENT_DIR;
const fs::path kDigestFile = fs::path(TH_TEST_DIR) / "furniture_digest.txt";

// The option table below is applied to the kinds named here, so a new piece needs an entry to be
// hashed by itself and not just as part of a house that uses it.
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

// Turns a built item into one Json value for hashing. The parts are wrapped in a group so that a
// single partJson call covers the whole tree, and enums go in as integers, so renumbering an enum
// changes the hashes.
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
    // A sorted map, because directory_iterator gives the files in no fixed order.
    std::map<std::string, std::string> out;
    const FurnitureCatalogue furniture = FurnitureCatalogue::load(SceneFiles(kContent));
    for (const auto& e : fs::directory_iterator(kContent / "houses")) {
        if (e.path().extension() != ".json") continue;
        std::ifstream in(e.path());
        std::stringstream text;
        text << in.rdbuf();
        Json compact = SceneFiles::parseText(text.str(), e.path().string());
        out["house " + e.path().stem().string()] = digest::hashOf(expandHouse(compact, furniture).dump());
    }
    const Rgba colour = hex(0x2a6f97), accent = hex(0xd1495b);
    // The values stand in the order colour, accent, size; nullopt leaves that choice to the piece.
    // The label becomes part of the recorded name, so it has to be unique and keep in step with
    // the values beside it.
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
                hash = digest::hashOf(itemJson(makeItem(furniture, kind, o)).dump());
            } catch (const std::runtime_error&) {
                // A piece may reject an option, for instance a size when it has none. That is
                // recorded as a result of its own, so a piece that starts or stops accepting an
                // option shows up as a difference.
                hash = "refused";
            }
            // Gives names such as "item bed / size 2.0x1.4+color", which a mismatch can be traced
            // back from.
            out["item " + std::string(kind) + " / " + label] = hash;
        }
    return out;
}

TEST(FurnitureDigest, HousesAndPiecesBuildExactlyAsRecorded) {
    digest::expectRecorded(currentDigest(), kDigestFile);
}

}  // namespace
}  // namespace th
