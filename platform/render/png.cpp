/*
 * Converts between Image and encoded picture bytes, with stb doing the coding in both directions.
 * Loading a file runs decodeFile, then toImage, then fromStb, which copies the pixels and frees
 * the decoder's buffer; decodeImage joins at fromStb with bytes from memory. Saving encodes in
 * memory first, so an encode that yields nothing touches no file.
 */
#include "platform/render/png.h"

#include <stb_image_write.h>

#include <cstdio>
#include <fstream>
#include <system_error>

#include "platform/core/log.h"
#include "platform/render/stb_decode.h"

namespace th {
namespace {

// stb may call this several times for one picture, so it appends instead of assigning.
void appendBytes(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(context);
    auto* p = static_cast<const std::uint8_t*>(data);
    out->insert(out->end(), p, p + size);
}

// Takes ownership of pixels and expects four bytes for each. The size is computed in size_t so
// that a large picture does not overflow int.
std::optional<Image> fromStb(unsigned char* pixels, int w, int h) {
    if (!pixels) return std::nullopt;
    Image img;
    img.width = w;
    img.height = h;
    img.rgba.assign(pixels, pixels + std::size_t(w) * h * 4);
    stbDecodeFree(pixels);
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
    // The temporary file sits beside the target, so the rename stays within one directory.
    std::filesystem::path temp = file;
    temp += ".part";
    {
        // The inner scope closes the stream before the rename.
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        if (!out.good()) {
            Log::error("png: cannot write " + temp.string());
            std::error_code ec;
            // The error_code overload does not throw, and a failed clean-up is ignored.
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

DecodedPicture decodeFile(const std::filesystem::path& file) {
    DecodedPicture d;
    d.file = file;
    d.pixels = {stbDecodeFile(file.c_str(), &d.width, &d.height), stbDecodeFree};
    // Kept with the picture because toImage may run later, on another thread.
    if (!d.pixels) d.failure = stbDecodeFailure();
    return d;
}

std::optional<Image> toImage(DecodedPicture picture) {
    if (!picture.pixels) {
        Log::error("image: cannot read " + picture.file.string() + ": " + picture.failure);
        return std::nullopt;
    }
    // release() hands the buffer to fromStb, which frees it; if the unique_ptr kept it, it would
    // be freed twice.
    return fromStb(picture.pixels.release(), picture.width, picture.height);
}

std::optional<Image> loadImage(const std::filesystem::path& file) { return toImage(decodeFile(file)); }

std::optional<Image> decodeImage(const std::uint8_t* data, std::size_t size) {
    int w = 0, h = 0;
    unsigned char* pixels = stbDecodeMemory(data, int(size), &w, &h);
    auto img = fromStb(pixels, w, h);
    if (!img) Log::error(std::string("image: cannot decode: ") + stbDecodeFailure());
    return img;
}

}  // namespace th
