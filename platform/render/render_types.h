#pragma once
// Registers the render component types (Camera, Light, MeshRenderer, ParticleSystem, Animator,
// LineRenderer) for scene files and calls by name.

namespace th {

void registerRenderTypes();

}  // namespace th
