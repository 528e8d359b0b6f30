#include "platform/widgets/font.h"

#include <stb_truetype.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>

#include "platform/core/log.h"

namespace th {

namespace {

constexpr const char* kFallbackFace = "DejaVuSans";

// A run of code points from first to first + count - 1: {32, 95} covers 32 to 126. Runs in the
// table must stay ascending and disjoint, because bakeQuietly() appends glyphs from 256 up to
// `more` in table order and glyph() searches that list by bisection.
struct Range {
    int first;
    int count;
};
// Printable ASCII and Latin-1, then dashes, quotes, bullet and ellipsis, and the euro sign.
constexpr Range kRanges[] = {{32, 95}, {160, 96}, {0x2010, 0x18}, {0x20AC, 1}};
constexpr int kRangeCount = sizeof kRanges / sizeof kRanges[0];

// Opens at the end so that tellg() gives the size. A missing or empty file and a short read all
// return an empty vector, which the caller takes as failure.
std::vector<unsigned char> readFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary | std::ios::ate);
    if (!in) return {};
    std::streamoff size = in.tellg();
    if (size <= 0) return {};
    std::vector<unsigned char> data(static_cast<std::size_t>(size));
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(data.data()), size)) return {};
    return data;
}

}  // namespace

// Code points outside the baked runs, and those the face has no glyph for, come back as '?', so
// callers need no check of their own.
const Glyph& BakedFont::glyph(char32_t c) const {
    if (c < glyphs.size()) return glyphs[c].present ? glyphs[c] : glyphs['?'];
    auto it =
        std::lower_bound(more.begin(), more.end(), c, [](const auto& g, char32_t k) { return g.first < k; });
    return it != more.end() && it->first == c && it->second.present ? it->second : glyphs['?'];
}

namespace {

// bakeFont without the log, for a worker thread: a failure is described in `error`.
std::unique_ptr<BakedFont> bakeQuietly(const std::filesystem::path& file, float pixelSize, int oversample,
                                       std::string& error) {
    // stb_truetype keeps pointers into this buffer instead of copying it, so it has to outlive
    // every use of info.
    std::vector<unsigned char> data = readFile(file);
    stbtt_fontinfo info;
    if (data.empty() || stbtt_GetNumberOfFonts(data.data()) < 1 ||
        !stbtt_InitFont(&info, data.data(), stbtt_GetFontOffsetForIndex(data.data(), 0))) {
        error = "font " + file.string() + " cannot be read";
        return nullptr;
    }
    auto font = std::make_unique<BakedFont>();
    font->face = file.stem().string();
    font->pixelSize = pixelSize;
    // pixelSize is the em size here. STBTT_POINT_SIZE below selects the same mapping for packing;
    // without it the glyphs would be scaled by ascent to descent and no longer match these
    // metrics.
    float scale = stbtt_ScaleForMappingEmToPixels(&info, pixelSize);
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&info, &ascent, &descent, &gap);
    font->ascent = ascent * scale;
    font->descent = descent * scale;
    font->lineGap = gap * scale;

    // Start at the first atlas size that can hold the glyph boxes, so packing rarely runs twice.
    double area = 0;
    for (const Range& r : kRanges)
        for (int cp = r.first; cp < r.first + r.count; ++cp) {
            int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
            // Estimates the texels of one box with its filter margin and padding: 10 by 12 pixels
            // at oversample 2 counts as 23 * 27 = 621. Glyphs without an outline, such as the
            // space, add nothing.
            if (stbtt_GetCodepointBox(&info, cp, &x0, &y0, &x1, &y1))
                area += ((x1 - x0) * scale * oversample + oversample + 1) *
                        ((y1 - y0) * scale * oversample + oversample + 1);
        }
    constexpr int kSizes[][2] = {{256, 256},   {512, 256},   {512, 512},  {1024, 512},
                                 {1024, 1024}, {2048, 1024}, {2048, 2048}};
    std::vector<stbtt_packedchar> packed[kRangeCount];
    std::vector<unsigned char> pixels;
    int width = 0, height = 0;
    bool fitted = false;
    for (const auto& size : kSizes) {
        // The 10% allows for packing waste: an area of 100000 needs 110000, so 256x256 (65536) is
        // skipped and 512x256 (131072) is tried. The 2048-wide sizes are tried whatever the
        // estimate says.
        if (double(size[0]) * size[1] < area * 1.1 && size[0] < 2048) continue;
        width = size[0];
        height = size[1];
        // Cleared on each attempt, since one that did not fit may have drawn some glyphs already.
        pixels.assign(std::size_t(width) * height, 0);
        stbtt_pack_context pc;
        if (!stbtt_PackBegin(&pc, pixels.data(), width, height, 0, 1, nullptr)) break;
        stbtt_PackSetOversampling(&pc, unsigned(oversample), unsigned(oversample));
        stbtt_pack_range ranges[kRangeCount];
        for (int r = 0; r < kRangeCount; ++r) {
            packed[r].assign(std::size_t(kRanges[r].count), stbtt_packedchar{});
            ranges[r] = {};
            ranges[r].font_size = STBTT_POINT_SIZE(pixelSize);
            ranges[r].first_unicode_codepoint_in_range = kRanges[r].first;
            ranges[r].num_chars = kRanges[r].count;
            ranges[r].chardata_for_range = packed[r].data();
        }
        fitted = stbtt_PackFontRanges(&pc, data.data(), 0, ranges, kRangeCount) != 0;
        stbtt_PackEnd(&pc);
        if (fitted) break;
    }
    if (!fitted) {
        error =
            "font " + file.string() + " does not fit an atlas at " + std::to_string(int(pixelSize)) + " px";
        return nullptr;
    }

