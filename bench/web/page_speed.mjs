// The exported page of a world of 10,000 cubes in headless Chromium (software WebGL): the time
// from opening the page to its first picture, and its frame rate while it plays, against the
// frame rate the same browser gets for one mesh of the same triangles drawn by a bare WebGL
// page (the yardstick). Goals: first picture under 3 s; at least half the yardstick's rate.
// Not a test: figures are printed, nothing fails.
//
// The frame rates are of frames drawn back to back, to their end, inside each page: counting
// requestAnimationFrame calls measures the browser's frame pacing and compositing instead, and
// on a software GPU those calls come faster than the frames can be drawn.
//
// usage: node bench/web/page_speed.mjs BENCH_HTML_EXPORT_PROGRAM [WORK_FOLDER]
// (BENCH_HTML_EXPORT_PROGRAM is build-ci/bin/bench_html_export; it writes the page.)
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { createRequire } from 'node:module';
import { fileURLToPath, pathToFileURL } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const require = createRequire(path.join(here, '../../tests/node/package.json'));
const { chromium } = require('playwright-core');

const [program, workArgument] = process.argv.slice(2);
const work = workArgument || fs.mkdtempSync(path.join(os.tmpdir(), 'zelmor-page-speed-'));
fs.mkdirSync(work, { recursive: true });
const pageFile = path.join(work, 'cubes.html');
execFileSync(program, [], { env: { ...process.env, ZELMOR_BENCH_PAGE: pageFile }, stdio: 'inherit' });

const WIDTH = 960;
const HEIGHT = 600;
const FRAMES = 60;
const CUBE_TRIANGLES = 12;
const CUBES = 10000;

// The yardstick: one mesh of the same triangles (every cube's 36 vertices in one buffer, lit per
// vertex by a light at the eye), drawn with one call a frame from the page's own start camera
// at the same size, so that both cover the same pixels.
const data = /<script type="application\/json" id="zelmor-data">([^<]*)<\/script>/.exec(fs.readFileSync(pageFile, 'utf8'));
const camera = JSON.parse(data[1]).view.camera;
const yardstick = `<!DOCTYPE html><html><body style="margin:0;overflow:hidden"><canvas id="c" width="${WIDTH}" height="${HEIGHT}"></canvas><script>
const gl = document.getElementById('c').getContext('webgl2', { antialias: true });
const corner = (i) => [(i & 1) ? 0.2 : -0.2, (i & 2) ? 0.2 : -0.2, (i & 4) ? 0.2 : -0.2];
// Each face counter-clockwise seen from outside, with its outward normal.
const quads = [[[0,2,3,1],[0,0,-1]],[[4,5,7,6],[0,0,1]],[[0,1,5,4],[0,-1,0]],[[2,6,7,3],[0,1,0]],[[0,4,6,2],[-1,0,0]],[[1,3,7,5],[1,0,0]]];
const data = new Float32Array(${CUBES} * 36 * 6);
let k = 0;
for (let n = 0; n < ${CUBES}; ++n) {
  const ox = (n % 100) * 0.5 - 25, oz = Math.floor(n / 100) * 0.5 - 25;
  for (const [q, nrm] of quads) {
    for (const i of [0,1,2,0,2,3]) {
      const p = corner(q[i]);
      data.set([p[0]+ox, p[1], p[2]+oz, nrm[0], nrm[1], nrm[2]], k); k += 6;
    }
  }
}
const sh = (type, src) => { const s = gl.createShader(type); gl.shaderSource(s, src); gl.compileShader(s); return s; };
const prog = gl.createProgram();
gl.attachShader(prog, sh(gl.VERTEX_SHADER, '#version 300 es\\nin vec3 p; in vec3 n; uniform mat4 m; uniform vec3 e; out vec3 c;' +
  'void main(){ c = vec3(0.2) + vec3(0.8) * abs(dot(n, normalize(e - p))); gl_Position = m * vec4(p,1); }'));
gl.attachShader(prog, sh(gl.FRAGMENT_SHADER, '#version 300 es\\nprecision mediump float; in vec3 c; out vec4 o; void main(){ o = vec4(c,1); }'));
gl.linkProgram(prog); gl.useProgram(prog);
const buf = gl.createBuffer(); gl.bindBuffer(gl.ARRAY_BUFFER, buf); gl.bufferData(gl.ARRAY_BUFFER, data, gl.STATIC_DRAW);
const lp = gl.getAttribLocation(prog, 'p'), ln = gl.getAttribLocation(prog, 'n');
gl.enableVertexAttribArray(lp); gl.vertexAttribPointer(lp, 3, gl.FLOAT, false, 24, 0);
gl.enableVertexAttribArray(ln); gl.vertexAttribPointer(ln, 3, gl.FLOAT, false, 24, 12);
gl.enable(gl.DEPTH_TEST);
const sub = (x, y) => [x[0]-y[0], x[1]-y[1], x[2]-y[2]];
const cross = (x, y) => [x[1]*y[2]-x[2]*y[1], x[2]*y[0]-x[0]*y[2], x[0]*y[1]-x[1]*y[0]];
const unit = (x) => { const l = Math.hypot(...x); return [x[0]/l, x[1]/l, x[2]/l]; };
const dot = (x, y) => x[0]*y[0]+x[1]*y[1]+x[2]*y[2];
const cam = ${JSON.stringify(camera)};
const e = cam.position, fw = unit(sub(cam.target, e)), r = unit(cross(fw, cam.up)), up = cross(r, fw);
const v = [r[0], up[0], -fw[0], 0, r[1], up[1], -fw[1], 0, r[2], up[2], -fw[2], 0, -dot(r,e), -dot(up,e), dot(fw,e), 1];
const f = 1 / Math.tan(cam.yfov * Math.PI / 360), asp = ${WIDTH} / ${HEIGHT}, zn = cam.near, zf = cam.far;
const p = [f/asp,0,0,0, 0,f,0,0, 0,0,(zf+zn)/(zn-zf),-1, 0,0,2*zf*zn/(zn-zf),0];
const m = new Float32Array(16);
for (let i = 0; i < 4; ++i) for (let j = 0; j < 4; ++j) { let s = 0; for (let q = 0; q < 4; ++q) s += p[q*4+j] * v[i*4+q]; m[i*4+j] = s; }
gl.uniformMatrix4fv(gl.getUniformLocation(prog, 'm'), false, m);
gl.uniform3fv(gl.getUniformLocation(prog, 'e'), e);
function draw() {
  gl.clearColor(0.1, 0.2, 0.4, 1); gl.clear(gl.COLOR_BUFFER_BIT | gl.DEPTH_BUFFER_BIT);
  gl.drawArrays(gl.TRIANGLES, 0, ${CUBES} * 36);
}
// As the page's zelmorPage.timeFrames: frames back to back, the time until the last is drawn.
window.timeFrames = (count) => {
  const start = performance.now();
  for (let i = 0; i < count; ++i) draw();
  gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, new Uint8Array(4));
  return performance.now() - start;
};
draw();
</script></body></html>`;
const yardstickFile = path.join(work, 'one-mesh.html');
fs.writeFileSync(yardstickFile, yardstick);

