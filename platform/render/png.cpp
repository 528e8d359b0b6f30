#include "platform/render/png.h"

#include <stb_image.h>
#include <stb_image_write.h>

#include <cstdio>
#include <fstream>
#include <system_error>

#include "platform/core/log.h"

namespace th {
namespace {

void appendBytes(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(context);
    auto* p = static_cast<const std::uint8_t*>(data);
    out->insert(out->end(), p, p + size);
}

std::optional<Image> fromStb(unsigned char* pixels, int w, int h) {
    if (!pixels) return std::nullopt;
    Image img;
    img.width = w;
    img.height = h;
    img.rgba.assign(pixels, pixels + std::size_t(w) * h * 4);
    stbi_image_free(pixels);
    return img;
}

}  // namespace

std::vector<std::uint8_t> encodePng(const Image& image) {
    std::vector<std::uint8_t> out;
    if (!image.hasPixels() || (image.channels != 1 && image.channels != 4)) return out;
    stbi_write_png_to_func(appendBytes, &out, image.width, image.height, image.channels, image.rgba.data(),
                           image.width * image.channels);
    return out;
}

bool savePng(const Image& image, const std::filesystem::path& file) {
    auto bytes = encodePng(image);
    if (bytes.empty()) {
        Log::error("png: nothing to write to " + file.string() + " (empty image)");
        return false;
    }
    std::filesystem::path temp = file;
    temp += ".part";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        if (!out.good()) {
            Log::error("png: cannot write " + temp.string());
            std::error_code ec;
            std::filesystem::remove(temp, ec);
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(temp, file, ec);
    if (ec) {
        Log::error("png: cannot move " + temp.string() + " to " + file.string() + ": " + ec.message());
        std::filesystem::remove(temp, ec);
        return false;
    }
    return true;
}

std::optional<Image> loadImage(const std::filesystem::path& file) {
    int w = 0, h = 0, n = 0;
    unsigned char* pixels = stbi_load(file.c_str(), &w, &h, &n, 4);
    auto img = fromStb(pixels, w, h);
    if (!img)
        Log::error("image: cannot read " + file.string() + ": " +
                   (stbi_failure_reason() ? stbi_failure_reason() : "?"));
    return img;
}

std::optional<Image> decodeImage(const std::uint8_t* data, std::size_t size) {
    int w = 0, h = 0, n = 0;
    unsigned char* pixels = stbi_load_from_memory(data, int(size), &w, &h, &n, 4);
    auto img = fromStb(pixels, w, h);
    if (!img)
        Log::error(std::string("image: cannot decode: ") +
                   (stbi_failure_reason() ? stbi_failure_reason() : "?"));
    return img;
}

}  // namespace th