    for (int r = 0; r < kRangeCount; ++r) {
        for (int i = 0; i < kRanges[r].count; ++i) {
            int cp = kRanges[r].first + i;
            const stbtt_packedchar& p = packed[r][std::size_t(i)];
            if (cp >= 256) font->more.emplace_back(char32_t(cp), Glyph{});
            // Looked up after emplace_back(), which may move the elements of `more`.
            Glyph& g = cp < 256 ? font->glyphs[std::size_t(cp)] : font->more.back().second;
            // Glyph index 0 means the face lacks the character. The space counts as present
            // regardless, or it would be drawn as '?'.
            g.present = stbtt_FindGlyphIndex(&info, cp) != 0 || cp == ' ';
            g.advance = p.xadvance;
            // stb offsets grow downwards from the baseline, ours upwards: yoff -18 and yoff2 4
            // become max.y 18 and min.y -4. The texture coordinates are not flipped, so uvMin.y
            // belongs to max.y.
            g.min = {p.xoff, -p.yoff2};
            g.max = {p.xoff2, -p.yoff};
            g.uvMin = {float(p.x0) / width, float(p.y0) / height};
            g.uvMax = {float(p.x1) / width, float(p.y1) / height};
        }
    }
    font->glyphs['?'].present = true;  // the stand-in for missing glyphs is always drawn

    auto atlas = std::make_shared<Image>();
    atlas->width = width;
    atlas->height = height;
    atlas->channels = 1;
    atlas->rgba = std::move(pixels);
    font->atlas = std::move(atlas);
    return font;
}

// Oversampling by 2 takes about four times the atlas area, so it stops above 48 pixels.
int oversampleFor(float size) { return size <= 48 ? 2 : 1; }

}  // namespace

std::unique_ptr<BakedFont> bakeFont(const std::filesystem::path& file, float pixelSize, int oversample) {
    std::string error;
    auto font = bakeQuietly(file, pixelSize, oversample, error);
    if (!font) Log::error(error);
    return font;
}

// Fonts still being baked are waited for, then dropped without logging their errors.
FontLibrary::~FontLibrary() {
    for (auto& [key, p] : pending_) p.font.wait();
}

// Forgets resolved faces, including those that were not found, so the next request searches the
// new directories. Baked fonts stay, as they are keyed by file path.
void FontLibrary::setSearchDirs(std::vector<std::filesystem::path> dirs) {
    dirs_ = std::move(dirs);
    faceFiles_.clear();
}

void FontLibrary::setBakeSizes(std::vector<float> sizes) {
    // Written as !(s > 0) so that NaN goes too; it would break the sort. If nothing valid is left
    // the old sizes stay, because bakeSize() needs a non-empty, ascending list.
    sizes.erase(std::remove_if(sizes.begin(), sizes.end(), [](float s) { return !(s > 0); }), sizes.end());
    if (sizes.empty()) return;
    std::sort(sizes.begin(), sizes.end());
    bakeSizes_ = std::move(sizes);
}

std::filesystem::path FontLibrary::findFace(std::string_view face, bool bold) const {
    std::string name(face);
    std::vector<std::string> candidates;
    if (bold) {
        candidates.push_back(name + "-Bold.ttf");
        // A face already named "X-Bold" finds X-Bold.ttf here, after X-Bold-Bold.ttf.
        if (name.size() > 5 && name.ends_with("-Bold")) candidates.push_back(name + ".ttf");
    } else {
        candidates.push_back(name + ".ttf");
        candidates.push_back(name + "-Regular.ttf");
    }
    // Directories are the outer loop, so any candidate in an earlier directory beats a better name
    // in a later one.
    for (const auto& dir : dirs_)
        for (const auto& c : candidates) {
            std::error_code ec;
            std::filesystem::path p = dir / c;
            if (std::filesystem::is_regular_file(p, ec)) return p;
        }
    return {};
}

