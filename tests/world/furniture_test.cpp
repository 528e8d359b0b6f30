// The furniture piece format: what a piece file may say, and the errors a bad one gives.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/scene/scene_files.h"
#include "world/houses.h"
#include "world/houses_catalogue.h"

namespace th {
namespace {

namespace fs = std::filesystem;
using namespace house_detail;

// A small piece: a seat on four legs, its seat repainted by "color".
Json stool() {
    // Declares no "size", so formulas in it cannot use w or d and a size option is refused; tests
    // below depend on both. The "legs" entry is one part in the file but four in the built item.
    return Json::parse(R"({
        "moveable": true,
        "looks": {
            "seat": { "texture": "Textures/Wood", "tiling": [2, 1], "paint": "color" },
            "legs": { "color": "#6b4a34" }
        },
        "parts": [
            { "box": "Seat", "at": [0, 0.45, 0], "size": [0.4, 0.05, 0.4], "look": "seat" },
            { "legs": "Leg", "spread": [0.15, 0.15], "height": 0.43, "thickness": 0.04, "look": "legs" }
        ]
    })");
}

// Builds from memory through a fresh catalogue, so calls share nothing. The last argument of add
// is the path that error messages are expected to begin with.
Item build(const Json& piece, const ItemOptions& o = {}) {
    FurnitureCatalogue c;
    c.add("stool", piece, "furniture/stool.json");
    return makeItem(c, "stool", o);
}

TEST(FurniturePieces, BuildPartsLooksAndPaint) {
    Item it = build(stool());
    EXPECT_EQ(it.label, "Stool");
    EXPECT_TRUE(it.moveableByDefault);
    // One seat and four legs, the seat first because parts keep the order of the file.
    ASSERT_EQ(it.parts.size(), 5u);
    EXPECT_EQ(it.parts[0].look.texture, "Textures/Wood");
    EXPECT_EQ(it.parts[0].look.tiling, Vec2(2, 1));
    // Legs stand at plus and minus the spread with their centre at half their height, 0.43 / 2 =
    // 0.215. The first has both signs negative, the last both positive.
    EXPECT_EQ(it.parts[1].pos, Vec3(-0.15f, 0.43f / 2, -0.15f));
    EXPECT_EQ(it.parts[4].pos, Vec3(0.15f, 0.43f / 2, 0.15f));
    // The seat's top is the highest point: 0.45 + 0.05 / 2 = 0.475, above the legs' 0.43.
    EXPECT_FLOAT_EQ(it.bounds().hi.y, 0.475f);

    // A house's colour paints plainly: the texture and its tiling go, the smoothness stays.
    Item red = build(stool(), {hex(0xff0000), std::nullopt, std::nullopt});
    EXPECT_EQ(red.parts[0].look.texture, "");
    EXPECT_EQ(red.parts[0].look.tiling, Vec2(1, 1));
    EXPECT_FLOAT_EQ(red.parts[0].look.color.r, 1);
    // The legs' look has no "paint", so the house's colour passes it by.
    EXPECT_FLOAT_EQ(red.parts[1].look.color.r, hex(0x6b4a34).r);
}

TEST(FurniturePieces, FormulasFollowTheUsualRules) {
    // The expected values assume w = 1.5 and d = 0.5 from the size set below, and color and accent
    // equal to 0 because no options are passed. So "-w / 2 + 0.25" is -0.75 + 0.25 = -0.5, and
    // floor(w / 0.6) is floor(2.5) = 2.
    const std::pair<const char*, float> cases[] = {
        {"1 + 2 * 3", 7},
        {"(1 + 2) * 3", 9},
        {"-w / 2 + 0.25", -0.5f},
        {"10 - 4 - 3", 3},
        {"7 % 4", 3},
        {"w > 1 ? 2 : 3", 2},
        {"d > 1 ? 2 : d > 0.4 ? 4 : 5", 4},
        {"!accent && color == 0", 1},
        {"max(1, floor(w / 0.6))", 2},
        {"min(w, d)", 0.5f},
        {"half * 2", 1.5f},  // a value defined from another
        {".5", 0.5f},
        {"2.5e-1 * 4", 1},
    };
    for (const auto& [formula, expected] : cases) {
        SCOPED_TRACE(formula);
        Json p = stool();
        p["size"] = Json::parse(R"({ "default": [1.5, 0.5], "min": [0.5, 0.3], "max": [2, 1] })");
        // "half" needs "third", which comes after it, so values must be worked out by need and not
        // by position: third = 0.5, half = 0.75, and "half * 2" gives 1.5.
        p["values"] = {{"half", "third * 1.5"}, {"third", "w / 3"}};
        // The formula is put in the seat's x position, where its result can be read back from the
        // built part.
        p["parts"][0]["at"] = Json::array({formula, 0.45, 0});
        EXPECT_FLOAT_EQ(build(p).parts[0].pos.x, expected);
    }
}

TEST(FurniturePieces, RepeatsChoicesAndGroups) {
    Json p = stool();
    // Three slats, one part from the chosen branch and one group make five top-level parts, at
    // indexes 0 to 2, 3 and 4.
    p["parts"] = Json::parse(R"([
        { "for": "i", "count": 3, "values": { "x": "i * 0.2" }, "parts": [
            { "box": "Slat", "at": ["x", 0.5, 0], "size": 0.1, "look": "legs" } ] },
        { "if": "accent", "parts": [ { "box": "Cushion", "size": 0.1, "look": "legs" } ],
          "else": [ { "sphere": "Knob", "size": 0.1, "look": "legs" } ] },
        { "group": "Fan", "at": [0, 1, 0], "components": [ { "type": "Rotate" } ], "shadows": false,
          "parts": [ { "cylinder": "Blade", "size": [0.5, 0.01, 0.1], "look": { "color": "#ffffff", "opacity": 0.5 } } ] }
    ])");
    Item plain = build(p);
    ASSERT_EQ(plain.parts.size(), 5u);
    // The loop variable starts at 0, so the third slat lies at 2 * 0.2 = 0.4.
    EXPECT_FLOAT_EQ(plain.parts[2].pos.x, 0.4f);
    EXPECT_EQ(plain.parts[3].mesh, "Sphere");
    const Part& fan = plain.parts[4];
    // A group draws nothing itself; its parts hang below it as children and are not counted at the
    // top level.
    EXPECT_EQ(fan.mesh, "");
    EXPECT_EQ(fan.components.at(0)["type"], "Rotate");
    EXPECT_FALSE(fan.children.at(0).castShadows);  // a group's "shadows" reaches its parts
    EXPECT_FLOAT_EQ(fan.children.at(0).look.color.a, 0.5f);
    // Setting an accent makes the "if" true, so the cushion takes the knob's place at the same
    // index.
    EXPECT_EQ(build(p, {std::nullopt, hex(0x00ff00), std::nullopt}).parts[3].name, "Cushion");
}