const launch = () =>
  chromium.launch({
    executablePath: '/usr/bin/chromium',
    args: ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--ignore-gpu-blocklist'],
  });
const open = async (browser, file) => {
  const context = await browser.newContext({ viewport: { width: WIDTH, height: HEIGHT }, deviceScaleFactor: 1 });
  const page = await context.newPage();
  await page.goto(pathToFileURL(file).href);
  return page;
};

// Frames per second of `FRAMES` frames drawn back to back, after a few to warm up.
async function rate(page, timeFrames) {
  await page.evaluate(timeFrames, 5);
  return (FRAMES * 1000) / (await page.evaluate(timeFrames, FRAMES));
}

// The page and the yardstick take turns, each in a browser of its own, so that both see the same
// load of a shared machine; the figures are the medians of the rounds.
const ROUNDS = 3;
const median = (list) => [...list].sort((x, y) => x - y)[Math.floor(list.length / 2)];
const results = { wall: [], shown: [], page: [], bare: [], steps: [], calls: [] };
let failed = '';
for (let round = 0; round < ROUNDS; ++round) {
  let browser = await launch();
  const opened = Date.now();
  const page = await open(browser, pageFile);
  await page.waitForFunction(() => window.zelmorPage && (window.zelmorPage.ready || window.zelmorPage.failed), null, { timeout: 120000 });
  results.wall.push((Date.now() - opened) / 1000);
  failed = failed || (await page.evaluate(() => window.zelmorPage.failed));
  // In the page's own clock: from the start of the navigation to the frame after the first
  // picture was drawn (its work done), and the viewer's steps before it.
  const timing = await page.evaluate(() => ({
    steps: performance.getEntriesByType('mark').map((m) => `${m.name} ${(m.startTime / 1000).toFixed(2)}`).join(', '),
    shown: window.zelmorPage.shownAt,
  }));
  results.shown.push(timing.shown / 1000);
  results.steps.push(timing.steps);
  // The page plays its animation while it draws.
  results.page.push(await rate(page, (n) => window.zelmorPage.timeFrames(n)));
  results.calls.push(await page.evaluate(() => window.zelmorPage.drawCalls));
  await browser.close();

  browser = await launch();
  const bare = await open(browser, yardstickFile);
  results.bare.push(await rate(bare, (n) => window.timeFrames(n)));
  await browser.close();
  console.error(`round ${round + 1}: first picture ${results.shown[round].toFixed(2)} s, ${results.page[round].toFixed(1)} vs ${results.bare[round].toFixed(1)} frames/s`);
}

const figures = (list, digits) => `${median(list).toFixed(digits)} (${list.map((x) => x.toFixed(digits)).join(', ')})`;
console.log(`page size: ${(fs.statSync(pageFile).size / 1e6).toFixed(2)} MB; ${CUBES} cubes, ${CUBES * CUBE_TRIANGLES} triangles; ${WIDTH}x${HEIGHT}`);
if (failed) console.log(`the page failed: ${failed}`);
console.log(`first picture on screen: ${figures(results.shown, 2)} s from the navigation's start (goal < 3 s)`);
console.log(`first picture as the driver sees it: ${figures(results.wall, 2)} s`);
for (const steps of results.steps) console.log(`  viewer's steps (s): ${steps}`);
console.log(`page while playing: ${figures(results.page, 2)} frames/s, ${median(results.calls)} draw calls a frame`);
console.log(`one mesh of the same triangles: ${figures(results.bare, 2)} frames/s`);
const ratios = results.page.map((x, i) => x / results.bare[i]);
console.log(`ratio: ${figures(ratios, 2)} (goal >= 0.5)`);
