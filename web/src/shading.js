// Surfaces lit as the editor's views light them: per vertex, ambient plus diffuse from point
// lights without attenuation, no shine, both sides lit, linear fog on the distance from the eye.
// Colours are used as they are stored (no colour-space conversion), as the editor does.
import { DoubleSide, ShaderMaterial, Vector3, Vector4 } from 'three';

export const MAX_LIGHTS = 4;

const vertexShader = /* glsl */ `
uniform vec3 uEye;
uniform vec4 uDiffuse;
uniform vec4 uAmbient;
uniform vec4 uEmission;
uniform vec3 uSceneAmbient;
uniform vec3 uLightPosition[${MAX_LIGHTS}];
uniform vec3 uLightDiffuse[${MAX_LIGHTS}];
uniform vec3 uLightAmbient[${MAX_LIGHTS}];
uniform vec2 uFog;
varying vec4 vColor;
varying float vFog;
#ifdef USE_MAP
varying vec2 vUv;
#endif

void main() {
#ifdef WORLD_SPACE
  // Merged geometry: positions and unit normals are already in the world.
  vec4 world = vec4(position, 1.0);
  vec3 n = normal;
#else
  mat4 model = modelMatrix;
#ifdef USE_INSTANCING
  model = modelMatrix * instanceMatrix;
#endif
  vec4 world = model * vec4(position, 1.0);
  mat3 m = mat3(model);
  // The cofactor matrix is the inverse transpose up to a factor: right under any scale.
  mat3 cofactor = mat3(cross(m[1], m[2]), cross(m[2], m[0]), cross(m[0], m[1]));
  vec3 n = cofactor * normal;
  float len = length(n);
  n = len > 0.0 ? n / len : vec3(0.0);
#endif
  if (dot(n, uEye - world.xyz) < 0.0) n = -n;
  vec3 c = uEmission.rgb + uAmbient.rgb * uSceneAmbient;
  // The lights are the page's own and never change: their number is fixed when compiled.
  for (int i = 0; i < LIGHT_COUNT; ++i) {
    vec3 d = uLightPosition[i] - world.xyz;
    float dl = length(d);
    vec3 l = dl > 0.0 ? d / dl : n;
    c += uAmbient.rgb * uLightAmbient[i] + uDiffuse.rgb * uLightDiffuse[i] * max(dot(n, l), 0.0);
  }
  vColor = vec4(clamp(c, 0.0, 1.0), uDiffuse.a);
  vec4 eyePosition = viewMatrix * world;
#ifdef FOG_ON
  vFog = clamp((uFog.y - length(eyePosition.xyz)) / (uFog.y - uFog.x), 0.0, 1.0);
#else
  vFog = 1.0;
#endif
#ifdef USE_MAP
  vUv = uv;
#endif
  gl_Position = projectionMatrix * eyePosition;
}
`;

const fragmentShader = /* glsl */ `
uniform vec3 uFogColor;
uniform bool uBlended;
varying vec4 vColor;
varying float vFog;
#ifdef USE_MAP
uniform sampler2D map;
uniform int uTextureMode;  // 0 decal, 1 modulate, 2 blend, 3 replace
varying vec2 vUv;
#endif

void main() {
  vec4 c = vColor;
#ifdef USE_MAP
  vec4 t = texture2D(map, vUv);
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
    if (c.a < 0.5 / 255.0) discard;
  } else {
    c.a = 1.0;
  }
  gl_FragColor = vec4(mix(uFogColor, c.rgb, vFog), c.a);
}
`;

const TEXTURE_MODES = { decal: 0, modulate: 1, blend: 2, replace: 3 };

// The uniforms every surface shares: the eye, the lights and the fog. Updated in place.
export function sharedUniforms(view) {
  const lights = (view.lights || []).slice(0, MAX_LIGHTS);
  const fill = (key) => {
    const list = lights.map((l) => new Vector3(...l[key]));
    while (list.length < MAX_LIGHTS) list.push(new Vector3());
    return list;
  };
  return {
    uEye: { value: new Vector3() },
    uSceneAmbient: { value: new Vector3(...view.sceneAmbient) },
    uLightPosition: { value: fill('position') },
    uLightDiffuse: { value: fill('diffuse') },
    uLightAmbient: { value: fill('ambient') },
    uFog: { value: view.fog ? [view.fog[0], Math.max(view.fog[1], view.fog[0] + 1e-3)] : [0, 1] },
    uFogColor: { value: new Vector3(...view.background) },
  };
}

// What every surface's shaders are compiled with: the number of lights, whether there is fog.
export function sharedDefines(view) {
  const defines = { LIGHT_COUNT: Math.min((view.lights || []).length, MAX_LIGHTS) };
  if (view.fog) defines.FOG_ON = '';
  return defines;
}

// The editor's material for a surface the glTF loader made. Its extras carry what glTF does
// not say: the diffuse colour under a picture, the ambient colour and the picture's mode.
export function editorMaterial(source, shared, sharedDefs) {
  const extras = source.userData || {};
  const base = source.color;
  const diffuse = extras.diffuse || [base.r, base.g, base.b, source.opacity];
  const ambient = [...(extras.ambient || [0.2, 0.2, 0.2]).slice(0, 3), 1];
  const e = source.emissive;
  const blended = source.transparent;
  const uniforms = {
    ...shared,
    uDiffuse: { value: new Vector4(...diffuse) },
    uAmbient: { value: new Vector4(...ambient) },
    uEmission: { value: new Vector4(e.r, e.g, e.b, 1) },
    uBlended: { value: blended },
  };
  const defines = { ...sharedDefs };
  if (source.map) {
    // The picture's bytes as they are: the editor samples them without conversion.
    source.map.colorSpace = '';
    source.map.needsUpdate = true;
    uniforms.map = { value: source.map };
    uniforms.uTextureMode = { value: TEXTURE_MODES[extras.textureMode] ?? 0 };
    defines.USE_MAP = '';
  }
  const material = new ShaderMaterial({
    name: source.name,
    uniforms,
    defines,
    vertexShader,
    fragmentShader,
    side: DoubleSide,
    transparent: blended,
  });
  material.userData.textured = !!source.map;
  material.userData.textureMode = extras.textureMode;
  return material;
}

// The same surface for geometry merged into world space. It shares the uniforms, so a colour
// key set on the first reaches both.
export function worldSpaceMaterial(material) {
  const merged = new ShaderMaterial({
    name: material.name,
    uniforms: material.uniforms,
    defines: { ...material.defines, WORLD_SPACE: '' },
    vertexShader,
    fragmentShader,
    side: material.side,
    transparent: material.transparent,
  });
  merged.userData = material.userData;
  return merged;
}

// A colour key of an animation: the colour glTF carries (white under a picture that shows as
// it is) stands for the diffuse colour.
export function setColour(material, rgba) {
  const mode = material.userData.textureMode;
  if (material.userData.textured && mode !== 'modulate' && mode !== 'blend') {
    material.uniforms.uDiffuse.value.w = rgba[3];
    return;
  }
  material.uniforms.uDiffuse.value.set(rgba[0], rgba[1], rgba[2], rgba[3]);
}