TEST(FurniturePieces, BadPiecesNameTheFileAndTheField) {
    // A case damages one thing in a valid stool; the error has to contain all fragments in
    // message, whatever their order.
    struct Case {
        const char* what;
        std::function<void(Json&)> change;
        std::vector<std::string> message;
    };
    // Returns a reference into the case's own copy, so an edit through it reaches the piece that
    // is built.
    auto seat = [](Json& p) -> Json& { return p["parts"][0]; };
    const std::vector<Case> cases = {
        {"unknown key", [](Json& p) { p["colour"] = "#ffffff"; }, {"unknown key \"colour\""}},
        {"unknown key in a part",
         [&](Json& p) {
             // Errors count parts from 1, so the part at index 0 is reported as #1.
             seat(p)["pos"] = Json::array({0, 0, 0});
         },
         {"parts #1 (box \"Seat\")", "unknown key \"pos\""}},
        {"no parts", [](Json& p) { p.erase("parts"); }, {"missing \"parts\""}},
        {"empty parts", [](Json& p) { p["parts"] = Json::array(); }, {"at least one part"}},
        {"part without a size", [&](Json& p) { seat(p).erase("size"); }, {"Seat", "missing \"size\""}},
        {"part of two kinds", [&](Json& p) { seat(p)["sphere"] = "Ball"; }, {"a part is one of"}},
        {"unfinished formula", [&](Json& p) { seat(p)["at"][1] = "0.45 +"; }, {"Seat", "at: \"0.45 +\""}},
        {"number out of range",
         [](Json& p) { p["looks"]["legs"]["smoothness"] = 2; },
         {"looks \"legs\"", "smoothness: 2 is outside 0 .. 1"}},
        {"text for a number",
         [&](Json& p) {
             // The boolean sits between two good numbers, so the check has to look at each element
             // of the array.
             seat(p)["size"] = Json::array({0.4, true, 0.4});
         },
         {"size: expected a number or a formula"}},
        {"unknown name",
         [&](Json& p) { seat(p)["size"][0] = "w / 2"; },
         {"unknown name \"w\"", "known here: color, accent"}},
        {"formula nested too deep",
         [&](Json& p) { seat(p)["at"][0] = std::string(40, '(') + "1" + std::string(40, ')'); },
         {"nested too deep"}},
        {"formula too long",
         [&](Json& p) { seat(p)["at"][0] = "1" + std::string(300, ' '); },
         {"at most 200 characters"}},
        {"a crowd of parts",
         [](Json& p) {
             // Both loops have an acceptable count of 100, but nested they ask for 100 * 100 =
             // 10000 parts, which only a limit on the total can catch.
             p["parts"][1] = Json::parse(R"({ "for": "i", "count": 100, "parts": [ { "for": "j", "count": 100,
                 "parts": [ { "box": "B", "size": 0.1, "look": "legs" } ] } ] })");
         },
         {"builds more than 2000 parts"}},
        {"two points",
         [&](Json& p) { seat(p)["at"][0] = "1.2.3"; },
         {"\"1.2.3\": expected a number at character 1"}},
        {"unknown function", [&](Json& p) { seat(p)["at"][0] = "sqrt(2)"; }, {"unknown function \"sqrt\""}},
        {"size that comes to nothing",
         [&](Json& p) { seat(p)["size"][0] = "0.1 - 0.2"; },
         {"Seat", "size comes to -0.1, 0.05, 0.4 (sizes must be above 0)"}},
        {"division by nothing",
         [&](Json& p) {
             // color - color is 0, so the formula is well formed and the fault shows in its
             // result, infinity.
             seat(p)["rotation"] = Json::array({"1 / (color - color)", 0, 0});
         },
         {"Seat", "rotation comes to inf"}},
        {"unknown look",
         [&](Json& p) { seat(p)["look"] = "teak"; },
         {"unknown look \"teak\"", "known: legs, seat"}},
        {"texture outside the textures",
         [](Json& p) { p["looks"]["seat"]["texture"] = "../../secret"; },
         {"texture: expected a texture such as \"Textures/Wood\""}},
        {"texture climbing out",
         [](Json& p) { p["looks"]["seat"]["texture"] = "Textures/../../x"; },
         {"texture: expected a texture"}},
        {"shade of itself",
         [](Json& p) {
             // Both looks must be changed to close the circle: seat takes its shade from legs, and
             // legs from seat.
             p["looks"]["seat"]["color"] = {{"shade", "legs"}, {"by", 1}};
             p["looks"]["legs"]["color"] = {{"shade", "seat"}, {"by", 1}};
         },
         {"shades itself"}},
        {"inline look shading what is not there",
         [&](Json& p) {
             // A look written inside a part may shade a named look too, so the name has to be
             // checked there as well.
             seat(p)["look"] = {{"color", {{"shade", "oak"}, {"by", 0.9}}}};
         },
         {"Seat", "look: color: shade of unknown look \"oak\""}},
        {"emission shading a look",
         [](Json& p) {
             // "legs" exists, so the complaint is about shading itself, which is not accepted for
             // an emission.
             p["looks"]["seat"]["emission"] = {{"shade", "legs"}, {"by", 0.5}};
         },
         {"looks \"seat\": emission: shade: expected a colour"}},
        {"look using a loop's name",
         [](Json& p) {
             // The part sits inside the loop, yet its look cannot see "i": loop variables reach
             // positions and sizes but not looks.
             p["parts"][1] = Json::parse(R"({ "for": "i", "in": [1, 2], "parts": [ { "box": "B", "size": 0.1,
                 "look": { "tiling": ["i", 1] } } ] })");
         },
         {"tiling: \"i\": unknown name"}},
        {"bad paint", [](Json& p) { p["looks"]["seat"]["paint"] = "colour"; }, {"paint: expected \"color\""}},
        {"moveable and fixed", [](Json& p) { p["fixed"] = true; }, {"both \"moveable\" and \"fixed\""}},
        {"size out of order",
         [](Json& p) { p["size"] = Json::parse(R"({ "default": [1, 1], "min": [2, 1], "max": [3, 3] })"); },
         {"size", "min <= default <= max"}},
        {"values that need each other",
         [](Json& p) {
             // Values may depend on one another in any order as long as there is no circle; a
             // needs b and b needs a.
             p["values"] = {{"a", "b + 1"}, {"b", "a + 1"}};
         },
         {"values", "depends on itself"}},
        {"repeat too long",
         [](Json& p) {
             // With the seat this would be 1001 parts, below the limit of 2000, so it is the
             // loop's own count that gets refused.
             p["parts"][1] = Json::parse(
                 R"({ "for": "i", "count": 1000, "parts": [ { "box": "B", "size": 0.1, "look": "legs" } ] })");
         },
         {"count: comes to 1000"}},
        {"loop name taken",
         [](Json& p) {
             // A loop variable may not hide a name that formulas already know.
             p["parts"][1] = Json::parse(
                 R"({ "for": "color", "in": [1], "parts": [ { "box": "B", "size": 0.1, "look": "legs" } ] })");
         },
         {"\"color\" is already a name here"}},
    };
    // Without this check a fault in the stool itself could make every case below throw for the
    // wrong reason.
    ASSERT_NO_THROW(build(stool()));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Json p = stool();
        c.change(p);
        try {
            build(p);
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& e) {
            std::string msg = e.what();
            // rfind with position 0 matches at the start only, so the file's path has to open the
            // message.
            EXPECT_EQ(msg.rfind("furniture/stool.json: ", 0), 0u) << msg;
            for (const auto& part : c.message) EXPECT_NE(msg.find(part), std::string::npos) << msg;
        }
    }
}

