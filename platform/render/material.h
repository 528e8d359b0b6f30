#pragma once
// How a mesh looks. A plain reflected struct: each MeshRenderer holds its own list, so changing one
// renderer's material never touches another object's.
#include <memory>
#include <string_view>

#include "platform/core/math.h"
#include "platform/core/reflect.h"
#include "platform/core/resource.h"
#include "platform/render/texture.h"

namespace th {

struct Material {
    Color color;                       // multiplies the main texture; alpha < 1 draws blended
    ResourceRef<Texture> mainTexture;  // texture slot "_MainTex"
    ResourceRef<Texture> bumpMap;      // texture slot "_BumpMap": tangent-space normal map
    Vec2 tiling{1.0f, 1.0f};           // texture repeats across each face
    float smoothness = 0.2f;           // 0 matte .. 1 glossy highlight
    Color emission{0, 0, 0, 0};        // added light, independent of the lights

    // Slots by name: "_MainTex" and "_BumpMap". Null clears the slot. An unknown name writes a log
    // line and changes nothing (false).
    bool setTexture(std::string_view name, const std::shared_ptr<Texture>& texture);
    bool setTexture(std::string_view name, const ResourceRef<Texture>& texture);
    Texture* getTexture(std::string_view name) const;  // null when empty or the name is unknown

    // Drawn in the blended pass: colour alpha below 1, or a main texture with transparent pixels.
    bool transparent() const;

    static void describe(StructBuilder<Material>& s);

private:
    ResourceRef<Texture>* slot(std::string_view name);
};

}  // namespace th
