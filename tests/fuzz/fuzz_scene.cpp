/*
 * Loads arbitrary text as a scene into a fresh world and aborts if a refusal has no message or
 * changes the number of root nodes. Bad syntax ends the run before any world is built.
 */
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "game/game_types.h"
#include "platform/app/app.h"
#include "platform/scene/scene_files.h"
#include "tests/fuzz/fuzz_targets.h"
#include "world/houses.h"

int fuzzSceneLoader(const std::uint8_t* data, std::size_t size) {
    // A static initialiser runs once per process, so repeated calls do not register the types
    // again.
    static const bool registered = [] {
        th::registerEngineTypes();
        game::registerGameTypes();
        return true;
    }();
    (void)registered;
    const std::string text(reinterpret_cast<const char*>(data), size);
    th::Json doc;
    try {
        doc = th::SceneFiles::parseText(text, "fuzz.json");
    } catch (const std::exception&) {
        return 0;  // bad syntax is refused before loading
    }
    th::World world;
    th::SceneFiles files(TH_CONTENT_DIR);
    th::installHouseExpander(files);
    // Counted just before loading, so a refused document can be compared with the untouched world.
    const std::size_t before = world.roots().size();
    th::LoadResult result = files.loadDocument(world, doc, "fuzz.json");
    // A refused file leaves nothing behind and says why.
    if (!result && (result.error.empty() || world.roots().size() != before)) {
        std::fprintf(stderr, "scene refused without a message or half loaded: %s\n", result.error.c_str());
        std::abort();
    }
    return 0;
}

#ifdef TH_LIBFUZZER
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return fuzzSceneLoader(data, size);
}
#endif