TEST(FurniturePieces, CatalogueReadsAFolderAndRefusesWhatItCannotUse) {
    // The process id keeps test runs at the same time out of each other's folder.
    const fs::path content = fs::temp_directory_path() / ("th_furniture_test_" + std::to_string(::getpid()));
    const fs::path dir = content / "furniture";
    const SceneFiles files(content);
    fs::create_directories(dir);
    // The leading comment line checks that piece files may carry comments, which plain JSON does
    // not allow.
    std::ofstream(dir / "stool.json") << "// a comment\n" << stool().dump();
    std::ofstream(dir / "notes.txt") << "not a piece";
    FurnitureCatalogue c = FurnitureCatalogue::load(files);
    // The exact list shows that the .txt file was passed over and that the kind comes from the
    // file's name.
    EXPECT_EQ(c.kinds(), std::vector<std::string>{"stool"});
    // An item name is looked up, never read as a path.
    try {
        makeItem(c, "../stool", {});
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("unknown item \"../stool\" (known: stool)"), std::string::npos);
    }
    EXPECT_THROW(makeItem(c, "stool", {std::nullopt, std::nullopt, Vec2(1, 1)}),
                 std::runtime_error);  // no size

    // The contents are a valid piece, so the name of the file is the only thing left to object to.
    std::ofstream(dir / "Big Stool.json") << stool().dump();
    // Loads the folder again at each call, so the text reflects the files as they are at that
    // moment.
    auto message = [&] {
        try {
            FurnitureCatalogue::load(files);
        } catch (const std::runtime_error& e) {
            return std::string(e.what());
        }
        return std::string("no error");
    };
    EXPECT_NE(message().find("furniture/Big Stool.json: a piece's file is named after its item"),
              std::string::npos)
        << message();
    // Removed first, or its error could be reported in place of the broken file's.
    fs::remove(dir / "Big Stool.json");
    std::ofstream(dir / "broken.json") << "{ \"parts\": [ ";
    EXPECT_NE(message().find("furniture/broken.json"), std::string::npos) << message();
    // Also sets up the last check: a missing folder is an error, not an empty catalogue.
    fs::remove_all(content);
    EXPECT_NE(message().find("no furniture folder"), std::string::npos) << message();
}

}  // namespace
}  // namespace th
