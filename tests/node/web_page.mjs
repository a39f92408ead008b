// The exported web page in a real browser (Debian's chromium, headless, software WebGL), opened
// from file:// as a person opens a mailed page:
// - the first picture of each example world, and of still spheres merged into one mesh, matches
//   `zelmor --render` of it at the same size;
// - after seeking to a frame it matches `zelmor --render --animation A --frame F`; playing moves;
// - its world (the .glb it carries) passes the Khronos glTF validator;
// - after a click on play, an animation's sound is heard from its frame, and not once muted;
// - the page logs no error, asks the network for nothing, and says so when WebGL is off.
// usage: node web_page.mjs ZELMOR EXAMPLES_FOLDER WORK_FOLDER
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { chromium } from 'playwright-core';
import validator from 'gltf-validator';

const [zelmor, examples, work] = process.argv.slice(2);
const WIDTH = 320;
const HEIGHT = 240;
// Mean difference per colour channel (0-255) that two pictures of the same view stay under:
// both draw the same triangles, but rasterise and blend edges a little differently.
const SAME_VIEW = 6;
// The same for the still spheres below, whose only difference is the render's grid (about 1.3).
const SAME_SHADING = 2;

fs.rmSync(work, { recursive: true, force: true });
fs.mkdirSync(path.join(work, 'config'), { recursive: true });
// No user options: the default background and language on both sides.
const env = { ...process.env, XDG_CONFIG_HOME: path.join(work, 'config') };
const run = (args) => execFileSync(zelmor, args, { env, stdio: ['ignore', 'pipe', 'pipe'] });

let passed = 0;
let failed = 0;
function check(ok, what) {
  if (ok) {
    passed += 1;
  } else {
    failed += 1;
    console.log(`FAILED: ${what}`);
  }
}

const browserArgs = ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--ignore-gpu-blocklist'];
const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: browserArgs });
const context = await browser.newContext({ viewport: { width: WIDTH, height: HEIGHT }, deviceScaleFactor: 1 });
// What the page sends to the loudspeakers: every node that feeds the output also feeds an
// analyser, whose level the test reads; and how many sounds were started.
await context.addInitScript(() => {
  const heard = { started: 0, analysers: [] };
  window.zelmorHeard = heard;
  const start = AudioBufferSourceNode.prototype.start;
  AudioBufferSourceNode.prototype.start = function (...args) {
    heard.started += 1;
    return start.apply(this, args);
  };
  const connect = AudioNode.prototype.connect;
  AudioNode.prototype.connect = function (target, ...args) {
    const result = connect.call(this, target, ...args);
    if (target instanceof AudioDestinationNode) {
      const analyser = this.context.createAnalyser();
      connect.call(this, analyser);
      heard.analysers.push(analyser);
    }
    return result;
  };
  heard.level = () => {
    let most = 0;
    for (const a of heard.analysers) {
      const samples = new Float32Array(a.fftSize);
      a.getFloatTimeDomainData(samples);
      for (const v of samples) most = Math.max(most, Math.abs(v));
    }
    return most;
  };
});

// Mean absolute difference per channel of two PNG pictures of the same size, measured in a
// blank page of the browser (which decodes PNG).
const scratch = await context.newPage();
async function meanDifference(a, b) {
  return scratch.evaluate(
    async ([x, y]) => {
      const pixels = async (png) => {
        const image = await createImageBitmap(await (await fetch(`data:image/png;base64,${png}`)).blob());
        const canvas = new OffscreenCanvas(image.width, image.height);
        const g = canvas.getContext('2d');
        g.drawImage(image, 0, 0);
        return g.getImageData(0, 0, image.width, image.height);
      };
      const [p, q] = [await pixels(x), await pixels(y)];
      if (p.width !== q.width || p.height !== q.height) return 255;
      let sum = 0;
      for (let i = 0; i < p.data.length; i += 4)
        for (let c = 0; c < 3; ++c) sum += Math.abs(p.data[i + c] - q.data[i + c]);
      return sum / (p.width * p.height * 3);
    },
    [a.toString('base64'), b.toString('base64')],
  );
}

// Opens a page and records what it logs as errors and what it asks for besides itself.
async function openPage(file, ctx = context) {
  const page = await ctx.newPage();
  const url = pathToFileURL(file).href;
  const problems = [];
  page.on('pageerror', (e) => problems.push(`error: ${e.message}`));
  page.on('console', (m) => {
    if (m.type() === 'error') problems.push(`console: ${m.text()}`);
  });
  page.on('request', (r) => {
    const u = r.url();
    if (u !== url && !u.startsWith('data:') && !u.startsWith('blob:')) problems.push(`request: ${u}`);
  });
  await page.goto(url);
  await page.waitForFunction(() => window.zelmorPage && (window.zelmorPage.ready || window.zelmorPage.failed), null, {
    timeout: 60000,
  });
  return { page, problems };
}

