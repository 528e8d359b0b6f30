/*
 * Ties a mesh name and its own material list to the world's Renderer, joining on enable and
 * leaving on disable or destruction.
 */
#include "platform/render/mesh_renderer.h"

#include "platform/core/world.h"
#include "platform/render/renderer.h"

namespace th {

TH_DEFINE_TYPE(MeshRenderer) {
    t.field("mesh", &MeshRenderer::mesh);
    t.field("materials", &MeshRenderer::materials_);
    t.field("castShadows", &MeshRenderer::castShadows);
    t.field("firstPerson", &MeshRenderer::firstPerson);
}

// Starts with one material to carry the colour; a default-constructed renderer has an empty list.
MeshRenderer::MeshRenderer(std::string meshName, Color color) : mesh(std::move(meshName)) {
    materials_.emplace_back().color = color;
}

MeshRenderer::~MeshRenderer() {
    if (renderSlot_ >= 0 && node())
        if (auto* r = world().service<Renderer>()) r->remove(this);
}

Material& MeshRenderer::material() {
    // front() on an empty vector is undefined. The returned reference dangles once the list
    // reallocates.
    if (materials_.empty()) materials_.emplace_back();
    return materials_.front();
}

void MeshRenderer::onEnable() {
    if (auto* r = world().service<Renderer>()) r->add(this);
}

void MeshRenderer::onDisable() {
    if (auto* r = world().service<Renderer>()) r->remove(this);
}

}  // namespace th
