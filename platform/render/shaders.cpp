/*
 * Holds the GLSL text of the programs that draw lit meshes, outlines, depth, particles, lines and
 * the UI. The strings carry no #version line, so that line and the #define switches have to go in
 * front of them when a program is built. A vertex and a fragment stage that are linked together
 * need the same FLAT_FACES, BUMP_MAP and SPECULAR switches, because these decide which varyings
 * exist. HIGHLIGHT and SPECULAR both declare vWorld, so the lit vertex stage compiles with only
 * one of them. Lit shading works in linear colour and encodes at the end, while the particle, line
 * and UI stages write colours as given.
 */
#include "platform/render/shaders.h"

namespace th::shaders {

// Per-instance attributes 4..13: model matrix columns, normal matrix columns (w of the third: sign of
// the model's determinant), colour (linear), tiling and the specular power and scale, emission
// (linear).
// The lit program's varyings go in as few vectors as they fit: a software rasterizer sets up and
// interpolates each one per triangle and per pixel. On meshes of flat faces (FLAT_FACES) the normal
// and the tangent frame are the same all over each triangle, so they are made once per vertex.
const char* const kLitVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aTangent;
layout(location = 3) in vec2 aUv;
layout(location = 4) in vec4 iModel0;
layout(location = 5) in vec4 iModel1;
layout(location = 6) in vec4 iModel2;
layout(location = 7) in vec4 iModel3;
layout(location = 8) in vec4 iNormal0;
layout(location = 9) in vec4 iNormal1;
layout(location = 10) in vec4 iNormal2;
layout(location = 11) in vec4 iColor;
layout(location = 12) in vec4 iParams;
layout(location = 13) in vec4 iEmission;
uniform mat4 uViewProj;
invariant gl_Position;  // the outline program shares this stage and must land on the same depth
uniform mat4 uShadowMatrix;  // world to shadow-map texture space
uniform vec4 uShadowParams;  // texel size, strength, normal offset, enabled
out vec4 vShadowV;           // shadow-map position, v
#ifdef FLAT_FACES
out float vU;
flat out vec3 vGeo;          // the face's normal, unit length
#ifdef BUMP_MAP
flat out vec3 vFaceTangent;
flat out vec3 vFaceBitangent;
#endif
#else
out vec4 vNormalU;           // normal, u
#ifdef BUMP_MAP
out vec4 vTangent;
#endif
#endif
#ifdef SPECULAR
out vec3 vWorld;
#endif
#ifdef HIGHLIGHT  // what the outline program reads
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUv;
#endif
flat out vec4 vColor;      // linear
flat out vec4 vEmission;   // linear; w: the specular power
flat out float vSpecular;  // the specular scale
void main() {
    mat4 model = mat4(iModel0, iModel1, iModel2, iModel3);
    vec4 world = model * vec4(aPos, 1.0);
    vec3 normal = mat3(iNormal0.xyz, iNormal1.xyz, iNormal2.xyz) * aNormal;
    vec3 geo = normalize(normal);
    vec2 uv = vec2(aUv.x, 1.0 - aUv.y) * iParams.xy;
    // The light's projection is orthographic, so the shadow-map position varies linearly across a
    // triangle: worked out here once per vertex, interpolated for the fragments.
    vShadowV = vec4((uShadowMatrix * vec4(world.xyz + geo * uShadowParams.z, 1.0)).xyz, uv.y);
#ifdef FLAT_FACES
    vU = uv.x;
    vGeo = geo;
#ifdef BUMP_MAP
    vec3 tangent = mat3(model) * aTangent.xyz;
    vFaceTangent = normalize(tangent - geo * dot(geo, tangent));
    vFaceBitangent = cross(geo, vFaceTangent) * (aTangent.w * iNormal2.w);
#endif
#else
    vNormalU = vec4(normal, uv.x);
#ifdef BUMP_MAP
    vTangent = vec4(mat3(model) * aTangent.xyz, aTangent.w * iNormal2.w);
#endif
#endif
    vColor = iColor;
    vEmission = vec4(iEmission.rgb, iParams.z);
    vSpecular = iParams.w;
#ifdef SPECULAR
    vWorld = world.xyz;
#endif
#ifdef HIGHLIGHT
    vWorld = world.xyz;
    vNormal = normal;
    vUv = uv;
#endif
    gl_Position = uViewProj * world;
}
)";

const char* const kLitFragment = R"(
uniform sampler2D uMainTex;
uniform sampler2D uBumpMap;
uniform highp sampler2DShadow uShadowMap;
uniform vec3 uLightDir;       // towards the light
uniform vec3 uLightColor;     // linear, times intensity
uniform vec3 uAmbientSky;     // linear
uniform vec3 uAmbientGround;  // linear
uniform vec3 uCameraPos;
uniform vec4 uShadowParams;   // texel size, strength, normal offset, enabled
in vec4 vShadowV;
#ifdef FLAT_FACES
in float vU;
flat in vec3 vGeo;
#ifdef BUMP_MAP
flat in vec3 vFaceTangent;
flat in vec3 vFaceBitangent;
#endif
#else
in vec4 vNormalU;
#ifdef BUMP_MAP
in vec4 vTangent;
#endif
#endif
#ifdef SPECULAR
in vec3 vWorld;
#endif
flat in vec4 vColor;
flat in vec4 vEmission;
flat in float vSpecular;
layout(location = 0) out vec4 fragColor;

