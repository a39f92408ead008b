// The world as the glTF loader hands it over, made ready to be shown as the editor shows it.
import {
  BufferAttribute,
  BufferGeometry,
  InstancedMesh,
  Matrix3,
  Matrix4,
  Mesh,
  PropertyBinding,
  Vector3,
} from 'three';
import { GLTFLoader } from 'three/examples/jsm/loaders/GLTFLoader.js';
import { editorMaterial, sharedDefines, sharedUniforms, worldSpaceMaterial } from './shading.js';
import { buildTracks } from './player.js';

export function parseGlb(bytes) {
  return new Promise((resolve, reject) => {
    new GLTFLoader().parse(bytes.buffer, '', resolve, reject);
  });
}

// The colour keys of one animation, read from its glTF animation pointers.
async function colourChannels(parser, index, materialsOf) {
  const def = parser.json.animations[index];
  const channels = [];
  for (const channel of def.channels) {
    const pointer = channel.target.extensions?.KHR_animation_pointer?.pointer;
    const match = /^\/materials\/(\d+)\/pbrMetallicRoughness\/baseColorFactor$/.exec(pointer || '');
    if (channel.target.path !== 'pointer' || !match) continue;
    const sampler = def.samplers[channel.sampler];
    const [input, output, source] = await Promise.all([
      parser.getDependency('accessor', sampler.input),
      parser.getDependency('accessor', sampler.output),
      parser.getDependency('material', Number(match[1])),
    ]);
    channels.push({
      times: input.array,
      values: output.array,
      materials: materialsOf(source),
    });
  }
  return channels;
}

// The bytes of a sound carried in the buffer, or null.
async function soundOf(parser, extras) {
  const sound = extras.sound;
  if (!sound || typeof sound.bufferView !== 'number') return null;
  const bytes = await parser.getDependency('bufferView', sound.bufferView);
  return { bytes, startTime: Number(sound.startTime) || 0 };
}

// Still shapes up to this many corners are merged into one mesh per surface, in world space: a
// world of thousands of small still objects costs one draw call per surface and no per-corner
// matrix work. Larger shapes are drawn as instances of one shape.
const MERGE_CORNERS = 5000;
// The most corners one merged mesh holds (its positions, normals and texture coordinates).
const MERGED_LIMIT = 1 << 22;

function isStill(object, moved) {
  for (let o = object; o; o = o.parent) if (moved.has(o)) return false;
  return true;
}

// Transparent surfaces keep their objects, so that they are sorted by distance as before.
function mergeable(mesh) {
  const g = mesh.geometry;
  return (
    !mesh.material.transparent &&
    g.attributes.position.count <= MERGE_CORNERS &&
    Object.keys(g.morphAttributes).length === 0
  );
}

// pieces: [{geometry, matrix}], each shape where the world has it.
function mergeInWorld(pieces, material) {
  let corners = 0;
  let indices = 0;
  for (const { geometry: g } of pieces) {
    corners += g.attributes.position.count;
    indices += g.index ? g.index.count : g.attributes.position.count;
  }
  const textured = !!material.uniforms.map;
  const position = new Float32Array(corners * 3);
  const normal = new Float32Array(corners * 3);
  const uv = textured ? new Float32Array(corners * 2) : null;
  const index = corners > 65535 ? new Uint32Array(indices) : new Uint16Array(indices);
  const p = new Vector3();
  const n = new Vector3();
  const normalMatrix = new Matrix3();
  let base = 0;
  let k = 0;
  for (const { geometry: g, matrix } of pieces) {
    const { position: from, normal: normals, uv: texture } = g.attributes;
    normalMatrix.getNormalMatrix(matrix);
    for (let i = 0; i < from.count; ++i) {
      p.fromBufferAttribute(from, i).applyMatrix4(matrix).toArray(position, (base + i) * 3);
      if (normals) {
        n.fromBufferAttribute(normals, i).applyMatrix3(normalMatrix);
        const length = n.length();
        if (length > 0) n.divideScalar(length);
        n.toArray(normal, (base + i) * 3);
      }
      if (uv && texture) {
        uv[(base + i) * 2] = texture.getX(i);
        uv[(base + i) * 2 + 1] = texture.getY(i);
      }
    }
    if (g.index) for (let j = 0; j < g.index.count; ++j) index[k++] = base + g.index.getX(j);
    else for (let j = 0; j < from.count; ++j) index[k++] = base + j;
    base += from.count;
  }
  const geometry = new BufferGeometry();
  geometry.setAttribute('position', new BufferAttribute(position, 3));
  geometry.setAttribute('normal', new BufferAttribute(normal, 3));
  if (uv) geometry.setAttribute('uv', new BufferAttribute(uv, 2));
  geometry.setIndex(new BufferAttribute(index, 1));
  geometry.computeBoundingSphere();
  return new Mesh(geometry, worldSpaceMaterial(material));
}

