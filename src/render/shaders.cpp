/*
 * Builds the GLSL 330 core source of the surface and line programs by joining a header that sets
 * TEXTURED, the fog function (vertex stages only), and the stage body. The preprocessor then keeps
 * or drops the texture code, so both stages of one surface program must be built with the same
 * flag, or the outputs vObjectPosition and vObjectNormal have no matching inputs. Surfaces are lit
 * per vertex, and the fragment stage applies texture mode, blending and fog. Lines only pass their
 * colour through and are fogged the same way.
 */
#include "render/shaders.h"

namespace zelmor::shaders {

namespace {

// #version must come first in GLSL, so it leads the header. Header(true) gives "#version 330
// core\n#define TEXTURED 1\n".
std::string Header(bool textured) {
  return std::string("#version 330 core\n#define TEXTURED ") + (textured ? "1" : "0") + "\n";
}

// Shared by surfaces and lines: linear fog on the distance from the eye.
constexpr const char* kFogUniforms = R"(
uniform bool uFogOn;
uniform vec2 uFog;  // start, end (end > start)
float FogFactor(vec3 eyePosition) {
  return uFogOn ? clamp((uFog.y - length(eyePosition)) / (uFog.y - uFog.x), 0.0, 1.0) : 1.0;
}
)";

// Locations 0 and 1 come from the shape's interleaved position and normal. Locations 2 to 5 are
// read as the columns of the model matrix, and 6 to 8 as colours. The light loop indexes arrays of
// 4, so uLightCount must stay at 4 or below. Fog example: with uFog = (10, 50) and a vertex 30
// from the eye, the factor is (50 - 30) / 40 = 0.5. At 50 or more it is 0 (all fog colour), and at
// 10 or less it is 1.
constexpr const char* kSurfaceVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aModel0;
layout(location = 3) in vec4 aModel1;
layout(location = 4) in vec4 aModel2;
layout(location = 5) in vec4 aModel3;
layout(location = 6) in vec4 aDiffuse;
layout(location = 7) in vec4 aAmbient;
layout(location = 8) in vec4 aEmission;

uniform mat4 uViewProjection;
uniform mat4 uView;
uniform vec4 uEye;  // w = 1: the camera's position; w = 0: the direction towards the camera
uniform vec4 uSceneAmbient;
uniform int uLightCount;
uniform vec3 uLightPosition[4];
uniform vec4 uLightDiffuse[4];
uniform vec4 uLightAmbient[4];

out vec4 vColor;
out float vFog;
#if TEXTURED
out vec3 vObjectPosition;
out vec3 vObjectNormal;
#endif

void main() {
  mat4 model = mat4(aModel0, aModel1, aModel2, aModel3);
  vec4 world = model * vec4(aPosition, 1.0);
  mat3 m = mat3(model);
  // The cofactor matrix is the inverse transpose up to a factor: right under any scale.
  mat3 cofactor = mat3(cross(m[1], m[2]), cross(m[2], m[0]), cross(m[0], m[1]));
  vec3 n = cofactor * aNormal;
  float len = length(n);
  n = len > 0.0 ? n / len : vec3(0.0);
  // No face culling: whichever side faces the camera is lit.
  vec3 toEye = uEye.w > 0.5 ? uEye.xyz - world.xyz : uEye.xyz;
  if (dot(n, toEye) < 0.0) n = -n;
  vec3 c = aEmission.rgb + aAmbient.rgb * uSceneAmbient.rgb;
  for (int i = 0; i < uLightCount; ++i) {
    vec3 d = uLightPosition[i] - world.xyz;
    float dl = length(d);
    vec3 l = dl > 0.0 ? d / dl : n;
    c += aAmbient.rgb * uLightAmbient[i].rgb +
         aDiffuse.rgb * uLightDiffuse[i].rgb * max(dot(n, l), 0.0);
  }
  vColor = vec4(clamp(c, 0.0, 1.0), aDiffuse.a);
  vFog = FogFactor((uView * world).xyz);
#if TEXTURED
  vObjectPosition = aPosition;
  vObjectNormal = aNormal;
#endif
  gl_Position = uViewProjection * world;
}
)";

// Texture modes combine the lit colour with the texel. Replace takes the texel whole, modulate
// multiplies, and blend darkens by the inverted texel. Decal (any other value) mixes by texel
// alpha and keeps the surface alpha, so a texel with alpha 0.25 gives 75% vertex colour. Unblended
// draws force alpha to 1. Blended draws discard almost-clear fragments so they write no depth.
constexpr const char* kSurfaceFragment = R"(
in vec4 vColor;
in float vFog;
uniform bool uBlended;
uniform vec4 uFogColor;
out vec4 fragColor;

