// Plays the world's animations as the editor's player does: one at a time, at its own speed
// (already in its key times) times the viewer's speed; at its end it starts again when it loops,
// else the animation it names as next (the first one when that name is not there). Its sound
// starts when playback reaches the sound's frame.
import { LinearInterpolant, PropertyBinding } from 'three';
import { setColour } from './shading.js';

// The longest step one tick may take: a tab in the background must not race through chains.
const MAX_STEP = 0.25;

export class Player {
  // animations: [{name, loop, next, duration, frameStarts, tracks: [{interpolant, apply}],
  // sound: {startTime, buffer (filled later)}}]
  constructor(animations, sounds) {
    this.animations = animations;
    this.sounds = sounds;
    this.current = 0;
    this.time = 0;
    this.playing = false;
    this.rate = 1;
    this.listeners = [];
  }

  get animation() {
    return this.animations[this.current];
  }

  onChange(listener) {
    this.listeners.push(listener);
  }

  changed() {
    for (const listener of this.listeners) listener(this);
  }

  select(index) {
    if (index < 0 || index >= this.animations.length) return;
    this.sounds.stop();
    this.current = index;
    this.time = 0;
    this.apply();
    this.soundFrom(-1);
    this.changed();
  }

  setPlaying(playing) {
    if (this.playing === playing) return;
    this.playing = playing;
    if (!playing) this.sounds.stop();
    // Play from the start plays a sound of the first frame, as the editor does.
    else if (this.time === 0) this.soundFrom(-1);
    this.changed();
  }

  seek(seconds) {
    const a = this.animation;
    if (!a) return;
    this.sounds.stop();
    this.time = Math.min(Math.max(seconds, 0), a.duration);
    this.apply();
    this.changed();
  }

  // Moves playback on by `seconds` of real time.
  advance(seconds) {
    const a0 = this.animation;
    if (!this.playing || !a0) return;
    let left = Math.min(seconds, MAX_STEP) * this.rate;
    if (!(left > 0)) return;
    // A chain of animations that take no time ends the walk after one round.
    for (let steps = 0; steps <= this.animations.length + 1; ++steps) {
      const a = this.animation;
      const before = this.time;
      if (this.time + left < a.duration) {
        this.time += left;
        this.soundFrom(before);
        break;
      }
      left -= a.duration - this.time;
      this.time = a.duration;
      this.soundFrom(before);
      const next = a.loop ? this.current : this.successor(a);
      if (next === this.current && a.duration <= 0) break;
      if (next !== this.current) this.sounds.stop();
      this.current = next;
      // The time left over is dropped, as in the editor: the next animation starts at its start.
      this.time = 0;
      this.soundFrom(-1);
      left = 0;
      if (this.animation.duration > 0) break;
    }
    this.apply();
    this.changed();
  }

  successor(a) {
    const index = this.animations.findIndex((b) => b.name === a.next);
    return index >= 0 ? index : 0;
  }

  // Starts the sound when playback went from `before` to the current time across its start.
  soundFrom(before) {
    const a = this.animation;
    if (!this.playing || !a || !a.sound) return;
    const start = a.sound.startTime;
    if (before < start && start <= this.time) this.sounds.play(a.sound);
  }

  apply() {
    const a = this.animation;
    if (!a) return;
    for (const track of a.tracks) track.apply(track.interpolant.evaluate(this.time));
  }
}

// The tracks of one glTF animation: the loader's node tracks, bound to the objects they move,
// and the colour keys of the materials (glTF animation pointers) that the loader leaves aside.
export function buildTracks(clip, root, colourChannels) {
  const tracks = [];
  for (const track of clip.tracks) {
    const binding = PropertyBinding.create(root, track.name);
    const interpolant = track.createInterpolant();
    tracks.push({ interpolant, apply: (v) => binding.setValue(v, 0) });
  }
  for (const c of colourChannels) {
    const interpolant = new LinearInterpolant(c.times, c.values, 4, new Float32Array(4));
    tracks.push({ interpolant, apply: (v) => c.materials.forEach((m) => setColour(m, v)) });
  }
  return tracks;
}
