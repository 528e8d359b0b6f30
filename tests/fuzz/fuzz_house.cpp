/*
 * Expands arbitrary JSON as a house and then reads its start, aborting on a result without a name,
 * a refusal without a message, or an exception of another kind. Bytes that are not JSON end the
 * run at once.
 */
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <stdexcept>
#include <string>

#include "platform/scene/scene_files.h"
#include "tests/fuzz/fuzz_targets.h"
#include "world/houses.h"

int fuzzHouseExpander(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const th::Json compact = th::Json::parse(text, nullptr, false, true);
    if (compact.is_discarded()) return 0;
    // Loaded from disk once, at the first input that parses, and reused unchanged for later ones.
    static const th::FurnitureCatalogue furniture =
        th::FurnitureCatalogue::load(th::SceneFiles(TH_CONTENT_DIR));
    try {
        const th::Json house = th::expandHouse(compact, furniture);
        // An expanded house is one object whose children are its rooms.
        if (!house.is_object() || !house.contains("name")) {
            std::fprintf(stderr, "expanded house without a name: %s\n", house.dump().substr(0, 200).c_str());
            std::abort();
        }
    } catch (const std::runtime_error& e) {
        if (!*e.what()) {
            std::fprintf(stderr, "house refused without a message\n");
            std::abort();
        }
    } catch (const std::exception& e) {
        // The expander promises its own message naming the house, room and item.
        std::fprintf(stderr, "house refused by a stray exception: %s\n", e.what());
        std::abort();
    }
    // Runs even when the expansion was refused. Only runtime_error is caught, so any other
    // exception leaves the function and fails the run.
    try {
        (void)th::houseStart(compact);
    } catch (const std::runtime_error&) {
    }
    return 0;
}

#ifdef TH_LIBFUZZER
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return fuzzHouseExpander(data, size);
}
#endif
