#pragma once
// Entry points of the content fuzz targets. Each takes arbitrary bytes, must never crash, and aborts
// when a property of its loader breaks. Built as libFuzzer binaries under clang (with TH_LIBFUZZER)
// and run on seeded mutations of the real content elsewhere.
#include <cstddef>
#include <cstdint>

// The bytes as a scene file's text, loaded into a fresh world with every engine and game type known.
int fuzzSceneLoader(const std::uint8_t* data, std::size_t size);
// The bytes as a compact house file, expanded.
int fuzzHouseExpander(const std::uint8_t* data, std::size_t size);
// The bytes as a furniture piece file, read and, when accepted, built.
int fuzzFurniturePiece(const std::uint8_t* data, std::size_t size);