// The view alone: the bar and the line under it are hidden for the picture.
async function viewPicture(page) {
  await page.evaluate(() => {
    for (const id of ['zelmor-ui', 'zelmor-made']) document.getElementById(id).style.visibility = 'hidden';
  });
  const shot = await page.screenshot();
  await page.evaluate(() => {
    for (const id of ['zelmor-ui', 'zelmor-made']) document.getElementById(id).style.visibility = '';
  });
  return shot;
}

// The .glb a page carries, as its JSON.
function glbOf(html) {
  const text = /<script type="application\/octet-stream" id="zelmor-glb">([^<]*)<\/script>/.exec(html)[1];
  const bytes = Buffer.from(text.replace(/\s+/g, ''), 'base64');
  return { bytes, json: JSON.parse(bytes.subarray(20, 20 + bytes.readUInt32LE(12)).toString('utf8')) };
}

// The loudest sample the page sends out over `ms` milliseconds.
async function loudness(page, ms) {
  return page.evaluate(async (span) => {
    let most = 0;
    for (const end = performance.now() + span; performance.now() < end; ) {
      most = Math.max(most, window.zelmorHeard.level());
      await new Promise((r) => setTimeout(r, 20));
    }
    return most;
  }, ms);
}

async function pause(page) {
  const play = page.locator('#zelmor-play');
  if ((await play.count()) === 0) return;
  const playing = await page.evaluate(() => document.getElementById('zelmor-play').textContent);
  const texts = JSON.parse(await page.locator('#zelmor-data').textContent()).texts;
  if (playing === texts.pause) await play.click();
}

// Drags nothing: sets the time bar as a person's drag ends on a value.
async function seek(page, seconds) {
  await page.locator('#zelmor-time').evaluate((bar, s) => {
    bar.value = String(s);
    bar.dispatchEvent(new Event('input', { bubbles: true }));
    bar.dispatchEvent(new Event('change', { bubbles: true }));
  }, seconds);
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
}

// Still spheres of one surface, merged by the viewer into one mesh: one squashed and turned, one
// in a group that is itself stretched. Their lighting shows whether the merged normals are right.
const hex = (...v) => Buffer.from(new Float32Array(v).buffer).toString('hex').toUpperCase();
const sphere = (name, position, extra = '') => `    <TGLSphere name="${name}" type="object">
      <Position.Coordinates type="binary">${hex(...position, 1)}</Position.Coordinates>${extra}
      <Radius type="float">0.8</Radius>
    </TGLSphere>
`;
const squashed = `
      <Direction.Coordinates type="binary">${hex(0.7071, 0, 0.7071, 0)}</Direction.Coordinates>
      <Scale.Coordinates type="binary">${hex(2, 0.5, 1, 0)}</Scale.Coordinates>`;
const spheres = path.join(work, 'fixture', 'Spheres.bjt');
fs.mkdirSync(path.dirname(spheres), { recursive: true });
fs.writeFileSync(
  spheres,
  `<?xml version="1.0"?>
<FichierZelmor>
  <Version>0.9</Version>
  <NbObjets>3</NbObjets>
  <Objets>
${sphere('Left', [-2, 0, 0], squashed)}${sphere('Middle', [0, 0, 0])}    <TGLDummyCube name="Stretched" type="object">
      <Position.Coordinates type="binary">${hex(2, 0, 0, 1)}</Position.Coordinates>
      <Scale.Coordinates type="binary">${hex(0.5, 1.5, 1, 0)}</Scale.Coordinates>
${sphere('Right', [0, 0, 0])}    </TGLDummyCube>
  </Objets>
</FichierZelmor>
`,
);

