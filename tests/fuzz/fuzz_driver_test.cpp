// Runs the content fuzz entry points on seeded mutations of the real content where libFuzzer is not
// available: values swapped for other types, huge or negative numbers, names with "/", dropped keys
// and repeated items (which keep the file readable, so the loaders' checks are reached), and plain
// byte damage.
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/core/reflect.h"
#include "tests/fuzz/fuzz_targets.h"

namespace {

using th::Json;

// Reads the whole file below the content directory. A file that cannot be opened gives an empty
// string.
std::string readContent(const std::string& path) {
    std::ifstream f(std::string(TH_CONTENT_DIR) + "/" + path);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

// Makes a series of damaged inputs from one seed. With the same standard library the same seed
// gives the same series, so a failing run can be repeated, provided it starts from the first
// input.
class Mutator {
public:
    explicit Mutator(std::uint32_t seed) : rng_(seed) {}

    // One input in four gets byte damage; the others are parsed, changed in one to three places
    // and written out again, so they remain valid JSON. Text that does not parse falls back to
    // byte damage.
    std::string mutate(const std::string& seedText) {
        if (pick(4) == 0) return damageBytes(seedText);
        // The flags turn exceptions off and let comments through; a syntax error gives a discarded
        // value, tested on the next line.
        Json doc = Json::parse(seedText, nullptr, false, true);
        if (doc.is_discarded()) return damageBytes(seedText);
        for (int n = 1 + pick(3); n > 0; --n) mutateOne(doc);
        return doc.dump();
    }

private:
    // Both ends of the distribution are inclusive, hence n - 1: pick(4) gives 0 to 3. n has to be
    // at least 1, so callers rule out empty containers and strings first.
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }

    Json strangeValue() {
        switch (pick(12)) {
            case 0:
                return nullptr;
            case 1:
                // Finite as a double but far beyond the range of a float, so a loader that narrows
                // it is put to the test.
                return 1e300;
            case 2:
                return -1e300;
            case 3:
                return -1;
            case 4:
                return 0;
            case 5:
                // One more than the largest signed 32-bit integer.
                return 2147483648LL;
            case 6:
                return "";
            case 7:
                return "a/b";
            case 8:
                return Json::array();
            case 9:
                return Json::object();
            case 10:
                return true;
            default:
                return std::string(300, 'x');
        }
    }

    // Walks to a random element and changes it.
    void mutateOne(Json& doc) {
        // Starts at the root, which may itself be chosen: each round stops with a chance of one in
        // four, and also at a plain value or an empty container.
        Json* at = &doc;
        for (int depth = 0; depth < 12; ++depth) {
            if (!(at->is_object() || at->is_array()) || at->empty() || pick(4) == 0) break;
            auto it = at->begin();
            std::advance(it, pick(int(at->size())));
            at = &*it;
            // A filled container is sometimes entered without the stop chance below, which makes
            // deeper elements more likely to be reached.
            if (pick(3) == 0 && (it->is_object() || it->is_array()) && !it->empty()) continue;
            if (pick(5) == 0) break;
        }
        // Each kind of element has its own change, taken half of the time. When the draw fails,
        // the later tests do not match the type, and the element is replaced by a strange value.
        if (at->is_array() && !at->empty() && pick(2) == 0) {
            at->push_back((*at)[std::size_t(pick(int(at->size())))]);  // a repeated item
        } else if (at->is_object() && !at->empty() && pick(2) == 0) {
            // Drops one key with its value, as if the field had been forgotten.
            auto it = at->begin();
            std::advance(it, pick(int(at->size())));
            at->erase(it.key());
        } else if (at->is_number() && pick(2) == 0) {
            *at = at->get<double>() * (pick(2) ? -1 : 1000);
        } else {
            *at = strangeValue();
        }
    }

    // Applies one to four damages to its own copy, and stops early once the text is empty, because
    // a position can then no longer be drawn.
    std::string damageBytes(std::string s) {
        // Characters that carry meaning in JSON and in numbers, so a swapped byte is likely to
        // alter structure or a value.
        static const std::string tokens = "{}[],:\"/-.e0123456789 \\";
        for (int n = 1 + pick(4); n > 0 && !s.empty(); --n) {
            std::size_t at = std::size_t(pick(int(s.size())));
            switch (pick(4)) {
                case 0:
                    s[at] = tokens[std::size_t(pick(int(tokens.size())))];
                    break;
                case 1:
                    // Removes up to 39 characters; near the end of the text the string clips the
                    // length.
                    s.erase(at, std::size_t(pick(40)));
                    break;
                case 2:
                    // substr makes a copy first, so inserting it into the same string is well
                    // defined.
                    s.insert(at, s.substr(std::size_t(pick(int(s.size()))), std::size_t(pick(40))));
                    break;
                default:
                    // Cuts the text off at the chosen position; position 0 leaves it empty.
                    s.resize(at);
                    break;
            }
        }
        return s;
    }

    // Every draw advances this state, so an added or removed pick changes all the inputs that
    // follow.
    std::mt19937 rng_;
};

// Hands over the bytes in the form libFuzzer uses. The result is ignored, because the targets
// report a failure by aborting.
void feed(int (*target)(const std::uint8_t*, std::size_t), const std::string& s) {
    target(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
}

// The seeds take turns, so each of the four houses is mutated 250 times.
TEST(ContentFuzz, HouseExpanderOnMutatedHouses) {
    std::vector<std::string> seeds;
    for (const char* h : {"My House", "House 1", "House 2", "House 3"})
        seeds.push_back(readContent(std::string("houses/") + h + ".json"));
    Mutator m(20240612);
    for (int i = 0; i < 1000; ++i) feed(fuzzHouseExpander, m.mutate(seeds[std::size_t(i) % seeds.size()]));
}

// With six seeds in turn, the first four get 167 of the 1000 runs and the last two 166.
TEST(ContentFuzz, FurniturePiecesOnMutatedPieces) {
    // Pieces that use every kind of part, formulas, shades and conditions.
    std::vector<std::string> seeds;
    for (const char* p : {"bookshelf", "kitchen counter", "cat", "ceiling fan", "rug", "wardrobe"})
        seeds.push_back(readContent(std::string("furniture/") + p + ".json"));
    Mutator m(20261225);
    for (int i = 0; i < 1000; ++i) feed(fuzzFurniturePiece, m.mutate(seeds[std::size_t(i) % seeds.size()]));
}

// The two inline documents hold several features in little text, so a random change is likely to
// hit one the loader checks.
TEST(ContentFuzz, SceneLoaderOnMutatedScenes) {
    // Small scenes with the shapes the loader handles: components, references, prefabs, bindings,
    // and a house to expand.
    const std::vector<std::string> seeds = {
        readContent("scenes/Start.json"),
        R"({"objects": [{"name": "A", "id": "a", "tag": "Player", "layer": "Objects", "active": true,
            "position": [0, 1, 0], "rotation": [0, 90, 0], "scale": [1, 1, 1],
            "components": [{"type": "BoxCollider", "size": [1, 2, 1], "isTrigger": true}],
            "children": [{"name": "B", "components": [{"type": "BoxCollider"}]}]},
           {"name": "C", "prefab": "prefabs/Ad Object", "position": [2, 0, 1]},
           {"name": "D", "components": [{"type": "Rigidbody"}]}]})",
        R"({"objects": [{"expand": "house", "source": "houses/My House", "id": "myHouse"}]})",
    };
    Mutator m(20240613);
    for (int i = 0; i < 1000; ++i) feed(fuzzSceneLoader, m.mutate(seeds[std::size_t(i) % seeds.size()]));
}

}  // namespace
