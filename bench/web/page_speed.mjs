// The exported page of a world of 10,000 cubes in headless Chromium (software WebGL): the time
// from opening the page to its first picture, and its frame rate while it plays, against the
// frame rate the same browser gets for one mesh of the same triangles drawn by a bare WebGL
// page (the yardstick). Goals: first picture under 3 s; at least half the yardstick's rate.
// Not a test: figures are printed, nothing fails.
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
const SECONDS = 5;
const CUBE_TRIANGLES = 12;
const CUBES = 10000;

// One mesh of the same triangles: every cube's 36 vertices in one buffer, lit by a normal, drawn
// with one call a frame while the camera turns.
const yardstick = `<!DOCTYPE html><html><body style="margin:0"><canvas id="c" width="${WIDTH}" height="${HEIGHT}"></canvas><script>
const gl = document.getElementById('c').getContext('webgl2', { antialias: true });
const faces = [[0,1,2,0,2,3]];
const corner = (i) => [(i & 1) ? 0.2 : -0.2, (i & 2) ? 0.2 : -0.2, (i & 4) ? 0.2 : -0.2];
const quads = [[0,1,3,2],[4,6,7,5],[0,4,5,1],[2,3,7,6],[0,2,6,4],[1,5,7,3]];
const data = new Float32Array(${CUBES} * 36 * 6);
let k = 0;
for (let n = 0; n < ${CUBES}; ++n) {
  const ox = (n % 100) * 0.5 - 25, oz = Math.floor(n / 100) * 0.5 - 25;
  for (const q of quads) {
    const a = corner(q[0]), b = corner(q[1]), c = corner(q[2]);
    const u = [b[0]-a[0], b[1]-a[1], b[2]-a[2]], v = [c[0]-a[0], c[1]-a[1], c[2]-a[2]];
    const nrm = [u[1]*v[2]-u[2]*v[1], u[2]*v[0]-u[0]*v[2], u[0]*v[1]-u[1]*v[0]];
    for (const i of [0,1,2,0,2,3]) {
      const p = corner(q[i]);
      data.set([p[0]+ox, p[1], p[2]+oz, nrm[0], nrm[1], nrm[2]], k); k += 6;
    }
  }
}
const sh = (type, src) => { const s = gl.createShader(type); gl.shaderSource(s, src); gl.compileShader(s); return s; };
const prog = gl.createProgram();
gl.attachShader(prog, sh(gl.VERTEX_SHADER, '#version 300 es\\nin vec3 p; in vec3 n; uniform mat4 m; out vec3 c;' +
  'void main(){ c = vec3(0.2) + vec3(0.8) * max(dot(normalize(n), normalize(vec3(0.3,1,0.5))), 0.0); gl_Position = m * vec4(p,1); }'));
gl.attachShader(prog, sh(gl.FRAGMENT_SHADER, '#version 300 es\\nprecision mediump float; in vec3 c; out vec4 o; void main(){ o = vec4(c,1); }'));
gl.linkProgram(prog); gl.useProgram(prog);
const buf = gl.createBuffer(); gl.bindBuffer(gl.ARRAY_BUFFER, buf); gl.bufferData(gl.ARRAY_BUFFER, data, gl.STATIC_DRAW);
const lp = gl.getAttribLocation(prog, 'p'), ln = gl.getAttribLocation(prog, 'n');
gl.enableVertexAttribArray(lp); gl.vertexAttribPointer(lp, 3, gl.FLOAT, false, 24, 0);
gl.enableVertexAttribArray(ln); gl.vertexAttribPointer(ln, 3, gl.FLOAT, false, 24, 12);
gl.enable(gl.DEPTH_TEST);
const um = gl.getUniformLocation(prog, 'm');
window.frames_ = 0;
function frame(t) {
  const a = t / 3000, f = 1 / Math.tan(0.35), asp = ${WIDTH} / ${HEIGHT}, zn = 0.1, zf = 1000;
  const ex = Math.sin(a) * 52, ez = Math.cos(a) * 52, ey = 25;
  const l = Math.hypot(ex, ey, ez), fw = [-ex/l, -ey/l, -ez/l];
  let r = [fw[2], 0, -fw[0]]; const rl = Math.hypot(r[0], r[2]); r = [r[0]/rl, 0, r[2]/rl];
  const up = [r[1]*fw[2]-r[2]*fw[1], r[2]*fw[0]-r[0]*fw[2], r[0]*fw[1]-r[1]*fw[0]];
  const dot = (x, y) => x[0]*y[0]+x[1]*y[1]+x[2]*y[2], e = [ex, ey, ez];
  const v = [r[0], up[0], -fw[0], 0, r[1], up[1], -fw[1], 0, r[2], up[2], -fw[2], 0, -dot(r,e), -dot(up,e), dot(fw,e), 1];
  const p = [f/asp,0,0,0, 0,f,0,0, 0,0,(zf+zn)/(zn-zf),-1, 0,0,2*zf*zn/(zn-zf),0];
  const m = new Float32Array(16);
  for (let i = 0; i < 4; ++i) for (let j = 0; j < 4; ++j) { let s = 0; for (let q = 0; q < 4; ++q) s += p[q*4+j] * v[i*4+q]; m[i*4+j] = s; }
  gl.clearColor(0.1, 0.2, 0.4, 1); gl.clear(gl.COLOR_BUFFER_BIT | gl.DEPTH_BUFFER_BIT);
  gl.uniformMatrix4fv(um, false, m); gl.drawArrays(gl.TRIANGLES, 0, ${CUBES} * 36);
  window.frames_ += 1; requestAnimationFrame(frame);
}
requestAnimationFrame(frame);
</script></body></html>`;
const yardstickFile = path.join(work, 'one-mesh.html');
fs.writeFileSync(yardstickFile, yardstick);

