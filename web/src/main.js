// The page's viewer: reads the world the page carries, shows it from the editor's perspective
// camera and plays its animations with their sounds.
import {
  Color,
  ColorManagement,
  LinearSRGBColorSpace,
  PerspectiveCamera,
  Vector3,
  WebGLRenderer,
} from 'three';
import { OrbitControls } from 'three/examples/jsm/controls/OrbitControls.js';
import { parseGlb, prepareWorld } from './world.js';
import { Player } from './player.js';
import { Sounds } from './sounds.js';
import { buildControls } from './controls.js';

// Colours are shown as they are stored, as the editor shows them.
ColorManagement.enabled = false;

// What tests and the person at the screen may look at: whether the first picture is on the
// screen (and when, in the page's clock; the viewer's steps are performance marks),
// the animations' names and frame times.
const page = { ready: false, failed: '', frames: 0, animations: [], shownAt: 0 };
window.zelmorPage = page;

function readData() {
  const data = JSON.parse(document.getElementById('zelmor-data').textContent);
  const text = document.getElementById('zelmor-glb').textContent.replace(/\s+/g, '');
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);
  return { data, bytes };
}

function say(line) {
  const message = document.getElementById('zelmor-message');
  message.textContent = line;
  message.hidden = !line;
}

function webglCanvas() {
  const canvas = document.createElement('canvas');
  try {
    const gl = canvas.getContext('webgl2') || canvas.getContext('webgl');
    return gl ? canvas : null;
  } catch {
    return null;
  }
}

function makeCamera(view) {
  const c = view.camera;
  const camera = new PerspectiveCamera(c.yfov, window.innerWidth / window.innerHeight, c.near, c.far);
  const home = {
    position: new Vector3(...c.position),
    target: new Vector3(...c.target),
    up: new Vector3(...c.up),
  };
  return { camera, home };
}

// Lights that the editor hangs on its camera go with the camera as the viewer moves it.
function placeLights(view, camera, shared) {
  (view.lights || []).forEach((light, i) => {
    if (i >= shared.uLightPosition.value.length) return;
    const p = shared.uLightPosition.value[i].set(...light.position);
    if (light.camera) p.applyMatrix4(camera.matrixWorld);
  });
  shared.uEye.value.setFromMatrixPosition(camera.matrixWorld);
}

let texts = {};

async function start() {
  performance.mark('script');
  const { data, bytes } = readData();
  performance.mark('readData');
  texts = data.texts;
  document.title = data.title;
  document.getElementById('zelmor-made').textContent = texts.madeWith;
  const canvas = webglCanvas();
  if (!canvas) {
    say(texts.noWebGL);
    page.failed = 'webgl';
    return;
  }
  say(texts.loading);
  const view = data.view;
  const renderer = new WebGLRenderer({ canvas, antialias: true });
  renderer.outputColorSpace = LinearSRGBColorSpace;
  renderer.setPixelRatio(window.devicePixelRatio || 1);
  renderer.setSize(window.innerWidth, window.innerHeight);
  renderer.setClearColor(new Color(...view.background));
  document.getElementById('zelmor-view').appendChild(canvas);
  performance.mark('renderer');

  const gltf = await parseGlb(bytes);
  performance.mark('parseGlb');
  const world = await prepareWorld(gltf, view);
  performance.mark('prepareWorld');
  const { camera, home } = makeCamera(view);
  const controls = new OrbitControls(camera, canvas);
  const goHome = () => {
    camera.up.copy(home.up);
    camera.position.copy(home.position);
    controls.target.copy(home.target);
    camera.lookAt(home.target);
    controls.update();
  };
  goHome();

  const sounds = new Sounds();
  const player = new Player(world.animations, sounds);
  page.state = () => ({ animation: player.current, time: player.time, playing: player.playing });
  page.animations = world.animations.map((a) => ({
    name: a.name,
    duration: a.duration,
    frameStarts: a.frameStarts,
  }));
  const first = Math.max(0, world.animations.findIndex((a) => a.name === data.animation));
  if (world.animations.length > 0) player.select(first);

  let dirty = true;
  const draw = () => {
    camera.updateMatrixWorld();
    placeLights(view, camera, world.shared);
    renderer.render(world.scene, camera);
    page.frames += 1;
    page.drawCalls = renderer.info.render.calls;
    dirty = false;
  };
  controls.addEventListener('change', () => (dirty = true));
  player.onChange(() => (dirty = true));

  buildControls({ texts, player, sounds, goHome: () => { goHome(); dirty = true; } });
  // The first gesture lets the page make sound.
  const unlock = () => sounds.unlock();
  for (const type of ['pointerdown', 'keydown', 'touchend']) window.addEventListener(type, unlock, true);

  const resize = () => {
    camera.aspect = window.innerWidth / Math.max(window.innerHeight, 1);
    camera.updateProjectionMatrix();
    renderer.setSize(window.innerWidth, window.innerHeight);
    dirty = true;
  };
  window.addEventListener('resize', resize);

  // For the speed benchmark: plays `count` frames of 1/60 s back to back and gives the
  // milliseconds until the last is drawn, without the browser's compositing and frame pacing.
  page.timeFrames = (count) => {
    const gl = renderer.getContext();
    const start = performance.now();
    for (let i = 0; i < count; ++i) {
      player.advance(1 / 60);
      draw();
    }
    gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, new Uint8Array(4));
    return performance.now() - start;
  };

  say('');
  draw();
  performance.mark('firstDraw');
  let last = performance.now();
  const tick = (now) => {
    // The frame after the first picture's: that picture is on the screen.
    if (!page.ready) {
      page.shownAt = performance.now();
      page.ready = true;
    }
    player.advance((now - last) / 1000);
    last = now;
    if (dirty || player.playing) draw();
    requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);
  if (world.animations.length > 0) player.setPlaying(true);
}

start().catch((error) => {
  page.failed = String(error && error.message ? error.message : error);
  say(`${texts.failed || ''} ${page.failed}`.trim());
});
