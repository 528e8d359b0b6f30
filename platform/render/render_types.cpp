/*
 * Hands the six render component classes to registerType; nothing here runs by itself, so
 * registerRenderTypes has to be called before a scene file naming them is loaded.
 */
#include "platform/render/render_types.h"

#include "platform/render/animator.h"
#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/render/line_renderer.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/particle_system.h"

namespace th {

void registerRenderTypes() {
    registerType<Camera>();
    registerType<Light>();
    registerType<MeshRenderer>();
    registerType<ParticleSystem>();
    registerType<Animator>();
    registerType<LineRenderer>();
}

}  // namespace th