const browser = await chromium.launch({
  executablePath: '/usr/bin/chromium',
  args: ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--ignore-gpu-blocklist', '--disable-frame-rate-limit', '--disable-gpu-vsync'],
});
const context = await browser.newContext({ viewport: { width: WIDTH, height: HEIGHT }, deviceScaleFactor: 1 });

async function rate(page, counter) {
  const start = await page.evaluate(counter);
  await page.waitForTimeout(SECONDS * 1000);
  return ((await page.evaluate(counter)) - start) / SECONDS;
}

const page = await context.newPage();
const opened = Date.now();
await page.goto(pathToFileURL(pageFile).href);
await page.waitForFunction(() => window.zelmorPage && (window.zelmorPage.ready || window.zelmorPage.failed), null, { timeout: 120000 });
const firstPicture = (Date.now() - opened) / 1000;
const failed = await page.evaluate(() => window.zelmorPage.failed);
// The page draws a picture each frame while it plays.
const pageRate = await rate(page, () => window.zelmorPage.frames);
await page.close();

const bare = await context.newPage();
await bare.goto(pathToFileURL(yardstickFile).href);
await bare.waitForTimeout(1000);
const bareRate = await rate(bare, () => window.frames_);
await browser.close();

console.log(`page size: ${(fs.statSync(pageFile).size / 1e6).toFixed(2)} MB; ${CUBES} cubes, ${CUBES * CUBE_TRIANGLES} triangles; ${WIDTH}x${HEIGHT}`);
if (failed) console.log(`the page failed: ${failed}`);
console.log(`first picture: ${firstPicture.toFixed(2)} s (goal < 3 s)`);
console.log(`page while playing: ${pageRate.toFixed(1)} frames/s`);
console.log(`one mesh of the same triangles: ${bareRate.toFixed(1)} frames/s`);
console.log(`ratio: ${(pageRate / bareRate).toFixed(2)} (goal >= 0.5)`);
