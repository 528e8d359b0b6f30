#pragma once
// GLSL of the renderer, written once for both "#version 330 core" and "#version 300 es": the renderer
// puts the version line, the precision lines and the variant defines in front.
namespace th::shaders {

extern const char* const kLitVertex;
extern const char* const kLitFragment;  // variants: MAIN_TEX, BUMP_MAP
extern const char* const kDepthVertex;
extern const char* const kDepthFragment;
extern const char* const kParticleVertex;
extern const char* const kParticleFragment;
extern const char* const kLineVertex;
extern const char* const kLineFragment;
extern const char* const kUiVertex;
extern const char* const kUiFragment;

// Per-draw values of the lit and depth programs, packed as one vec4 array (one upload per draw).
inline constexpr int kDrawVec4s = 10;

}  // namespace th::shaders
