// The world as the glTF loader hands it over, made ready to be shown as the editor shows it.
import { InstancedMesh, PropertyBinding } from 'three';
import { GLTFLoader } from 'three/examples/jsm/loaders/GLTFLoader.js';
import { editorMaterial, sharedUniforms } from './shading.js';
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

// Meshes that no animation moves and that share their shape and material are drawn as one
// instanced mesh: a world of thousands of still objects costs a few draw calls.
function instanceStillMeshes(scene, moved) {
  scene.updateMatrixWorld(true);
  const groups = new Map();
  scene.traverse((object) => {
    if (!object.isMesh || object.isInstancedMesh) return;
    for (let o = object; o; o = o.parent) if (moved.has(o)) return;
    const key = object.geometry.uuid + '/' + object.material.uuid;
    if (!groups.has(key)) groups.set(key, []);
    groups.get(key).push(object);
  });
  for (const meshes of groups.values()) {
    if (meshes.length < 2) continue;
    const first = meshes[0];
    const instanced = new InstancedMesh(first.geometry, first.material, meshes.length);
    meshes.forEach((mesh, i) => {
      instanced.setMatrixAt(i, mesh.matrixWorld);
      mesh.removeFromParent();
    });
    instanced.computeBoundingSphere();
    scene.add(instanced);
  }
}

export async function prepareWorld(gltf, view) {
  const { parser } = gltf;
  const scene = gltf.scene;
  const shared = sharedUniforms(view);
  const replaced = new Map();
  const replacement = (source) => {
    if (!replaced.has(source)) replaced.set(source, editorMaterial(source, shared));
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
  instanceStillMeshes(scene, moved);
  return { scene, animations, shared };
}