const BakedFont* FontLibrary::get(std::string_view face, bool bold, float fontSize) {
    const std::string& file = faceFile(face, bold);
    if (file.empty()) return nullptr;
    return bake(file, bakeSize(fontSize));
}

void FontLibrary::prefetch(std::string_view face, bool bold, float fontSize) {
#ifndef __EMSCRIPTEN__  // the browser build has no threads: get() bakes it when it is wanted
    const std::string& file = faceFile(face, bold);
    if (file.empty()) return;
    land();
    Key key{file, bakeSize(fontSize)};
    if (!baked_.count(key) && !pending_.count(key)) startBake(key);
#else
    (void)face, (void)bold, (void)fontSize;
#endif
}

void FontLibrary::startBake(const Key& key) {
    auto error = std::make_shared<std::string>();
    // launch::async is required: a deferred task never reports ready, so land() would never
    // collect it. The key is captured by value, and the error string is shared with the pending
    // entry, which reads it only after the future is done.
    pending_.emplace(key, Pending{std::async(std::launch::async,
                                             [file = key.first, size = key.second, error] {
                                                 return bakeQuietly(file, size, oversampleFor(size), *error);
                                             }),
                                  error});
}

// Picks the smallest bake size that covers the scaled size, else the largest. With sizes 16, 32
// and 64, font size 20 at scale 1.5 wants 30 and gets 32, while 100 gets 64.
float FontLibrary::bakeSize(float fontSize) const {
    float want = fontSize * pixelScale_;
    for (float s : bakeSizes_)
        if (s >= want) return s;
    return bakeSizes_.back();
}

const std::string& FontLibrary::faceFile(std::string_view face, bool bold) {
    auto key = std::make_pair(std::string(face), bold);
    auto it = faceFiles_.find(key);
    if (it == faceFiles_.end()) {
        std::filesystem::path file = findFace(face, bold);
        if (file.empty() && bold) file = findFace(face, false);  // a face without a bold cut
        if (file.empty() && face != kFallbackFace) {
            Log::warn("font \"" + std::string(face) + "\" not found; using " + kFallbackFace);
            file = findFace(kFallbackFace, bold);
            if (file.empty()) file = findFace(kFallbackFace, false);
        }
        if (file.empty())
            Log::error(std::string("no font file for \"") + std::string(face) + "\"; text is not drawn");
        // An empty result is stored as well, so a missing face is searched for and logged once,
        // until setSearchDirs().
        it = faceFiles_.emplace(key, file.string()).first;
    }
    return it->second;
}

std::uint64_t FontLibrary::generation() {
    land();
    return generation_;
}

void FontLibrary::land() {
    for (auto it = pending_.begin(); it != pending_.end();) {
        // A zero wait only polls, so bakes still running do not hold up the caller.
        if (it->second.font.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
            ++it;
            continue;
        }
        auto font = it->second.font.get();
        if (!font) Log::error(*it->second.error);
        // A failed bake is stored as null and raises the generation too; the entry keeps it from
        // being tried again.
        baked_[it->first] = std::move(font);
        ++generation_;
        it = pending_.erase(it);
    }
}

const BakedFont* FontLibrary::bake(const std::string& file, float size) {
    land();
    Key key{file, size};
    if (auto it = baked_.find(key); it != baked_.end()) return it->second.get();
#ifndef __EMSCRIPTEN__  // the browser build has no threads
    const BakedFont* standIn = nullptr;
    // Finds the nearest size baked from the same file: for 40, with 32 and 64 at hand, 32 wins by
    // 8 to 24.
    for (const auto& [k, font] : baked_)
        if (k.first == file && font &&
            (!standIn || std::abs(k.second - size) < std::abs(standIn->pixelSize - size)))
            standIn = font.get();
    if (standIn && background_) {
        if (!pending_.count(key)) startBake(key);
        return standIn;
    }
    if (auto it = pending_.find(key); it != pending_.end()) {  // wanted now: wait for it
        it->second.font.wait();
        land();
        return baked_[key].get();
    }
#endif
    // Bakes on the calling thread. The generation stays as it is, since the caller gets the right
    // font at once.
    return baked_.emplace(key, bakeFont(file, size, oversampleFor(size))).first->second.get();
}

}  // namespace th
