// The bar under the view: the animations by name, play/pause, speed, the time bar, the sound and
// the way back to the start view. Every element is a plain control, usable by keyboard and touch.
const SPEEDS = [0.25, 0.5, 1, 1.5, 2, 4];

function element(tag, props = {}, children = []) {
  const e = document.createElement(tag);
  Object.assign(e, props);
  for (const child of children) e.append(child);
  return e;
}

function formatSeconds(s) {
  const whole = Math.max(0, s);
  const minutes = Math.floor(whole / 60);
  const seconds = (whole - minutes * 60).toFixed(1).padStart(4, '0');
  return `${minutes}:${seconds}`;
}

export function buildControls({ texts, player, sounds, goHome }) {
  const bar = document.getElementById('zelmor-ui');
  const home = element('button', { id: 'zelmor-home', type: 'button', textContent: texts.home });
  home.addEventListener('click', goHome);
  bar.append(home);
  const mute = element('button', { id: 'zelmor-mute', type: 'button', textContent: texts.mute });
  mute.setAttribute('aria-pressed', 'false');
  mute.addEventListener('click', () => {
    sounds.setMuted(!sounds.muted);
    mute.textContent = sounds.muted ? texts.unmute : texts.mute;
    mute.setAttribute('aria-pressed', String(sounds.muted));
  });
  if (player.animations.length === 0) return;

  const list = element('select', { id: 'zelmor-animation', title: texts.animation });
  list.setAttribute('aria-label', texts.animation);
  player.animations.forEach((a, i) => list.append(element('option', { value: String(i), textContent: a.name })));
  list.addEventListener('change', () => player.select(Number(list.value)));

  const play = element('button', { id: 'zelmor-play', type: 'button' });
  play.addEventListener('click', () => player.setPlaying(!player.playing));

  const speed = element('select', { id: 'zelmor-speed', title: texts.speed });
  speed.setAttribute('aria-label', texts.speed);
  for (const s of SPEEDS) speed.append(element('option', { value: String(s), textContent: `×${s}`, selected: s === 1 }));
  speed.addEventListener('change', () => (player.rate = Number(speed.value)));

  const time = element('input', { id: 'zelmor-time', type: 'range', min: '0', step: 'any' });
  time.setAttribute('aria-label', texts.time);
  const clock = element('span', { id: 'zelmor-clock' });
  // While the bar is held, playback waits; it goes on from where the bar is let go.
  let resume = false;
  time.addEventListener('pointerdown', () => {
    resume = resume || player.playing;
    player.setPlaying(false);
  });
  time.addEventListener('input', () => player.seek(Number(time.value)));
  time.addEventListener('change', () => {
    if (resume) player.setPlaying(true);
    resume = false;
  });

  bar.prepend(list, play, time, clock, speed);
  bar.append(mute);

  // While playing, the bar and the clock follow ten times a second: changing the page's text at
  // every picture would cost a layout each time.
  let shown = { animation: -1, playing: null, at: -Infinity };
  const update = () => {
    const now = performance.now();
    const same = shown.animation === player.current && shown.playing === player.playing;
    if (same && player.playing && now - shown.at < 100) return;
    shown = { animation: player.current, playing: player.playing, at: now };
    const a = player.animation;
    if (String(player.current) !== list.value) list.value = String(player.current);
    play.textContent = player.playing ? texts.pause : texts.play;
    play.setAttribute('aria-label', play.textContent);
    time.max = String(a.duration);
    if (document.activeElement !== time || !resume) time.value = String(player.time);
    clock.textContent = `${formatSeconds(player.time)} / ${formatSeconds(a.duration)}`;
  };
  player.onChange(update);
  update();
}
