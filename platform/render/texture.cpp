#include "platform/render/texture.h"

#include <future>
#include <unordered_map>

#include "platform/core/log.h"
#include "platform/render/png.h"
#include "platform/services/resources.h"

namespace th {
namespace {

bool scanAlpha(const Image& img) {
    for (std::size_t i = 3; i < img.rgba.size(); i += 4)
        if (img.rgba[i] != 255) return true;
    return false;
}

std::unordered_map<std::string, std::weak_ptr<Texture>>& loaded() {
    static std::unordered_map<std::string, std::weak_ptr<Texture>> cache;
    return cache;
}

// Pictures being read ahead, by resource path, until load() takes them; only the main thread touches
// the map. At most one per path, so what is read ahead and never drawn stays bounded by the pictures
// there are.
std::unordered_map<std::string, std::future<DecodedPicture>>& reading() {
    static std::unordered_map<std::string, std::future<DecodedPicture>> pending;
    return pending;
}

}  // namespace

void Texture::prefetch(const std::string& path) {
#ifdef __EMSCRIPTEN__
    (void)path;  // no threads in the browser: load() reads it when it is needed
#else
    if (path.empty() || reading().count(path)) return;
    if (auto it = loaded().find(path); it != loaded().end() && !it->second.expired()) return;
    auto file = Resources::findQuiet(path, {".png"});
    if (!file) return;  // load() says so
    reading()[path] = std::async(std::launch::async, [f = *file] { return decodeFile(f); });
#endif
}

Texture::Texture(std::shared_ptr<Image> image, std::string path)
    : image_(image ? std::move(image) : std::make_shared<Image>()), path_(std::move(path)) {
    hasAlpha_ = scanAlpha(*image_);
    image_->opaque = !hasAlpha_;
}

std::shared_ptr<Texture> Texture::load(const std::string& path) {
    auto& cache = loaded();
    if (auto it = cache.find(path); it != cache.end())
        if (auto t = it->second.lock()) return t;
    auto file = Resources::findQuiet(path, {".png"});
    if (!file) {
        Log::warn("texture not found: \"" + path + "\"");
        return nullptr;
    }
    DecodedPicture read;
    if (auto ahead = reading().find(path); ahead != reading().end()) {
        read = ahead->second.get();
        reading().erase(ahead);
    }
    // Read ahead from the same file (the resource roots may have changed since), or read now.
    auto img = toImage(read.file == *file ? std::move(read) : decodeFile(*file));  // logs when unreadable
    if (!img) return nullptr;
    auto t = std::make_shared<Texture>(std::make_shared<Image>(std::move(*img)), path);
    t->image_->file = file->string();
    cache[path] = t;
    return t;
}

std::shared_ptr<Texture> Texture::fromImage(Image image, std::string name) {
    return std::make_shared<Texture>(std::make_shared<Image>(std::move(image)), std::move(name));
}

const std::shared_ptr<Image>& Texture::image() const {
    Image& img = *image_;
    if (img.file.empty()) return image_;
    if (!img.hasPixels()) {
        auto again = loadImage(img.file);  // logs when unreadable
        if (again && again->width == img.width && again->height == img.height)
            img.rgba = std::move(again->rgba);
        else
            img.rgba.assign(img.byteCount(), 0);  // the file went away or changed: transparent, not a crash
    }
    img.file.clear();  // the caller may edit them: from now on they are the only copy
    return image_;
}

void Texture::markChanged() {
    image_->version++;
    hasAlpha_ = scanAlpha(*image_);
    image_->opaque = !hasAlpha_;
}

}  // namespace th
