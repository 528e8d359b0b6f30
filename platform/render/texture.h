#pragma once
// A picture for materials and sprites: a shared CPU Image; the renderer uploads it (with mipmaps) on
// first use and again whenever the image's version changes. A picture loaded from a file keeps no
// pixels in memory once uploaded (see Image::file).
#include <memory>
#include <string>
#include <string_view>

#include "platform/core/resource.h"
#include "platform/render/image.h"

namespace th {

class Texture {
public:
    explicit Texture(std::shared_ptr<Image> image, std::string path = {});

    // The PNG at a resource path ("Textures/Wall"), shared between callers while anyone holds it;
    // null and one log line when there is none or it cannot be read.
    static std::shared_ptr<Texture> load(const std::string& path);
    static std::shared_ptr<Texture> fromImage(Image image, std::string name = {});
    // Starts reading the PNG at a resource path on another thread, so that a load() soon after finds it
    // read (UI pictures of a scene being built, before its first frame). Main thread.
    static void prefetch(const std::string& path);

    // The pixels, to read or to edit (then call markChanged()). A picture read from a file frees its
    // pixels once the GPU has them; this reads them back and keeps them from then on.
    const std::shared_ptr<Image>& image() const;
    // The picture to draw (its pixels may be freed once uploaded).
    std::shared_ptr<const Image> constImage() const { return image_; }
    int width() const { return image_->width; }
    int height() const { return image_->height; }
    const std::string& path() const { return path_; }
    // Some pixel is not fully opaque: materials using it draw blended. Recomputed after edits by
    // markChanged().
    bool hasAlpha() const { return hasAlpha_; }
    // Call after changing the pixels: bumps the image version and rescans the alpha.
    void markChanged();

private:
    std::shared_ptr<Image> image_;
    std::string path_;
    bool hasAlpha_ = false;
};

}  // namespace th
