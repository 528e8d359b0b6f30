/*
 * Checks the picture and sound generator by running it into temporary folders and decoding what it
 * wrote. The tests that read single resources go through png() and wav(), which generate a whole
 * resource folder on first use and remember where it went. The files are then decoded into Picture
 * or Wave and measured: size, alpha, colour, loudness, seams. The tests of a full run, the contact
 * sheet's error cases and the failing runs use folders of their own and delete what they leave
 * there. Argument parsing is tested without touching the disk.
 */
#include <gtest/gtest.h>
#include <stb_image.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tools/artgen/catalog.h"
#include "tools/artgen/cli.h"
#include "tools/artgen/contact_sheet.h"

namespace fs = std::filesystem;
using th::artgen::generateAll;

namespace {

// A file that cannot be opened gives an empty vector, not an error, so callers have to check for
// emptiness themselves.
std::vector<uint8_t> readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A decoded picture in rows from the top down. An empty rgba means that the file could not be
// read.
struct Picture {
    int w = 0, h = 0, channels = 0;  // channels as stored in the file
    std::vector<uint8_t> rgba;       // always 4 per pixel
    // Takes no bounds check, so x must be in [0, w) and y in [0, h). The cast to size_t comes
    // first, so the whole index is worked out in that type. In a picture 128 wide, pixel (2, 1)
    // starts at byte (128 + 2) * 4 = 520.
    const uint8_t* at(int x, int y) const { return &rgba[(static_cast<size_t>(y) * w + x) * 4]; }
};

Picture readPng(const fs::path& p) {
    Picture pic;
    // The last argument makes stb_image expand the pixels to four channels, while pic.channels
    // still receives the number stored in the file. That is how a test can tell an RGB file from
    // an RGBA one.
    unsigned char* data = stbi_load(p.string().c_str(), &pic.w, &pic.h, &pic.channels, 4);
    if (!data) return pic;
    // The pixels are copied so that stb_image's own buffer can be freed straight away.
    pic.rgba.assign(data, data + static_cast<size_t>(pic.w) * pic.h * 4);
    stbi_image_free(data);
    return pic;
}

// A decoded sound. The zero defaults mean "not found", and frames() and seconds() return 0 for
// them instead of dividing by zero.
struct Wave {
    int channels = 0, rate = 0, bits = 0, format = 0;
    std::vector<float> samples;  // interleaved, in [-1, 1]
    // One frame holds one sample per channel, so 88200 stereo samples are 44100 frames, or one
    // second at 44100 Hz.
    size_t frames() const { return channels ? samples.size() / channels : 0; }
    double seconds() const { return rate ? static_cast<double>(frames()) / rate : 0; }
};

// Walks the RIFF chunks and picks out "fmt " and "data", skipping the others. Samples are decoded
// as 16-bit whatever the header says, so a test that relies on them should also check bits and
// format. A file without the RIFF/WAVE header comes back as a default Wave.
Wave readWav(const fs::path& p) {
    Wave w;
    std::vector<uint8_t> b = readFile(p);
    // WAV fields are little-endian: the low byte comes first.
    auto u16 = [&](size_t i) { return static_cast<int>(b[i] | b[i + 1] << 8); };
    auto u32 = [&](size_t i) { return static_cast<uint32_t>(u16(i) | u16(i + 2) << 16); };
    // The length test has to come first, since the two comparisons read up to byte 12.
    if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVE", 4) != 0)
        return w;
    // The first chunk follows the 12-byte RIFF header. A chunk header takes 8 bytes, 4 for the
    // name and 4 for the size, so the loop stops when fewer than that remain.
    for (size_t pos = 12; pos + 8 <= b.size();) {
        uint32_t size = u32(pos + 4);
        if (std::memcmp(&b[pos], "fmt ", 4) == 0) {
            w.format = u16(pos + 8);
            w.channels = u16(pos + 10);
            w.rate = static_cast<int>(u32(pos + 12));
            w.bits = u16(pos + 22);
        } else if (std::memcmp(&b[pos], "data", 4) == 0 && pos + 8 + size <= b.size()) {
            // Going through int16_t restores the sign: bytes 00 80 are 0x8000, which becomes
            // -32768 and then -1.0. The largest value, 32767, stays just under 1.
            for (size_t i = pos + 8; i + 1 < pos + 8 + size; i += 2)
                w.samples.push_back(static_cast<int16_t>(u16(i)) / 32768.0f);
        }
        // RIFF pads chunks to an even length without counting the pad byte in the size. A chunk of
        // size 5 therefore moves pos by 8 + 5 + 1 = 14.
        pos += 8 + size + (size & 1);
    }
    return w;
}

// The largest absolute sample over all channels together, or 0 for no samples.
float peakOf(const std::vector<float>& v) {
    float m = 0;
    for (float x : v) m = std::max(m, std::fabs(x));
    return m;
}

// Root mean square over the half-open range [from, to). The positions count interleaved samples,
// not frames, and an empty range gives 0. The sum is kept in double so that long sounds do not
// lose their small terms.
float rmsOf(const std::vector<float>& v, size_t from, size_t to) {
    double s = 0;
    for (size_t i = from; i < to; ++i) s += static_cast<double>(v[i]) * v[i];
    return to > from ? static_cast<float>(std::sqrt(s / static_cast<double>(to - from))) : 0.0f;
}

// Returns a path at which nothing exists; it does not create the folder. The process id keeps test
// processes that run side by side out of each other's output.
fs::path freshDir(const std::string& name) {
    fs::path d = fs::temp_directory_path() / ("th_artgen_test_" + std::to_string(::getpid()) + "_" + name);
    fs::remove_all(d);
    return d;
}

// Generated output of one resource folder ("Sounds/", "Textures/", ...), made at most once per test
// process, so each test pays only for the folders it reads.
std::map<std::string, fs::path>& madeFolders() {
    static std::map<std::string, fs::path> made;
    return made;
}

// Returns the output root, not the subfolder: for "Sounds/" the files are in <root>/Sounds/. The
// reference points into a std::map, where later insertions do not move entries, so it stays valid
// until TearDownTestSuite clears the map.
const fs::path& generatedFolder(const std::string& folder) {
    auto& made = madeFolders();
    auto it = made.find(folder);
    if (it != made.end()) return it->second;
    // Entries are not removed one at a time, so the map's size gives a new name for each folder:
    // out0, out1 and so on.
    fs::path dir = freshDir("out" + std::to_string(made.size()));
    th::artgen::GenerateResult r = generateAll(dir, 0, folder);
    // The message is evaluated only when the expectation fails, so front() is not called on an
    // empty list. The folder is recorded even after errors, which keeps later tests from
    // generating it again.
    EXPECT_TRUE(r.errors.empty()) << r.errors.front();
    return made.emplace(folder, dir).first->second;
}

// The part up to and including the first slash selects what to generate: "Sounds/Door Open" needs
// the folder "Sounds/". The path must contain a slash.
fs::path resourceFile(const std::string& path, const char* ext) {
    std::string folder = path.substr(0, path.find('/') + 1);
    return generatedFolder(folder) / (path + ext);
}
fs::path png(const std::string& path) { return resourceFile(path, ".png"); }
fs::path wav(const std::string& path) { return resourceFile(path, ".wav"); }

// Lists catalog paths, not files on disk, so a resource that failed to generate still turns up in
// the tests that loop over this list.
std::vector<std::string> allWithPrefix(const std::string& prefix) {
    std::vector<std::string> r;
    for (const auto& res : th::artgen::catalog())
        if (res.path.rfind(prefix, 0) == 0) r.push_back(res.path);
    return r;
}

class Artgen : public ::testing::Test {
protected:
    // Runs once after the last Artgen test. The map is cleared along with the folders, so that a
    // repeated run in the same process generates again instead of using deleted paths.
    static void TearDownTestSuite() {
        for (const auto& [folder, dir] : madeFolders()) fs::remove_all(dir);
        madeFolders().clear();
    }
};

// numbered("Promos/", 32, "Ad") gives "Promos/0Ad" to "Promos/31Ad".
std::vector<std::string> numbered(const std::string& prefix, int n, const std::string& suffix = "") {
    std::vector<std::string> r;
    for (int i = 0; i < n; ++i) r.push_back(prefix + std::to_string(i) + suffix);
    return r;
}

// The resource paths the game refers to.
const std::vector<std::string> kSounds = {"Sounds/Click",      "Sounds/Pick",       "Sounds/Win Sound",
                                          "Sounds/Door Open",  "Sounds/Door Close", "Sounds/Trash",
                                          "Sounds/Footstep 0", "Sounds/Footstep 1", "Sounds/Footstep 2",
                                          "Sounds/Footstep 3", "Sounds/Land",       "Sounds/Coin"};
// Icons that must be pure white as well as grey; the shapes in kTintShapes may also be shaded.
const std::vector<std::string> kWhiteIcons = {
    "Sprites/Pause",       "Sprites/Settings",     "Sprites/Mail",   "Sprites/Home",
    "Sprites/List",        "Sprites/Share",        "Sprites/Exit",   "Sprites/Arrow",
    "Sprites/Rotate Left", "Sprites/Rotate Right", "Sprites/Cancel", "Sprites/Check"};
const std::vector<std::string> kTintShapes = {"Sprites/Panel",           "Sprites/Button",
                                              "Sprites/Circle",          "Sprites/Joystick Base",
                                              "Sprites/Joystick Handle", "Sprites/Task Row"};
const std::vector<std::string> kColourSprites = {
    "Sprites/Hand",      "Sprites/Mop",        "Sprites/Trowel",    "Sprites/Bucket",   "Sprites/Coin",
    "Sprites/Star",      "Sprites/Star Empty", "Sprites/Task Done", "Sprites/Badge",    "Sprites/Logo",
    "Sprites/Gesture 0", "Sprites/Gesture 1",  "Sprites/Gesture 2", "Sprites/Gesture 3"};
// Materials that repeat across a surface, each with or without its normal map.
const std::vector<std::pair<std::string, bool>> kTileable = {
    {"Textures/Wall", true},      {"Textures/Floor Wood", true}, {"Textures/Floor Tile", true},
    {"Textures/Carpet", true},    {"Textures/Wood", true},       {"Textures/Fabric", true},
    {"Textures/Trash Bag", true}, {"Textures/Ceiling", true},    {"Textures/Plaster", true}};
const std::vector<std::string> kDecals = {"Textures/Dirt", "Textures/Mould"};
// Decals over a wall, in its paint: the damage and, after plastering, the barely visible repair.
const std::vector<std::string> kWallDecals = {"Textures/Cracked Wall", "Textures/Repaired Wall"};

// Compares the catalog with the files on disk in both directions, then runs the generator again
// over its own output. It uses a folder of its own because it needs a complete run with nothing
// cached.
TEST_F(Artgen, WritesEveryResourceOnceAndTheSameEveryRun) {
    fs::path dir = freshDir("all");
    th::artgen::GenerateResult first = generateAll(dir);
    EXPECT_TRUE(first.errors.empty()) << first.errors.front();
    std::set<std::string> expected;
    for (const auto& r : th::artgen::catalog()) expected.insert(r.path + th::artgen::extension(r.kind));
    std::set<std::string> found;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (e.is_regular_file()) found.insert(fs::relative(e.path(), dir).generic_string());
    EXPECT_EQ(found, expected);  // also: no leftover .tmp files
    // The set holds a repeated path once, so this also requires the number of files written to
    // equal the number of distinct paths.
    EXPECT_EQ(first.written, static_cast<int>(expected.size()));

    // The catalog agreeing with the disk does not show that the catalog is complete. This list,
    // kept apart from it, catches a resource dropped from the catalog.
    std::vector<std::string> required = kSounds;
    required.push_back("Music/Calm");
    for (const auto* set : {&kWhiteIcons, &kTintShapes, &kColourSprites, &kDecals, &kWallDecals})
        required.insert(required.end(), set->begin(), set->end());
    for (const auto& set : {numbered("Senders/", 10), numbered("Promos/", 32, "Ad")})
        required.insert(required.end(), set.begin(), set.end());
    for (const auto& [path, normal] : kTileable) required.push_back(path);
    for (const char* p : {"Textures/Wall Normal", "Textures/Cracked Wall Normal",
                          "Textures/Floor Wood Normal", "Textures/Floor Tile Normal", "Textures/Door"})
        required.push_back(p);
    for (const auto& path : required) {
        // Sounds and music are stored as .wav, everything else on the list as .png.
        bool sound = path.rfind("Sounds/", 0) == 0 || path.rfind("Music/", 0) == 0;
        EXPECT_TRUE(found.count(path + (sound ? ".wav" : ".png"))) << path;
    }

    // Byte for byte the same again, with another number of threads: nothing is rewritten.
    th::artgen::GenerateResult again = generateAll(dir, 3);
    EXPECT_TRUE(again.errors.empty());
    EXPECT_EQ(again.written, 0);
    // Unchanged files are counted apart from written ones, so a file skipped for some other reason
    // would show up here.
    EXPECT_EQ(again.unchanged, first.written);
    fs::remove_all(dir);
}

// Format 1 is plain PCM, which readWav's 16-bit decoding depends on.
TEST_F(Artgen, SoundsAre16BitCdRateAndAudibleWithoutClipping) {
    for (const auto& path : allWithPrefix("Sounds/")) {
        SCOPED_TRACE(path);
        Wave w = readWav(wav(path));
        ASSERT_FALSE(w.samples.empty());
        EXPECT_EQ(w.format, 1);
        EXPECT_EQ(w.bits, 16);
        EXPECT_EQ(w.rate, 44100);
        EXPECT_TRUE(w.channels == 1 || w.channels == 2);
        EXPECT_GT(w.seconds(), 0.05);
        // Footsteps have to be shorter than the other sounds, under half a second.
        EXPECT_LT(w.seconds(), path.find("Footstep") != std::string::npos ? 0.5 : 3.0);
        float peak = peakOf(w.samples);
        EXPECT_GT(peak, 0.2f);
        EXPECT_LT(peak, 0.97f);
        // The peak alone could come from a single spike; the RMS over the whole sound shows that
        // there is some body to it.
        EXPECT_GT(rmsOf(w.samples, 0, w.samples.size()), 0.01f);
        // One-shots start and stop quietly, so they never click.
        EXPECT_LT(std::fabs(w.samples.front()), 0.02f);
        EXPECT_LT(std::fabs(w.samples.back()), 0.02f);
    }
}

// Compares each pair of footsteps by normalised correlation: 1 for the same waveform, even at
// another volume, and near 0 for unrelated ones. The sounds are lined up at their starts and
// compared over the shorter length.
TEST_F(Artgen, FootstepsAreFourDifferentSounds) {
    std::vector<Wave> steps;
    for (int i = 0; i < 4; ++i) steps.push_back(readWav(wav("Sounds/Footstep " + std::to_string(i))));
    for (int a = 0; a < 4; ++a)
        for (int b = a + 1; b < 4; ++b) {
            size_t n = std::min(steps[a].samples.size(), steps[b].samples.size());
            double ab = 0, aa = 0, bb = 0;
            for (size_t i = 0; i < n; ++i) {
                ab += steps[a].samples[i] * steps[b].samples[i];
                aa += steps[a].samples[i] * steps[a].samples[i];
                bb += steps[b].samples[i] * steps[b].samples[i];
            }
            // With silent or missing sounds this is 0 / 0, a NaN, and the comparison fails as it
            // should.
            EXPECT_LT(ab / std::sqrt(aa * bb), 0.9) << "footsteps " << a << " and " << b;
        }
}

TEST_F(Artgen, MusicIsAStereoLoopWithoutASeam) {
    Wave w = readWav(wav("Music/Calm"));
    // The indexing below, i * 2 + c, holds for two interleaved channels only, so the test stops
    // here otherwise.
    ASSERT_EQ(w.channels, 2);
    EXPECT_GE(w.seconds(), 16.0);
    EXPECT_LE(w.seconds(), 30.0);
    float peak = peakOf(w.samples);
    EXPECT_GT(peak, 0.3f);
    EXPECT_LT(peak, 0.97f);
    size_t n = w.frames();
    for (int c = 0; c < 2; ++c) {
        SCOPED_TRACE(c);
        std::vector<float> steps;
        double mean = 0;
        for (size_t i = 0; i + 1 < n; ++i) {
            // Collects the size of the step between neighbouring frames of one channel, as the
            // yardstick for the step across the loop point.
            steps.push_back(std::fabs(w.samples[(i + 1) * 2 + c] - w.samples[i * 2 + c]));
            mean += w.samples[i * 2 + c];
        }
        // The average must sit near zero, which rules out a constant offset in the waveform.
        EXPECT_LT(std::fabs(mean / n), 0.01);
        // Puts the 99th percentile in its place without sorting the rest. Using it instead of the
        // maximum means that a few unusually large steps cannot raise the limit for the seam.
        std::nth_element(steps.begin(), steps.begin() + steps.size() * 99 / 100, steps.end());
        float typical = steps[steps.size() * 99 / 100];
        // Jumping from the last sample back to the first is no bigger a step than the music makes anyway.
        float seam = std::fabs(w.samples[c] - w.samples[(n - 1) * 2 + c]);
        EXPECT_LE(seam, typical);
    }
    // It keeps playing right up to the seam instead of fading out and in.
    size_t half = static_cast<size_t>(w.rate) / 2 * 2;
    EXPECT_GT(rmsOf(w.samples, 0, half), 0.03f);
    EXPECT_GT(rmsOf(w.samples, w.samples.size() - half, w.samples.size()), 0.03f);
}

TEST_F(Artgen, PicturesHaveTheirSizes) {
    struct Case {
        std::vector<std::string> paths;
        int w, h;
    };
    const std::vector<Case> cases = {
        {numbered("Senders/", 10), 128, 128},
        {numbered("Promos/", 32, "Ad"), 256, 256},
        {kWhiteIcons, 128, 128},
        {{"Sprites/Hand", "Sprites/Mop", "Sprites/Trowel", "Sprites/Bucket", "Sprites/Coin", "Sprites/Star",
          "Sprites/Star Empty"},
         128,
         128},
        {numbered("Sprites/Gesture ", 4), 256, 256},
    };
    for (const auto& c : cases)
        for (const auto& path : c.paths) {
            SCOPED_TRACE(path);
            // The channel count checked below is the one stored in the file, so 4 means the PNG
            // really has alpha.
            Picture p = readPng(png(path));
            EXPECT_EQ(p.w, c.w);
            EXPECT_EQ(p.h, c.h);
            EXPECT_EQ(p.channels, 4);
        }
    for (const auto& path : kColourSprites) EXPECT_EQ(readPng(png(path)).channels, 4) << path;
    Picture logo = readPng(png("Sprites/Logo"));
    EXPECT_GT(logo.w, 2 * logo.h) << "a wide title";
}

// Squareness is checked for each texture, so comparing widths is enough to match a normal map to
// its colour picture.
TEST_F(Artgen, TexturesAreSquarePowersOfTwoWithMatchingNormalMaps) {
    for (const auto& path : allWithPrefix("Textures/")) {
        SCOPED_TRACE(path);
        Picture p = readPng(png(path));
        EXPECT_EQ(p.w, p.h);
        EXPECT_TRUE(p.w == 256 || p.w == 512);
        const std::string suffix = " Normal";
        // The length test comes first because the subtraction is unsigned and would wrap round for
        // a shorter path.
        if (path.size() > suffix.size() &&
            path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0) {
            // Dropping the 7 characters of the suffix turns "Textures/Wall Normal" into
            // "Textures/Wall".
            Picture colour = readPng(png(path.substr(0, path.size() - suffix.size())));
            EXPECT_EQ(colour.w, p.w);
        }
    }
    // The loop above starts from maps that exist in the catalog; this one starts from the
    // materials that must have one.
    for (const auto& [path, normal] : kTileable)
        if (normal) {
            EXPECT_TRUE(fs::exists(png(path + " Normal"))) << path;
        }
    EXPECT_TRUE(fs::exists(png("Textures/Door Normal")));
}

TEST_F(Artgen, NormalMapsHoldUnitNormalsFacingOut) {
    for (const auto& path : allWithPrefix("Textures/")) {
        if (path.find(" Normal") == std::string::npos) continue;
        SCOPED_TRACE(path);
        Picture p = readPng(png(path));
        ASSERT_GT(p.w, 0);
        double tilt = 0;
        int bad = 0;
        for (int y = 0; y < p.h; ++y)
            for (int x = 0; x < p.w; ++x) {
                const uint8_t* px = p.at(x, y);
                // Maps a byte from 0..255 to -1..1. The usual flat normal (128, 128, 255) becomes
                // about (0.004, 0.004, 1).
                float nx = px[0] / 127.5f - 1, ny = px[1] / 127.5f - 1, nz = px[2] / 127.5f - 1;
                float len = std::sqrt(nx * nx + ny * ny + nz * nz);
                // The tolerance on the length leaves room for rounding to 8 bits. nz must stay
                // above 0.2, so no normal lies nearly flat in the surface or points into it.
                if (len < 0.95f || len > 1.05f || nz <= 0.2f) ++bad;
                tilt += std::fabs(nx) + std::fabs(ny);
            }
        EXPECT_EQ(bad, 0);
        // A completely flat map of 128s averages 2 * 0.0039 = 0.0078 and fails, so the limit asks
        // for real relief.
        EXPECT_GT(tilt / (p.w * p.h), 0.01) << "the relief shows";
    }
    // Orientation: +X right, +Y up the picture. The floor tiles rise from the grout, so on a tile's top
    // edge the normal leans up, on its left edge it leans left.
    Picture tiles = readPng(png("Textures/Floor Tile Normal"));
    // The pixel positions below are fixed and fit a 512-pixel picture only.
    ASSERT_EQ(tiles.w, 512);
    // Rows count downwards while green counts upwards, so the tile's top edge at row 5 must be
    // above the middle value and its bottom edge at row 122 below it. 140 decodes to about 0.10
    // and 116 to about -0.09, which leaves a gap around flat.
    EXPECT_GT(tiles.at(64, 5)[1], 140);
    EXPECT_LT(tiles.at(64, 122)[1], 116);
    EXPECT_LT(tiles.at(5, 64)[0], 116);
    EXPECT_GT(tiles.at(122, 64)[0], 140);
}

// Mean colour step across the wrap (last column to first, or last row to first) divided by the largest
// mean step between neighbouring columns (rows) inside the picture: at most about 1 when it tiles.
double seamRatio(const Picture& p, bool columns) {
    // Mean difference between two columns or rows per pixel, summed over red, green and blue.
    // Alpha is left out.
    auto step = [&](int a, int b) {
        double s = 0;
        int n = columns ? p.h : p.w;
        for (int i = 0; i < n; ++i) {
            const uint8_t* pa = columns ? p.at(a, i) : p.at(i, a);
            const uint8_t* pb = columns ? p.at(b, i) : p.at(i, b);
            for (int c = 0; c < 3; ++c) s += std::abs(pa[c] - pb[c]);
        }
        return s / n;
    };
    int size = columns ? p.w : p.h;
    double inside = 0;
    // Taking the largest step, not the average, keeps pictures with hard lines of their own from
    // failing when such a line falls on the border.
    for (int i = 0; i + 1 < size; ++i) inside = std::max(inside, step(i, i + 1));
    // The 0.5 avoids dividing by zero on a flat picture and damps tiny differences. A wrap step of
    // 6 against a largest inner step of 5.5 gives 6 / 6 = 1.
    return step(size - 1, 0) / (inside + 0.5);
}

TEST_F(Artgen, TileableTexturesWrapWithoutASeam) {
    for (const auto& [base, normal] : kTileable)
        for (const std::string& path :
             normal ? std::vector<std::string>{base, base + " Normal"} : std::vector{base}) {
            SCOPED_TRACE(path);
            Picture p = readPng(png(path));
            ASSERT_GT(p.w, 2);
            EXPECT_LE(seamRatio(p, true), 1.05) << "left/right";
            EXPECT_LE(seamRatio(p, false), 1.05) << "top/bottom";
        }
    // The measure does see a seam: the menu backdrop is a gradient that does not tile.
    Picture backdrop = readPng(png("Sprites/Menu Background"));
    EXPECT_GT(seamRatio(backdrop, true), 3.0);
}

// Two separate demands: cut-out pictures need clear corners and a solid centre, decals need a
// clear band along the whole border. Wall decals take part in the second only, because the repair
// is limited to alpha 64 and could not pass the centre check.
TEST_F(Artgen, CutOutPicturesAreTransparentAroundAndSolidInside) {
    std::vector<std::string> paths = kDecals;
    for (const auto& set : {numbered("Senders/", 10), numbered("Promos/", 32, "Ad")})
        paths.insert(paths.end(), set.begin(), set.end());
    for (const char* s :
         {"Sprites/Coin", "Sprites/Circle", "Sprites/Panel", "Sprites/Button", "Sprites/Badge"})
        paths.push_back(s);
    for (const auto& path : paths) {
        SCOPED_TRACE(path);
        Picture p = readPng(png(path));
        ASSERT_GT(p.w, 0);
        for (auto [x, y] :
             {std::pair{0, 0}, std::pair{p.w - 1, 0}, std::pair{0, p.h - 1}, std::pair{p.w - 1, p.h - 1}})
            EXPECT_EQ(p.at(x, y)[3], 0) << x << "," << y;
        EXPECT_GT(p.at(p.w / 2, p.h / 2)[3], 128);
    }
    // Decals fade out well before their border, so no square edge shows on the surface under them.
    std::vector<std::string> decals = kDecals;
    decals.insert(decals.end(), kWallDecals.begin(), kWallDecals.end());
    for (const auto& path : decals) {
        SCOPED_TRACE(path);
        Picture p = readPng(png(path));
        ASSERT_GT(p.w, 0);
        // 16 pixels for a 512-pixel decal, 8 for a 256-pixel one.
        const int band = p.w / 32;
        int maxAlpha = 0, inner = 0;
        for (int y = 0; y < p.h; ++y)
            for (int x = 0; x < p.w; ++x) {
                int a = p.at(x, y)[3];
                // The smallest of the four distances to an edge; 0 is the outermost row or column.
                bool nearBorder = std::min({x, y, p.w - 1 - x, p.h - 1 - y}) < band;
                if (nearBorder)
                    maxAlpha = std::max(maxAlpha, a);
                else
                    inner = std::max(inner, a);
            }
        EXPECT_EQ(maxAlpha, 0);
        // Without this an entirely empty decal would pass the border check.
        EXPECT_GT(inner, 30);
    }
    // The repair is barely there: the wall under it shows through everywhere.
    Picture repaired = readPng(png("Textures/Repaired Wall"));
    int strongest = 0;
    for (int y = 0; y < repaired.h; ++y)
        for (int x = 0; x < repaired.w; ++x) strongest = std::max(strongest, int{repaired.at(x, y)[3]});
    // 64 of 255 is about a quarter opaque.
    EXPECT_LE(strongest, 64);
}

TEST_F(Artgen, TintableSpritesAreGreyOnTransparent) {
    std::vector<std::string> paths = kWhiteIcons;
    paths.insert(paths.end(), kTintShapes.begin(), kTintShapes.end());
    for (const auto& path : paths) {
        SCOPED_TRACE(path);
        Picture p = readPng(png(path));
        int transparent = 0, solid = 0, coloured = 0, dark = 0;
        bool icon = std::find(kWhiteIcons.begin(), kWhiteIcons.end(), path) != kWhiteIcons.end();
        for (int y = 0; y < p.h; ++y)
            for (int x = 0; x < p.w; ++x) {
                const uint8_t* px = p.at(x, y);
                if (px[3] == 0) ++transparent;
                if (px[3] > 128) ++solid;
                // Fully transparent pixels may hold any colour, since it does not show; they are
                // skipped here and in the next check.
                if (px[3] > 0 && (px[0] != px[1] || px[1] != px[2])) ++coloured;
                // Red alone is enough, because coloured must be 0 and so red, green and blue are
                // equal.
                if (icon && px[3] > 0 && px[0] < 250) ++dark;
            }
        EXPECT_GT(transparent, 0);
        EXPECT_GT(solid, 0);
        EXPECT_EQ(coloured, 0) << "tinting needs grey";
        EXPECT_EQ(dark, 0) << "icons are pure white";
    }
}

TEST_F(Artgen, EveryResourceIsListedInTheDocs) {
    std::vector<uint8_t> bytes = readFile(fs::path(TH_SOURCE_DIR) / "docs/resources.md");
    std::string doc(bytes.begin(), bytes.end());
    ASSERT_FALSE(doc.empty());
    // The backquotes are part of the search, so `Sprites/Star` is not satisfied by an entry for
    // `Sprites/Star Empty`.
    for (const auto& r : th::artgen::catalog())
        EXPECT_NE(doc.find("`" + r.path + "`"), std::string::npos) << r.path;
}

TEST_F(Artgen, ContactSheetShowsEveryPictureOrSaysWhyNot) {
    fs::path dir = freshDir("sheet");
    fs::create_directories(dir);
    fs::path sheet = dir / "sheet.png";
    // The function returns an error text, and an empty string means success.
    ASSERT_EQ(th::artgen::writeContactSheet(sheet, generatedFolder("Senders/"), "Senders/"), "");
    Picture p = readPng(sheet);
    EXPECT_GT(p.w * p.h, 10 * 160 * 160);  // room for ten pictures
    EXPECT_EQ(p.channels, 3);

    struct Bad {
        fs::path folder;
        std::string only, expect;
    };
    fs::create_directories(dir / "empty");
    // A missing folder, an empty one, and one whose pictures are all excluded by the filter.
    for (const Bad& b : std::vector<Bad>{{dir / "missing", "", "no such folder"},
                                         {dir / "empty", "", "no PNG files"},
                                         {generatedFolder("Senders/"), "Promos/", "no PNG files"}}) {
        fs::path target = dir / "bad.png";
        std::string error = th::artgen::writeContactSheet(target, b.folder, b.only);
        EXPECT_NE(error.find(b.expect), std::string::npos) << error;
        // A failed call must not leave a partial or empty sheet behind.
        EXPECT_FALSE(fs::exists(target));
    }
    fs::remove_all(dir);
}

TEST(ArtgenFailure, UnwritableFolderOrNothingToMakeFailsTheRun) {
    fs::path blocker = freshDir("blocker");
    // An ordinary file now sits where a parent folder is needed, so "out" cannot be created below
    // it. The temporary stream closes at the end of this statement, before the generator runs.
    std::ofstream(blocker) << "a file where the folder should be";
    th::artgen::GenerateResult r = generateAll(blocker / "out", 2, "Sounds/Foot");
    EXPECT_EQ(r.written, 0);
    // The filter is a path prefix that matches the four footsteps, and every one of them reports
    // its own error.
    EXPECT_EQ(r.errors.size(), 4u);

    th::artgen::Options o;
    o.outDir = (blocker / "out").string();
    o.only = "Sounds/Foot";
    EXPECT_EQ(th::artgen::run(o), 1);
    o.outDir = freshDir("nothing").string();
    o.only = "Nothing/";
    EXPECT_EQ(th::artgen::run(o), 1);
    // A filter that matches nothing must fail before the output folder is made.
    EXPECT_FALSE(fs::exists(o.outDir));
    fs::remove(blocker);
}

TEST(ArtgenArgs, ParsesModesAndRejectsBadInput) {
    using Mode = th::artgen::Options::Mode;
    // For rejected input the mode is not compared; errorPart is a piece of text that the message
    // must contain.
    struct Case {
        std::vector<std::string> args;
        bool ok;
        Mode mode;
        std::string errorPart;
    };
    const std::vector<Case> cases = {
        {{"out"}, true, Mode::Generate, ""},
        {{"--jobs", "4", "--only", "Sprites/", "out"}, true, Mode::Generate, ""},
        {{"--contact-sheet", "a.png", "res"}, true, Mode::ContactSheet, ""},
        {{"--list"}, true, Mode::List, ""},
        {{}, false, Mode::Generate, "output folder"},
        {{"a", "b"}, false, Mode::Generate, "output folder"},
        {{"--jobs", "0", "out"}, false, Mode::Generate, "positive"},
        {{"--jobs", "2x", "out"}, false, Mode::Generate, "positive"},
        {{"out", "--jobs"}, false, Mode::Generate, "needs a number"},
        {{"--contact-sheet", "a.png"}, false, Mode::ContactSheet, "resources folder"},
        {{"--list", "extra"}, false, Mode::List, "unexpected"},
        {{"--colour", "out"}, false, Mode::Generate, "unknown option"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        th::artgen::ParsedArgs r = th::artgen::parseArgs(c.args);
        // Stops the test on a mismatch, because the next lines read r.options and would otherwise
        // dereference an empty optional.
        ASSERT_EQ(r.options.has_value(), c.ok) << r.error;
        if (c.ok)
            EXPECT_EQ(r.options->mode, c.mode);
        else
            EXPECT_NE(r.error.find(c.errorPart), std::string::npos) << r.error;
    }
    // Options may also follow the positional argument.
    th::artgen::ParsedArgs sheet =
        th::artgen::parseArgs({"--contact-sheet", "a.png", "res", "--only", "Promos/"});
    ASSERT_TRUE(sheet.options);
    EXPECT_EQ(sheet.options->sheetFile, "a.png");
    EXPECT_EQ(sheet.options->resourcesDir, "res");
    EXPECT_EQ(sheet.options->only, "Promos/");
}

}  // namespace
