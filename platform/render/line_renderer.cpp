/*
 * Holds an editable list of points and registers itself with the world's Renderer while enabled;
 * the index checks keep bad indices from reaching the vector.
 */
#include "platform/render/line_renderer.h"

#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/render/renderer.h"

namespace th {

TH_DEFINE_TYPE(LineRenderer) {
    t.field("positions", &LineRenderer::positions);
    t.field("width", &LineRenderer::width);
    t.field("color", &LineRenderer::color);
    t.field("useWorldSpace", &LineRenderer::useWorldSpace);
}

LineRenderer::~LineRenderer() {
    if (renderSlot_ >= 0 && node())
        if (auto* r = world().service<Renderer>()) r->remove(this);
}

// A negative count empties the list. Growing adds points at the origin and keeps the existing
// ones; shrinking drops points from the end.
void LineRenderer::setPositionCount(int n) { positions.resize(std::size_t(std::max(n, 0)), Vec3(0.0f)); }

void LineRenderer::setPosition(int index, Vec3 p) {
    if (index < 0 || index >= positionCount()) {
        Log::warn("LineRenderer on " + node()->path() + ": no position " + std::to_string(index) +
                  " (it has " + std::to_string(positionCount()) + ")");
        return;
    }
    positions[std::size_t(index)] = p;
}

// Out of range gives the zero vector without a log line; check positionCount() to tell it from a
// real point there.
Vec3 LineRenderer::getPosition(int index) const {
    return index >= 0 && index < positionCount() ? positions[std::size_t(index)] : Vec3(0.0f);
}

void LineRenderer::onEnable() {
    if (auto* r = world().service<Renderer>()) r->add(this);
}

void LineRenderer::onDisable() {
    if (auto* r = world().service<Renderer>()) r->remove(this);
}

}  // namespace th
