/*
 * Takes arbitrary bytes through parsing, adding to a catalogue and building, and aborts when a
 * stage fails in an unexpected way. Text that does not parse, or a piece refused with a message
 * naming its file, ends the run normally with 0. The libFuzzer entry point only forwards to this
 * function.
 */
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/scene/scene_files.h"
#include "tests/fuzz/fuzz_targets.h"
#include "world/houses.h"
#include "world/houses_catalogue.h"

int fuzzFurniturePiece(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    // Used twice: add receives it, and the refusal message has to begin with it.
    const std::string label = "furniture/piece.json";
    th::Json piece;
    try {
        piece = th::SceneFiles::parseText(text, label);
    } catch (const std::runtime_error&) {
        return 0;
    }
    th::FurnitureCatalogue catalogue;
    try {
        catalogue.add("piece", piece, label);
    } catch (const std::runtime_error& e) {
        // A refused piece is named, with the field at fault.
        if (std::string(e.what()).rfind(label + ": ", 0) != 0) {
            std::fprintf(stderr, "piece refused without its file: %s\n", e.what());
            std::abort();
        }
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "piece refused by a stray exception: %s\n", e.what());
        std::abort();
    }
    // An accepted piece builds under every option a house may give; a size may be out of range.
    const th::house_detail::Rgba red = th::house_detail::hex(0xff0000);
    // No option at all, the first colour alone, then the second colour with a size.
    const th::house_detail::ItemOptions options[] = {
        {}, {red, std::nullopt, std::nullopt}, {std::nullopt, red, th::Vec2(1.0f, 0.5f)}};
    // A runtime_error is an accepted answer, and the next option is still tried.
    for (const auto& o : options) {
        try {
            (void)th::house_detail::makeItem(catalogue, "piece", o);
        } catch (const std::runtime_error&) {
        } catch (const std::exception& e) {
            std::fprintf(stderr, "piece build threw a stray exception: %s\n", e.what());
            std::abort();
        }
    }
    return 0;
}

#ifdef TH_LIBFUZZER
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return fuzzFurniturePiece(data, size);
}
#endif