#if TEXTURED
in vec3 vObjectPosition;
in vec3 vObjectNormal;
uniform sampler2D uTexture;
uniform int uTextureMode;  // 0 decal, 1 modulate, 2 blend, 3 replace
uniform bool uSpherical;
uniform vec3 uShapeCenter;
uniform vec3 uShapeHalf;

// Box mapping: each face shows the whole picture, upright and unmirrored seen from outside; the
// side is the dominant axis of the object-space normal. Top and bottom have -Z as picture up.
vec2 BoxUv(vec3 p, vec3 n) {
  vec3 q = (p - uShapeCenter) / max(uShapeHalf, vec3(1e-6)) * 0.5;
  vec3 a = abs(n);
  if (a.z >= a.x && a.z >= a.y) return vec2(n.z >= 0.0 ? 0.5 + q.x : 0.5 - q.x, 0.5 - q.y);
  if (a.x >= a.y) return vec2(n.x >= 0.0 ? 0.5 - q.z : 0.5 + q.z, 0.5 - q.y);
  return vec2(0.5 + q.x, n.y >= 0.0 ? 0.5 + q.z : 0.5 - q.z);
}

vec4 SampleTexture() {
  if (!uSpherical) return texture(uTexture, BoxUv(vObjectPosition, vObjectNormal));
  // Spherical mapping: longitude across, latitude down from the top pole.
  vec3 d = vObjectPosition - uShapeCenter;
  d = length(d) > 0.0 ? normalize(d) : vec3(0.0, 0.0, 1.0);
  vec2 uv = vec2(0.5 + atan(d.x, d.z) / 6.28318531, acos(clamp(d.y, -1.0, 1.0)) / 3.14159265);
  // Take derivatives across the longitude seam from a shifted copy so no seam line shows.
  vec2 dx = dFdx(uv), dy = dFdy(uv);
  vec2 shifted = vec2(fract(uv.x + 0.5), uv.y);
  vec2 dx2 = dFdx(shifted), dy2 = dFdy(shifted);
  if (dot(dx2, dx2) + dot(dy2, dy2) < dot(dx, dx) + dot(dy, dy)) {
    dx = dx2;
    dy = dy2;
  }
  return textureGrad(uTexture, uv, dx, dy);
}
#endif

void main() {
  vec4 c = vColor;
#if TEXTURED
  vec4 t = SampleTexture();
  if (uTextureMode == 3) {
    c = t;
  } else if (uTextureMode == 1) {
    c = vColor * t;
  } else if (uTextureMode == 2) {
    c = vec4(vColor.rgb * (vec3(1.0) - t.rgb), vColor.a * t.a);
  } else {
    c = vec4(mix(vColor.rgb, t.rgb, t.a), vColor.a);
  }
#endif
  if (uBlended) {
    if (c.a < 0.5 / 255.0) discard;  // fully clear texels leave depth alone too
  } else {
    c.a = 1.0;
  }
  fragColor = vec4(mix(uFogColor.rgb, c.rgb, vFog), c.a);
}
)";

// Line ends arrive already in world coordinates, so there is no model matrix and no lighting. Only
// the fog factor is computed.
constexpr const char* kLineVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec4 aColor;
uniform mat4 uViewProjection;
uniform mat4 uView;
out vec4 vColor;
out float vFog;
void main() {
  vec4 world = vec4(aPosition, 1.0);
  vColor = aColor;
  vFog = FogFactor((uView * world).xyz);
  gl_Position = uViewProjection * world;
}
)";

// Alpha is always written as 1, so vertex alpha never shows on lines.
constexpr const char* kLineFragment = R"(
in vec4 vColor;
in float vFog;
uniform vec4 uFogColor;
out vec4 fragColor;
void main() { fragColor = vec4(mix(uFogColor.rgb, vColor.rgb, vFog), 1.0); }
)";

}  // namespace

// Vertex stages get the fog function; fragment stages only receive its result through vFog.
std::string SurfaceVertex(bool textured) {
  return Header(textured) + kFogUniforms + kSurfaceVertex;
}
std::string SurfaceFragment(bool textured) {
  return Header(textured) + kSurfaceFragment;
}
// Lines have no texture variant, so TEXTURED is always 0 here.
std::string LineVertex() {
  return Header(false) + kFogUniforms + kLineVertex;
}
std::string LineFragment() {
  return Header(false) + kLineFragment;
}

}  // namespace zelmor::shaders
