#pragma once
// Fonts: TrueType faces baked by stb_truetype into glyph atlases (ASCII, Latin-1, typographic dashes,
// quotes and the euro sign), each at a few sizes. A baked font is plain data, so text layout runs and is
// tested without a GPU.
#include <array>
#include <filesystem>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/math.h"
#include "platform/render/image.h"

namespace th {

struct Glyph {
    bool present = false;
    float advance = 0;  // pen advance, pixels at the baked size
    Vec2 min{0.0f};     // quad relative to the pen on the baseline, y up
    Vec2 max{0.0f};
    Vec2 uvMin{0.0f};  // atlas, (0, 0) top left
    Vec2 uvMax{0.0f};
};

struct BakedFont {
    std::string face;
    float pixelSize = 0;  // em size the glyphs were baked at
    float ascent = 0;     // pixels at pixelSize, above the baseline
    float descent = 0;    // pixels at pixelSize, below the baseline (negative)
    float lineGap = 0;
    std::array<Glyph, 256> glyphs{};               // by Latin-1 code point
    std::vector<std::pair<char32_t, Glyph>> more;  // beyond Latin-1, sorted by code point
    std::shared_ptr<const Image> atlas;            // coverage, one channel; draw as an alpha mask

    // The glyph of a code point; '?' for one the font or the atlas lacks.
    const Glyph& glyph(char32_t c) const;
};

// Bakes a face file; null (with a log line) when the file cannot be read or is not a font.
std::unique_ptr<BakedFont> bakeFont(const std::filesystem::path& file, float pixelSize, int oversample);

// Faces by name: "DejaVuSans", "DejaVuSans-Bold", "Comfortaa" and any "<name>.ttf" or
// "<name>-Regular.ttf" in the search folders. Bold asks for "<name>-Bold" first. A missing face falls back
// to "DejaVuSans" with one log line; if that is missing too, text is not drawn.
// Each world has its own, as world.ensureService<FontLibrary>() (its UI scale is the world's screen);
// baked fonts are read-only and live as long as their library.
class FontLibrary {
public:
    // The face baked at the smallest bake size that is at least fontSize x pixelScale (else the largest).
    // With background bakes on, a size not baked yet of a face baked at another size is baked on a
    // worker thread and the nearest baked size stands in until it lands (generation() then moves on).
    const BakedFont* get(std::string_view face, bool bold, float fontSize);
    void setBakeInBackground(bool on) { background_ = on; }
    // Starts baking on a worker what get() with these arguments will want (texts shown from a scene's
    // start: see Text), so that it is ready or nearly so when asked for.
    void prefetch(std::string_view face, bool bold, float fontSize);
    // Counts the background bakes that landed: a text laid out with a stand-in asks again when it moves.
    std::uint64_t generation();

    void setSearchDirs(std::vector<std::filesystem::path> dirs);
    const std::vector<std::filesystem::path>& searchDirs() const { return dirs_; }
    // The window pixels per reference pixel, so text is baked large enough for the screen it is on.
    void setPixelScale(float s) { pixelScale_ = s > 0 ? s : 1.0f; }
    float pixelScale() const { return pixelScale_; }
    void setBakeSizes(std::vector<float> sizes);
    const std::vector<float>& bakeSizes() const { return bakeSizes_; }

    // The face file that name (and bold) selects; empty when there is none.
    std::filesystem::path findFace(std::string_view face, bool bold) const;

    FontLibrary() = default;
    FontLibrary(const FontLibrary&) = delete;
    FontLibrary& operator=(const FontLibrary&) = delete;
    ~FontLibrary();  // waits for bakes still running

private:
    using Key = std::pair<std::string, float>;  // file, size
    const BakedFont* bake(const std::string& file, float size);
    const std::string& faceFile(std::string_view face, bool bold);  // empty: none (logged once)
    float bakeSize(float fontSize) const;
    void startBake(const Key& key);
    void land();  // takes in the background bakes that are done

    std::vector<std::filesystem::path> dirs_{"/usr/share/fonts/truetype/dejavu",
                                             "/usr/share/fonts/truetype/comfortaa"};
    std::vector<float> bakeSizes_{24, 48, 96};
    float pixelScale_ = 1;
    std::map<Key, std::unique_ptr<BakedFont>> baked_;  // null: failed
    struct Pending {
        std::future<std::unique_ptr<BakedFont>> font;
        std::shared_ptr<std::string> error;  // written by the worker, logged when it lands
    };
    std::map<Key, Pending> pending_;
    bool background_ = false;
    std::uint64_t generation_ = 0;
    std::map<std::pair<std::string, bool>, std::string, std::less<>> faceFiles_;  // name, bold -> file
};

}  // namespace th