float shadowFactor() {
    if (uShadowParams.w < 0.5) return 1.0;
    vec3 sc = vShadowV.xyz;
    if (sc.x <= 0.0 || sc.y <= 0.0 || sc.x >= 1.0 || sc.y >= 1.0 || sc.z >= 1.0) return 1.0;
    // One comparison with linear filtering: the four nearest texels, weighted (PCF 2 x 2).
    return mix(1.0, texture(uShadowMap, sc), uShadowParams.y);
}

void main() {
#ifdef FLAT_FACES
    vec2 uv = vec2(vU, vShadowV.w);
    vec3 geo = vGeo;
#else
    vec2 uv = vec2(vNormalU.w, vShadowV.w);
    vec3 geo = normalize(vNormalU.xyz);
#endif
    vec4 base = vColor;
#ifdef MAIN_TEX
    vec4 tex = texture(uMainTex, uv);
    base *= vec4(tex.rgb * tex.rgb, tex.a);
#endif
    vec3 n = geo;
#ifdef BUMP_MAP
#ifdef FLAT_FACES
    vec3 t = vFaceTangent;
    vec3 b = vFaceBitangent;
#else
    vec3 t = normalize(vTangent.xyz - geo * dot(geo, vTangent.xyz));
    vec3 b = cross(geo, t) * vTangent.w;
#endif
    vec3 m = texture(uBumpMap, uv).xyz * 2.0 - 1.0;
    n = normalize(t * m.x + b * m.y + geo * m.z);
#endif
    float ndl = max(dot(n, uLightDir), 0.0);
    float lit = 0.0;
    if (ndl > 0.0 && dot(geo, uLightDir) > 0.0) lit = shadowFactor();
    vec3 light = uLightColor * (ndl * lit);
    vec3 ambient = mix(uAmbientGround, uAmbientSky, n.y * 0.5 + 0.5);
    vec3 c = base.rgb * (ambient + light) + vEmission.rgb;
#ifdef SPECULAR
    if (lit > 0.0) {
        vec3 h = normalize(normalize(uCameraPos - vWorld) + uLightDir);
        c += light * (pow(max(dot(n, h), 0.0), vEmission.w) * vSpecular);
    }
#endif
    // Gamma 2: close to sRGB, cheap, and exact both ways.
    fragColor = vec4(sqrt(max(c, vec3(0.0))), base.a);
}
)";

// The outline of a marked mesh, drawn over it after the scene with the lit vertex stage (so its depth
// matches): light with a dark outer rim, so it reads on light and dark surfaces alike and by brightness
// alone (the same to every eye). Only the line's pixels are blended.
const char* const kHighlightFragment = R"(
uniform sampler2D uMainTex;
uniform vec3 uCameraPos;
uniform vec4 uHighlight;  // how the outline is found (0 face edges, 1 silhouette, 2 the picture's
                          // alpha), strength, line width in pixels
uniform vec2 uTiling;     // the material's
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUv;
layout(location = 0) out vec4 fragColor;

// The picture's alpha at about 16 x 16, filtered here in full precision (a texture unit's 8-bit
// weights make its derivatives noisy): one smooth contour around the whole patch, not one around
// every speck and crack in it.
float pictureOutline() {
    int level = max(int(log2(float(textureSize(uMainTex, 0).x))) - 4, 0);
    ivec2 size = textureSize(uMainTex, level);
    vec2 p = fract(vUv) * vec2(size) - 0.5;
    ivec2 i = ivec2(floor(p));
    vec2 f = p - floor(p);
    float a00 = texelFetch(uMainTex, (i + size) % size, level).a;
    float a10 = texelFetch(uMainTex, (i + ivec2(1, 0) + size) % size, level).a;
    float a01 = texelFetch(uMainTex, (i + ivec2(0, 1) + size) % size, level).a;
    float a11 = texelFetch(uMainTex, (i + ivec2(1, 1) + size) % size, level).a;
    return mix(mix(a00, a10, f.x), mix(a01, a11, f.x), f.y);
}

void main() {
    float width = uHighlight.z;
    float d;  // pixels inwards from the outline
    if (uHighlight.x < 0.5) {
        vec2 face = vUv / uTiling;  // 0 .. 1 across each face
        vec2 e = min(face, 1.0 - face) / max(fwidth(face), vec2(1e-6));
        d = min(e.x, e.y);
    } else if (uHighlight.x < 1.5) {
        float nv = abs(dot(normalize(vNormal), normalize(uCameraPos - vWorld)));
        d = 0.5 * nv / max(fwidth(nv), 1e-6);  // nv grows as the root of the distance near the rim
    } else {
        float a = pictureOutline();
        d = (a - 0.12) / max(fwidth(a), 1e-5) + width * 0.35;
    }
    float band = smoothstep(-1.0, 0.0, d) * (1.0 - smoothstep(width - 1.0, width, d));
    if (band <= 0.0) discard;  // most of the surface: nothing to blend
    float light = smoothstep(width * 0.35 - 0.5, width * 0.35 + 0.5, d);
    fragColor = vec4(mix(vec3(0.04), vec3(1.0), light), band * mix(0.85, 0.95, light) * uHighlight.y);
}
)";