// The shapes of a still mesh where the world has them: one, or one per instance.
function piecesOf(mesh) {
  if (!mesh.isInstancedMesh) return [{ geometry: mesh.geometry, matrix: mesh.matrixWorld }];
  const pieces = [];
  for (let i = 0; i < mesh.count; ++i) {
    const matrix = new Matrix4();
    mesh.getMatrixAt(i, matrix);
    pieces.push({ geometry: mesh.geometry, matrix: matrix.premultiply(mesh.matrixWorld) });
  }
  return pieces;
}

// Meshes that no animation moves: small shapes merged per surface, larger ones that share
// shape and surface drawn as one instanced mesh. A mesh that holds other objects stays.
function gatherStillMeshes(scene, moved) {
  scene.updateMatrixWorld(true);
  const merged = new Map();
  const instanced = new Map();
  scene.traverse((object) => {
    if (!object.isMesh || object.children.length > 0 || !isStill(object, moved)) return;
    if (object.isInstancedMesh && !mergeable(object)) return;
    const [groups, key] = mergeable(object)
      ? [merged, object.material.uuid]
      : [instanced, object.geometry.uuid + '/' + object.material.uuid];
    if (!groups.has(key)) groups.set(key, []);
    groups.get(key).push(object);
  });
  const added = [];
  for (const meshes of merged.values()) {
    const pieces = meshes.flatMap(piecesOf);
    if (pieces.length < 2) continue;
    for (const mesh of meshes) mesh.removeFromParent();
    let part = [];
    let corners = 0;
    const flush = () => {
      if (part.length > 0) added.push(mergeInWorld(part, meshes[0].material));
      part = [];
      corners = 0;
    };
    for (const piece of pieces) {
      const count = piece.geometry.attributes.position.count;
      if (corners + count > MERGED_LIMIT) flush();
      part.push(piece);
      corners += count;
    }
    flush();
  }
  for (const meshes of instanced.values()) {
    if (meshes.length < 2) continue;
    const first = meshes[0];
    const mesh = new InstancedMesh(first.geometry, first.material, meshes.length);
    meshes.forEach((m, i) => {
      mesh.setMatrixAt(i, m.matrixWorld);
      m.removeFromParent();
    });
    mesh.computeBoundingSphere();
    added.push(mesh);
  }
  for (const mesh of added) scene.add(mesh);
}

export async function prepareWorld(gltf, view) {
  const { parser } = gltf;
  const scene = gltf.scene;
  const shared = sharedUniforms(view);
  const defines = sharedDefines(view);
  const replaced = new Map();
  const replacement = (source) => {
    if (!replaced.has(source)) replaced.set(source, editorMaterial(source, shared, defines));
    return replaced.get(source);
  };
  scene.traverse((object) => {
    if (object.isMesh) object.material = replacement(object.material);
  });
  const materialsOf = (source) => (replaced.has(source) ? [replaced.get(source)] : []);

  const animations = [];
  const moved = new Set();
  const defs = parser.json.animations || [];
  for (let i = 0; i < gltf.animations.length && i < defs.length; ++i) {
    const clip = gltf.animations[i];
    const extras = defs[i].extras || {};
    const colours = await colourChannels(parser, i, materialsOf);
    for (const track of clip.tracks) {
      const node = PropertyBinding.findNode(scene, PropertyBinding.parseTrackName(track.name).nodeName);
      if (node) moved.add(node);
    }
    for (const c of colours) for (const m of c.materials) m.userData.coloured = true;
    animations.push({
      name: clip.name,
      loop: !!extras.loop,
      next: extras.next ?? '',
      duration: Math.max(Number(extras.duration) || clip.duration, 0),
      frameStarts: extras.frameStarts || [0],
      tracks: buildTracks(clip, scene, colours),
      sound: await soundOf(parser, extras),
    });
  }
  gatherStillMeshes(scene, moved);
  return { scene, animations, shared };
}
