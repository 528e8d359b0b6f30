/*
 * Builds one overview picture from a folder of PNG files. The files are collected with their path
 * as label, filtered by prefix and put in natural order, then each is decoded, scaled into a
 * fixed-size cell and drawn over a checkerboard. Label text gathers in a mask of its own that is
 * painted once at the end. Every failure returns its message before the final write, so a bad
 * input file leaves no partial sheet.
 */
#include "tools/artgen/contact_sheet.h"

#include <stb_image.h>

#include <algorithm>
#include <string_view>
#include <vector>

#include "tools/artgen/canvas.h"
#include "tools/artgen/catalog.h"
#include "tools/artgen/font.h"

namespace th::artgen {

namespace {

constexpr int kThumb = 160;
constexpr int kPad = 8;
constexpr int kLabel = 18;
// Each cell carries padding on its right and bottom only; the sheet adds one more kPad for the
// left and top edges.
constexpr int kCellW = kThumb + kPad;
constexpr int kCellH = kThumb + kLabel + kPad;

struct Entry {
    std::string label;
    std::filesystem::path file;
};

// Asks stb_image for four channels whatever the file holds, so the copy can step four bytes a
// pixel. On failure out is left untouched.
bool loadPng(const std::filesystem::path& file, Image& out) {
    int w, h, n;
    unsigned char* data = stbi_load(file.string().c_str(), &w, &h, &n, 4);
    if (!data) return false;
    out = Image(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Widening y first keeps the offset from overflowing int on large pictures.
            const unsigned char* p = data + (static_cast<size_t>(y) * w + x) * 4;
            out.set(x, y, {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f});
        }
    stbi_image_free(data);
    return true;
}

// Orders "Promos/2Ad" before "Promos/10Ad": runs of digits compare by value.
bool naturalLess(const std::string& a, const std::string& b) {
    size_t i = 0, j = 0;
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    while (i < a.size() && j < b.size()) {
        if (digit(a[i]) && digit(b[j])) {
            size_t i2 = i, j2 = j;
            while (i2 < a.size() && digit(a[i2])) ++i2;
            while (j2 < b.size() && digit(b[j2])) ++j2;
            std::string_view x(a.data() + i, i2 - i), y(b.data() + j, j2 - j);
            while (x.size() > 1 && x[0] == '0') x.remove_prefix(1);
            while (y.size() > 1 && y[0] == '0') y.remove_prefix(1);
            // With leading zeros gone, the longer run is the larger number: "9" sorts before "10"
            // by length alone. Runs of equal length compare correctly as text.
            if (x.size() != y.size()) return x.size() < y.size();
            if (x != y) return x < y;
            i = i2;
            j = j2;
        } else {
            if (a[i] != b[j]) return a[i] < b[j];
            ++i;
            ++j;
        }
    }
    // One label ran out first, so the one with less left over sorts first. "a01" and "a1" both end
    // with nothing left and count as equal, which keeps the order strict as std::sort requires.
    return a.size() - i < b.size() - j;
}

}  // namespace

std::string writeContactSheet(const std::filesystem::path& file, const std::filesystem::path& resourcesDir,
                              const std::string& only) {
    std::error_code ec;
    if (!std::filesystem::is_directory(resourcesDir, ec)) return "no such folder: " + resourcesDir.string();
    std::vector<Entry> entries;
    // The error_code overload of increment reports through ec instead of throwing; the loop stops
    // on it and the check below turns it into a message.
    for (auto it = std::filesystem::recursive_directory_iterator(resourcesDir, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (!it->is_regular_file() || it->path().extension() != ".png") continue;
        std::string label =
            std::filesystem::relative(it->path(), resourcesDir).replace_extension().generic_string();
        if (label.rfind(only, 0) == 0) entries.push_back({label, it->path()});
    }
    if (ec) return "cannot read " + resourcesDir.string() + ": " + ec.message();
    if (entries.empty())
        return "no PNG files under " + resourcesDir.string() +
               (only.empty() ? "" : " starting with '" + only + "'");
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return naturalLess(a.label, b.label); });

    int n = static_cast<int>(entries.size());
    // Makes the grid somewhat wider than tall in cell count. Ten pictures give ceil(sqrt(13)) = 4
    // columns and (10 + 3) / 4 = 3 rows; the limit of 12 columns takes hold from 111 pictures on.
    int cols = std::clamp(static_cast<int>(std::ceil(std::sqrt(n * 1.3))), 1, 12);
    int rows = (n + cols - 1) / cols;
    Image sheet(cols * kCellW + kPad, rows * kCellH + kPad);
    Mask all(sheet.width(), sheet.height(), 1.0f);
    fill(sheet, all, hex(0x24242c));

    const Font& font = fonts().regular;
    Mask labels(sheet.width(), sheet.height());
    for (int i = 0; i < n; ++i) {
        int cx = kPad + (i % cols) * kCellW, cy = kPad + (i / cols) * kCellH;
        // A checkerboard under each picture shows its transparency.
        for (int y = 0; y < kThumb; ++y)
            for (int x = 0; x < kThumb; ++x)
                sheet.set(cx + x, cy + y, ((x / 10 + y / 10) % 2) ? hex(0x4a4a56) : hex(0x5c5c6a));
        Image src;
        if (!loadPng(entries[i].file, src)) return "cannot decode " + entries[i].file.string();
        // Small pictures are shown up to twice their size, large ones shrunk to fit.
        float k = std::min(2.0f, static_cast<float>(kThumb) / std::max(src.width(), src.height()));
        // A 1000x500 picture gets k = 0.16 and becomes 160x80, while a 16x16 one becomes 32x32.
        // The minimum of 1 keeps very thin pictures from rounding to nothing.
        int tw = std::max(1, static_cast<int>(std::lround(src.width() * k)));
        int th = std::max(1, static_cast<int>(std::lround(src.height() * k)));
        Image thumb = (tw == src.width() && th == src.height()) ? src : resized(src, tw, th);
        drawImage(sheet, thumb, cx + (kThumb - tw) / 2, cy + (kThumb - th) / 2);

        // Long labels lose their start, since the end tells files apart. Each pass drops three
        // characters and adds two dots, a net loss of one, so "Promos/10Ad" becomes "..mos/10Ad"
        // and then "..os/10Ad"; the loop therefore ends.
        std::string label = entries[i].label;
        while (label.size() > 3 && font.textWidth(label, 13) > kThumb) label = ".." + label.substr(3);
        font.drawText(labels, label, 13, static_cast<float>(cx), static_cast<float>(cy + kThumb + 13));
    }
    fill(sheet, labels, hex(0xe6e6ee));

    return writeFileAtomically(file, encodePng(sheet));
}

}  // namespace th::artgen