// Reads the model matrix from locations 4 to 7, as kLitVertex does, so the two can share an
// instance layout. uViewProj decides whose view the depth belongs to. Unlike the lit stage,
// gl_Position is not invariant here, so the depths of the two may differ in the last bits and
// should not be compared for equality.
const char* const kDepthVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 4) in vec4 iModel0;
layout(location = 5) in vec4 iModel1;
layout(location = 6) in vec4 iModel2;
layout(location = 7) in vec4 iModel3;
uniform mat4 uViewProj;
void main() { gl_Position = uViewProj * (mat4(iModel0, iModel1, iModel2, iModel3) * vec4(aPos, 1.0)); }
)";

// Empty because depth is written by the fixed part of the pipeline, yet OpenGL ES links a program
// only when it has a fragment stage. Nothing is sampled or discarded, so a mesh with a partly
// transparent picture leaves the depth of its whole triangles.
const char* const kDepthFragment = R"(
void main() {}
)";

// Builds a quad that faces the camera by moving each corner along the camera's right and up axes,
// scaled by the size in w. Both axes must be unit length and perpendicular, or particles stretch.
// With size 2, corner (0.5, 0) lands one world unit to the right of the centre.
const char* const kParticleVertex = R"(
layout(location = 0) in vec2 aCorner;
layout(location = 1) in vec4 aCentreSize;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProj;
uniform vec3 uCameraRight;
uniform vec3 uCameraUp;
out vec2 vCorner;
out vec4 vColor;
void main() {
    vec3 p = aCentreSize.xyz + (uCameraRight * aCorner.x + uCameraUp * aCorner.y) * aCentreSize.w;
    vCorner = aCorner;
    vColor = aColor;
    gl_Position = uViewProj * vec4(p, 1.0);
}
)";

// Fades alpha smoothly to zero at distance 0.5 from the centre, which expects corners at plus and
// minus 0.5. Halfway out, at 0.25, r is 0.75 and alpha is scaled by 0.5625. The clamp matters: at
// a quad's corner the unclamped value is -1, and squaring it would make the corner fully opaque.
const char* const kParticleFragment = R"(
in vec2 vCorner;
in vec4 vColor;
layout(location = 0) out vec4 fragColor;
void main() {
    float r = clamp(1.0 - dot(vCorner, vCorner) * 4.0, 0.0, 1.0);
    fragColor = vec4(vColor.rgb, vColor.a * r * r);
}
)";

// Takes points already in world space: there is no model matrix, so moving a line means writing
// new vertices.
const char* const kLineVertex = R"(
layout(location = 0) in vec3 aPos;
uniform mat4 uViewProj;
void main() { gl_Position = uViewProj * vec4(aPos, 1.0); }
)";

// The colour is a uniform, so lines of different colours need separate draws. It skips the square
// root of the lit stage and must arrive ready for display.
const char* const kLineFragment = R"(
uniform vec4 uColor;
layout(location = 0) out vec4 fragColor;
void main() { fragColor = uColor; }
)";

// Maps UI positions to clip space with one scale and one offset. For a 1600 x 900 space with its
// origin top left, scale (2/1600, -2/900) and offset (-1, 1) put (400, 225) at (-0.5, 0.5). Depth
// is constant, so it cannot order overlapping quads. The mode is interpolated, so a triangle's
// three vertices must carry the same value.
const char* const kUiVertex = R"(
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in float aMode;
uniform vec4 uUiToClip;  // scale xy, offset zw
out vec2 vUv;
out vec4 vColor;
out float vMode;
void main() {
    vUv = aUv;
    vColor = aColor;
    vMode = aMode;
    gl_Position = vec4(aPos * uUiToClip.xy + uUiToClip.zw, 0.0, 1.0);
}
)";

// Above 0.5 the texture's red channel is a coverage mask: vertex alpha 0.8 with red 0.5 gives 0.4,
// and the colour comes from the vertex alone. Otherwise the texture is tinted by the vertex
// colour. Choosing per fragment lets both kinds share a draw if they share a texture. Both paths
// sample it, so a plain fill needs a white, opaque texel.
const char* const kUiFragment = R"(
uniform sampler2D uTex;
in vec2 vUv;
in vec4 vColor;
in float vMode;
layout(location = 0) out vec4 fragColor;
void main() {
    vec4 t = texture(uTex, vUv);
    fragColor = vMode > 0.5 ? vec4(vColor.rgb, vColor.a * t.r) : vColor * t;
}
)";

}  // namespace th::shaders
