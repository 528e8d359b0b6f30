#pragma once
// GLSL of the renderer, written once for both "#version 330 core" and "#version 300 es": the renderer
// puts the version line, the precision lines and the variant defines in front.
namespace th::shaders {

extern const char* const kLitVertex;
extern const char* const kLitFragment;        // variants: MAIN_TEX, BUMP_MAP
extern const char* const kHighlightFragment;  // after kLitVertex
extern const char* const kDepthVertex;
extern const char* const kDepthFragment;
extern const char* const kParticleVertex;
extern const char* const kParticleFragment;
extern const char* const kLineVertex;
extern const char* const kLineFragment;
extern const char* const kUiVertex;
extern const char* const kUiFragment;

// Per-instance values of the lit program (attributes 4..13, see shaders.cpp); the depth program reads
// the first four (the model matrix).
inline constexpr int kInstanceVec4s = 10;
inline constexpr int kCasterVec4s = 4;

}  // namespace th::shaders