const worlds = fs.readdirSync(examples).filter((f) => /\.(bjt|anm)$/i.test(f));
check(worlds.length > 0, `example worlds in ${examples}`);
const inputs = [...worlds.map((f) => path.join(examples, f)), spheres];
for (const input of inputs) {
  const world = path.basename(input);
  const stem = path.join(work, path.parse(world).name);
  run(['--export-html', input, `${stem}.html`]);
  run(['--render', input, `${stem}.png`, '--size', `${WIDTH}x${HEIGHT}`]);
  const glb = glbOf(fs.readFileSync(`${stem}.html`, 'utf8'));
  const report = await validator.validateBytes(new Uint8Array(glb.bytes), { maxIssues: 0 });
  const issues = report.issues.messages.filter((m) => m.severity <= 1).map((m) => `${m.code} ${m.pointer ?? ''}`);
  check(report.issues.numErrors === 0 && report.issues.numWarnings === 0, `${world}: the page's glTF is valid: ${issues.join('; ')}`);
  const { page, problems } = await openPage(`${stem}.html`);
  check(await page.evaluate(() => window.zelmorPage.ready), `${world}: the page shows the world`);
  check((await page.title()) === path.parse(world).name, `${world}: the world's name is the title`);
  // A world where nothing moves is drawn with one call per surface: its still objects merged.
  if (!glb.json.animations) {
    const calls = await page.evaluate(() => window.zelmorPage.drawCalls);
    const surfaces = (glb.json.materials || []).length;
    check(calls <= surfaces, `${world}: still objects are drawn together (${calls} calls for ${surfaces} surfaces)`);
  }
  await pause(page);
  const animations = await page.evaluate(() => window.zelmorPage.animations);
  if (animations.length > 0) await seek(page, 0);
  const first = await viewPicture(page);
  fs.writeFileSync(`${stem}-page.png`, first);
  const difference = await meanDifference(first, fs.readFileSync(`${stem}.png`));
  console.log(`${world}: first picture differs from the render by ${difference.toFixed(2)} on average`);
  // The spheres' shading is held closer: normals left unturned by the merge give about 3.
  const limit = input === spheres ? SAME_SHADING : SAME_VIEW;
  check(difference < limit, `${world}: first picture matches the render (${difference.toFixed(2)})`);

  if (animations.length > 0) {
    // A frame of the first animation that is not its first, and the render of that moment.
    const a = animations[0];
    const frame = Math.floor(a.frameStarts.length / 2);
    run(['--render', input, `${stem}-frame.png`, '--size', `${WIDTH}x${HEIGHT}`, '--animation', a.name, '--frame', String(frame)]);
    await page.locator('#zelmor-animation').selectOption({ label: a.name });
    await pause(page);
    await seek(page, a.frameStarts[frame]);
    const seeked = await viewPicture(page);
    fs.writeFileSync(`${stem}-frame-page.png`, seeked);
    const d = await meanDifference(seeked, fs.readFileSync(`${stem}-frame.png`));
    console.log(`${world}: frame ${frame} of "${a.name}" differs from the render by ${d.toFixed(2)}`);
    check(d < SAME_VIEW, `${world}: frame ${frame} of "${a.name}" matches the render (${d.toFixed(2)})`);
    check(d < (await meanDifference(first, fs.readFileSync(`${stem}-frame.png`))) || frame === 0,
      `${world}: seeking changed the picture towards the frame`);

    // Playing for a second moves the objects.
    await page.locator('#zelmor-play').click();
    const before = await viewPicture(page);
    await page.waitForTimeout(1000);
    const after = await viewPicture(page);
    const moved = await meanDifference(before, after);
    check(moved > 0.05, `${world}: playing for a second moves the objects (${moved.toFixed(3)})`);
  }
  // An animation with a sound: from a click on play at its start, the sound is heard once
  // playback reaches its frame; muted, nothing is heard.
  const voiced = (glb.json.animations || []).find((a) => a.extras && a.extras.sound);
  if (voiced) {
    await page.locator('#zelmor-animation').selectOption({ label: voiced.name });
    await pause(page);
    await seek(page, 0);
    const started = await page.evaluate(() => window.zelmorHeard.started);
    await page.locator('#zelmor-play').click();
    await page.waitForFunction((t) => window.zelmorPage.state().time > t, voiced.extras.sound.startTime + 0.2, { timeout: 20000 });
    check((await page.evaluate(() => window.zelmorHeard.started)) > started, `${world}: "${voiced.name}" starts its sound`);
    const heard = await loudness(page, 300);
    check(heard > 0.01, `${world}: the sound of "${voiced.name}" is heard (${heard.toFixed(3)})`);
    // Muted while the sound is heard, it is heard no more.
    const before = await page.evaluate(() => {
      const level = window.zelmorHeard.level();
      document.getElementById('zelmor-mute').click();
      return level;
    });
    await page.waitForTimeout(150);
    const muted = await loudness(page, 200);
    check(before > 0.01 && muted < 1e-4, `${world}: muted, nothing is heard (${before.toFixed(3)} before, ${muted.toFixed(5)} after)`);
  }
  check(problems.length === 0, `${world}: no error and no request beyond the page: ${problems.join('; ')}`);
  await page.close();
}

// WebGL switched off: the page says so in its one line, and fails in no other way.
{
  const bare = await chromium.launch({ executablePath: '/usr/bin/chromium', args: ['--disable-webgl', '--disable-3d-apis'] });
  const ctx = await bare.newContext({ viewport: { width: WIDTH, height: HEIGHT } });
  const file = path.join(work, `${path.parse(worlds[0]).name}.html`);
  const { page, problems } = await openPage(file, ctx);
  const expected = JSON.parse(await page.locator('#zelmor-data').textContent()).texts.noWebGL;
  const message = page.locator('#zelmor-message');
  check((await message.textContent()) === expected && (await message.isVisible()), 'without WebGL the page says so');
  check(problems.length === 0, `without WebGL: no error: ${problems.join('; ')}`);
  await bare.close();
}

await browser.close();
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed === 0 ? 0 : 1);
