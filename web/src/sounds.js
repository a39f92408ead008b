// The animations' sounds. Browsers let a page make sound only after a gesture of the person in
// front of it: the audio context is made at the first one, and a sound asked for before that is
// not played.
export class Sounds {
  constructor() {
    this.context = null;
    this.gain = null;
    this.muted = false;
    this.playing = [];
    this.decoded = new Map();
  }

  // Called from a gesture's handler.
  unlock() {
    if (this.context) {
      if (this.context.state === 'suspended') this.context.resume();
      return;
    }
    const AudioContext = window.AudioContext || window.webkitAudioContext;
    if (!AudioContext) return;
    this.context = new AudioContext();
    this.gain = this.context.createGain();
    this.gain.gain.value = this.muted ? 0 : 1;
    this.gain.connect(this.context.destination);
  }

  setMuted(muted) {
    this.muted = muted;
    if (this.gain) this.gain.gain.value = muted ? 0 : 1;
  }

  async buffer(sound) {
    if (!this.decoded.has(sound)) {
      // decodeAudioData takes its argument over: hand it a copy.
      this.decoded.set(sound, this.context.decodeAudioData(sound.bytes.slice(0)).catch(() => null));
    }
    return this.decoded.get(sound);
  }

  async play(sound) {
    if (!this.context) return;
    const buffer = await this.buffer(sound);
    if (!buffer) return;
    const source = this.context.createBufferSource();
    source.buffer = buffer;
    source.connect(this.gain);
    source.onended = () => {
      this.playing = this.playing.filter((s) => s !== source);
    };
    this.playing.push(source);
    source.start();
  }

  stop() {
    for (const source of this.playing) {
      try {
        source.stop();
      } catch {
        // already ended
      }
    }
    this.playing = [];
  }
}
