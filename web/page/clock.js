// The show's clock, the one control of the page: the program draws the
// frame due at its reading, so pausing holds it, seeking moves it and
// watching again sets it to 0. It reads the audio clock while the music
// plays (less the time the sound takes to reach the speakers), and the
// page's own clock when there is no music or the browser does not run its
// audio; the music follows every pause and seek. No DOM here: the tests
// drive it in node with a clock and an audio context of their own.

// How long the audio may take to start before the show goes on without it.
export const audioGrace = 1.0;  // seconds

export class ShowClock {
  // length: seconds of show; now(): the page's clock in seconds; events:
  // { ended(), silent(on) }, called outside any reading.
  constructor({ length, now, events = {} }) {
    this.length = length;
    this.now = now;
    this.events = events;
    this.context = null;    // the AudioContext, when there is music
    this.buffer = null;     // the decoded soundtrack
    this.source = null;     // the AudioBufferSourceNode playing, or null
    this.state = "waiting"; // waiting, playing, paused, ended or closed
    this.silent = false;    // playing on the page's clock though music was asked for
    this.audioRan = false;  // the audio clock has moved since the music was first started
    this.position = 0;      // show seconds at `base`
    this.base = 0;          // the time base's reading at `position`
    this.onAudio = false;   // the time base: the audio context's clock, or the page's
    this.lastReading = 0;   // readings never go back but by a seek
    this.waitingSince = null; // page time the music was started at, until its clock moves
  }

  // The music to play with the show: an AudioContext made in the viewer's
  // gesture and the decoded soundtrack. Without both the show is silent.
  attach(context, buffer) {
    this.context = context;
    this.buffer = buffer;
    if (context) context.addEventListener("statechange", () => this.audioStateChanged());
  }

  // The program begins to play at `seconds`.
  start(seconds) {
    if (this.state === "closed") return;
    this.run(this.clamp(seconds));
  }

  // Seconds of show time: the frame on screen is the one due at it.
  read() {
    let t = this.position;
    if (this.onAudio && this.waitingSince !== null) this.checkAudioStarted();
    if (this.state === "playing") {
      const elapsed = this.onAudio ? this.context.currentTime - this.latency() - this.base : this.now() - this.base;
      t = Math.max(this.lastReading, this.position + Math.max(0, elapsed));
      if (t >= this.length) {
        this.finish();
        t = this.length;
      }
    }
    this.lastReading = t;
    return t;
  }

  pause() {
    if (this.state !== "playing") return;
    this.hold(this.read());
    this.state = "paused";
  }

  resume() {
    if (this.state === "paused") this.run(this.position);
  }

  // Moves the clock to `seconds`; it plays on from there if it was playing
  // or had ended, and stays held if paused.
  seek(seconds) {
    const t = this.clamp(seconds);
    this.lastReading = 0;
    if (this.state === "playing" || this.state === "ended") this.run(t);
    else if (this.state === "paused") this.position = this.lastReading = t;
  }

  // The page is left (Escape, an error): the music stops for good.
  close() {
    this.hold(this.read());
    this.state = "closed";
    if (this.context && this.context.state !== "closed") this.context.close().catch(() => {});
  }

  // How long a sample takes from the context to the speakers, where the
  // browser says.
  latency() {
    const c = this.context;
    if (Number.isFinite(c.outputLatency) && c.outputLatency > 0) return c.outputLatency;
    if (Number.isFinite(c.baseLatency) && c.baseLatency > 0) return c.baseLatency;
    return 0;
  }

  clamp(seconds) {
    return Math.min(this.length, Math.max(0, seconds));
  }

  // Plays from `seconds`: with the music when there is music to play.
  run(seconds) {
    this.stopSource();
    this.position = this.lastReading = seconds;
    this.state = "playing";
    this.onAudio = !!(this.context && this.buffer) && !this.silent;
    if (!this.onAudio) {
      this.base = this.now();
      return;
    }
    const source = this.context.createBufferSource();
    source.buffer = this.buffer;
    source.connect(this.context.destination);
    this.base = this.context.currentTime;
    source.start(this.base, Math.min(seconds, this.buffer.duration));
    this.source = source;
    if (!this.audioRan) this.waitingSince = this.now();
  }

  hold(seconds) {
    this.stopSource();
    this.position = this.lastReading = seconds;
    this.onAudio = false;
  }

  stopSource() {
    if (!this.source) return;
    this.source.stop();
    this.source.disconnect();
    this.source = null;
  }

  finish() {
    this.hold(this.length);
    this.state = "ended";
    setTimeout(() => this.events.ended?.(), 0);
  }

  // Until the audio clock first moves: if it has not a second after the
  // music was started, the show goes on without it on the page's clock;
  // should the audio run later, the music joins where the show then is.
  checkAudioStarted() {
    if (this.context.state === "running" && this.context.currentTime > this.base) {
      this.audioRan = true;
      this.waitingSince = null;
    } else if (this.now() - this.waitingSince >= audioGrace) {
      this.waitingSince = null;
      this.silent = true;
      this.run(this.position);
      setTimeout(() => this.events.silent?.(true), 0);
    }
  }

  audioStateChanged() {
    if (!this.silent || this.context.state !== "running" || this.state === "closed") return;
    this.silent = false;
    if (this.state === "playing") this.run(this.read());
    this.events.silent?.(false);
  }
}
