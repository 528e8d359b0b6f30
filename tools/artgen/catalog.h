#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace th::artgen {

enum class Kind { Png, Wav };

// One generated file: written as <out>/<path>.png or .wav.
struct Resource {
    std::string path;  // resource path, e.g. "Sounds/Click"
    Kind kind;
    std::function<std::vector<uint8_t>()> make;
    int cost = 1;  // rough relative work; the heaviest start first so the run ends evenly
};

// File name extension of a kind, with the dot.
const char* extension(Kind k);

// Every resource the tool makes, in a fixed order.
std::vector<Resource> catalog();

void addSounds(std::vector<Resource>& out);
void addMusic(std::vector<Resource>& out);
void addTextures(std::vector<Resource>& out);
void addSprites(std::vector<Resource>& out);
void addPortraits(std::vector<Resource>& out);
void addPromos(std::vector<Resource>& out);

// Writes the file beside its place and renames it there, so readers never see half a file. Creates the
// folders on the way. Returns an empty string on success, otherwise what went wrong.
std::string writeFileAtomically(const std::filesystem::path& file, const std::vector<uint8_t>& bytes);

struct GenerateResult {
    int written = 0;    // files created or changed
    int unchanged = 0;  // files that already held the same bytes
    std::vector<std::string> errors;
};

// Writes every resource whose path starts with `only` under outDir. Each file is replaced atomically
// (written beside it, then renamed), and left untouched when it already holds the same bytes.
// threads <= 0 picks the machine's core count.
GenerateResult generateAll(const std::filesystem::path& outDir, int threads = 0,
                           const std::string& only = "");

}  // namespace th::artgen
