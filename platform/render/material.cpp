/*
 * Maps slot names to the material's two texture references through slot(), which logs an unknown
 * name and returns null for the setters and getTexture to pass on as false or null.
 */
#include "platform/render/material.h"

#include "platform/core/log.h"

namespace th {

ResourceRef<Texture>* Material::slot(std::string_view name) {
    if (name == "_MainTex") return &mainTexture;
    if (name == "_BumpMap") return &bumpMap;
    Log::warn("material has no texture slot \"" + std::string(name) + "\" (slots: _MainTex, _BumpMap)");
    return nullptr;
}

bool Material::setTexture(std::string_view name, const std::shared_ptr<Texture>& texture) {
    auto* s = slot(name);
    if (!s) return false;
    *s = texture ? ResourceRef<Texture>(texture, texture->path()) : ResourceRef<Texture>();
    return true;
}

bool Material::setTexture(std::string_view name, const ResourceRef<Texture>& texture) {
    auto* s = slot(name);
    if (!s) return false;
    *s = texture;
    return true;
}

Texture* Material::getTexture(std::string_view name) const {
    // The cast only reuses the non-const lookup; the slot it finds is read here, not changed.
    auto* s = const_cast<Material*>(this)->slot(name);
    return s ? s->get() : nullptr;
}

bool Material::transparent() const {
    // Colour alpha decides first, so the texture is fetched only for an opaque colour; without a
    // texture the material then counts as opaque.
    if (color.a < 1.0f) return true;
    Texture* t = mainTexture.get();
    return t && t->hasAlpha();
}

void Material::describe(StructBuilder<Material>& s) {
    s.field("color", &Material::color);
    s.field("mainTexture", &Material::mainTexture);
    s.field("bumpMap", &Material::bumpMap);
    s.field("tiling", &Material::tiling);
    s.field("smoothness", &Material::smoothness);
    s.field("emission", &Material::emission);
}

}  // namespace th
