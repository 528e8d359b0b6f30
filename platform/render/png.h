#pragma once
// PNG files to and from Images (row 0 at the top; read as RGBA8, written as RGBA8 or one channel).
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/render/image.h"

namespace th {

std::vector<std::uint8_t> encodePng(const Image& image);  // empty for an empty image
// Writes through a temporary file and a rename, so a reader never sees half a file. Logs on failure.
bool savePng(const Image& image, const std::filesystem::path& file);
// Any picture stb_image reads, converted to RGBA8; none (with a log line) when it cannot be read.
std::optional<Image> loadImage(const std::filesystem::path& file);

// A file's picture decoded on any thread and logging nothing; its pixels stay in the decoder's own
// buffer, which holds no memory of that thread's heap once freed. toImage makes it an Image (and logs
// a failure as loadImage does) on the thread that uses it.
struct DecodedPicture {
    std::filesystem::path file;
    std::unique_ptr<unsigned char, void (*)(void*)> pixels{nullptr, nullptr};
    int width = 0, height = 0;
    std::string failure;
};
DecodedPicture decodeFile(const std::filesystem::path& file);
std::optional<Image> toImage(DecodedPicture picture);
std::optional<Image> decodeImage(const std::uint8_t* data, std::size_t size);

}  // namespace th
