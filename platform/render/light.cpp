/*
 * Keeps a directional light listed with the world's Renderer from enable to disable, and does
 * nothing when the world has no Renderer.
 */
#include "platform/render/light.h"

#include "platform/core/world.h"
#include "platform/render/renderer.h"

namespace th {

TH_DEFINE_TYPE(Light) {
    t.field("color", &Light::color);
    t.field("intensity", &Light::intensity);
    t.field("ambient", &Light::ambient);
    t.field("shadows", &Light::shadows);
    t.field("shadowStrength", &Light::shadowStrength);
}

// renderSlot_ starts at -1, so a light without a slot skips the renderer.
Light::~Light() {
    if (renderSlot_ >= 0 && node())
        if (auto* r = world().service<Renderer>()) r->remove(this);
}

Vec3 Light::direction() const { return node()->forward(); }

void Light::onEnable() {
    if (auto* r = world().service<Renderer>()) r->add(this);
}

void Light::onDisable() {
    if (auto* r = world().service<Renderer>()) r->remove(this);
}

}  // namespace th
