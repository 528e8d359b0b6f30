#pragma once
// A field that names a resource by its path ("Sounds/Click", "Promos/7Ad"). The resource loads on first
// use through T::load(path), which returns null (and logs) when nothing is at that path.
#include <memory>
#include <string>

#include "platform/core/reflect.h"

namespace th {

template <class T>
class ResourceRef {
public:
    ResourceRef() = default;
    ResourceRef(std::string path) : path_(std::move(path)) {}  // NOLINT: reads like a path
    ResourceRef(std::shared_ptr<T> loaded, std::string path = {})
        : path_(std::move(path)), cache_(std::move(loaded)), tried_(true) {}

    const std::string& path() const { return path_; }
    T* get() const {
        if (!tried_) {
            tried_ = true;
            if (!path_.empty()) cache_ = T::load(path_);
        }
        return cache_.get();
    }
    std::shared_ptr<T> shared() const {
        get();
        return cache_;
    }
    T* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool empty() const { return path_.empty() && !cache_; }

private:
    std::string path_;
    mutable std::shared_ptr<T> cache_;
    mutable bool tried_ = false;
};

template <class T>
struct FieldCodec<ResourceRef<T>> {
    static void read(ResourceRef<T>& v, const Json& j, ReadContext&) {
        if (j.is_null()) {
            v = {};
            return;
        }
        if (!j.is_string()) codec_detail::expected("a resource path or null", j);
        v = ResourceRef<T>(j.get<std::string>());
    }
    static std::string format(const ResourceRef<T>& v) {
        return v.path().empty() ? (v.get() ? std::string("\"(generated)\"") : std::string("null"))
                                : quoteString(v.path());
    }
    static void remap(ResourceRef<T>&, const RemapMap&) {}
};

}  // namespace th
