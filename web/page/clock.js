// The show's clock, the one control of the page: the program draws the
// frame due at its reading, so pausing holds it, seeking moves it and
// watching again sets it to 0. While the music plays it follows the sound
// that reaches the speakers, moving on with every animation frame; when
// there is no music or the browser does not run its audio, it reads the
// page's own clock. The music follows every pause and seek. No DOM here:
// the tests drive it in node with clocks and an audio context of their own.

// How long the audio may take to start before the show goes on without it.
export const audioGrace = 1.0;  // seconds

// Following the sound. The browser tells where the sound is in steps (10
// to 20 ms in Chromium), so the clock moves on by the animation frames'
// own times and is drawn back to the sound gently: an offset is taken up
// over `slewTime`, never faster than `maxSlew` of the time passed, so the
// picture moves evenly and never steps back. A picture more than
// `aheadLimit` ahead of the sound waits for it; one more than `jumpLimit`
// behind (the sound jumped on: a lost stretch, a device change) goes on at
// once where the sound is.
const slewTime = 0.25;     // seconds
const maxSlew = 0.05;      // a fraction of the time passed
const aheadLimit = 0.01;   // seconds
const jumpLimit = 0.05;    // seconds
// The browser's figures for the sound of the last `leadWindow` are
// weighed together; a figure that falls more than `dropLimit` below them
// says the sound stopped for a while, and starts the window again.
const leadWindow = 0.25;   // seconds
const dropLimit = 0.025;   // seconds, more than the longest step of the figures
// Where the reading falls within `edgeMargin` of the edge between two
// frames, the small jitter of the browser's clocks would show one frame
// twice and pass over the next; there the reading is moved over the edge,
// by no more than the margin, onto the frame the time passed calls for.
const edgeMargin = 0.002;  // seconds, at most a quarter of a frame step
// The player's slack: a reading a millionth of a frame before a frame's
// time is on that frame (web/platform, src/core/player.h).
const frameSlack = 1e-6;

// Following the sound, frame by frame, from frame time `at` and show time
// `seconds`: whether the sound has been heard since the music started, the
// last frame's time, the clock's even course then (show seconds), the
// reading it gave, and the sound's lead over the page's clock as the
// browser's recent figures gave it ({ at: frame time, lead: seconds }).
function following(at, seconds) {
  return { heard: false, at, course: seconds, reading: seconds, leads: [] };
}

export class ShowClock {
  // length: seconds of show; fps: the player's frame step; now(): the
  // page's clock in seconds; frameTime(): the time of the animation frame
  // being drawn, on the same clock (the same for every reading within one
  // frame); events: { ended(), silent(on) }, called outside any reading.
  constructor({ length, fps, now, frameTime = now, events = {} }) {
    this.length = length;
    this.fps = fps;
    this.now = now;
    this.frameTime = frameTime;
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
    this.follow = following(0, 0);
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
      const moved = this.onAudio ? this.followSound() : this.position + Math.max(0, this.now() - this.base);
      t = Math.max(this.lastReading, moved);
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

  // Where the music is, as the browser last said: its position at the
  // speakers (context seconds) and the page time it was there. Where the
  // browser stamps the output's position with that time, the stamp: the
  // browser has taken the output's latency off it already. Elsewhere the
  // context's clock less the latency the browser gives (outputLatency,
  // else baseLatency), at the time of asking.
  soundPosition() {
    const c = this.context;
    const stamp = c.getOutputTimestamp?.();
    if (stamp && stamp.contextTime > 0 && stamp.performanceTime > 0)
      return { audio: stamp.contextTime, at: stamp.performanceTime / 1000 };
    return { audio: c.currentTime - this.latency(), at: this.now() };
  }

  latency() {
    const c = this.context;
    if (Number.isFinite(c.outputLatency) && c.outputLatency > 0) return c.outputLatency;
    if (Number.isFinite(c.baseLatency) && c.baseLatency > 0) return c.baseLatency;
    return 0;
  }

  // Show seconds of the music heard at frame time `at`. The browser moves
  // its figures on in steps and may give them later than the sound was
  // there, so none is ahead of the sound: once the sound has been heard,
  // its lead over the page's clock is the largest that the figures of the
  // last `leadWindow` give. Until then, and when the lead falls by more
  // than `dropLimit`, the last figure alone.
  heardAt(at) {
    const f = this.follow;
    const { audio, at: when } = this.soundPosition();
    const lead = audio - when;
    const best = Math.max(...f.leads.map((l) => l.lead));
    if (!f.heard || lead < best - dropLimit) f.leads = [];
    f.leads = f.leads.filter((l) => l.at > at - leadWindow);
    f.leads.push({ at, lead });
    return this.position + at + Math.max(...f.leads.map((l) => l.lead)) - this.base;
  }

  // The reading while the music plays: held at the start until the first
  // sound is heard, then one step for each animation frame, by the time
  // between the frames, drawn gently back to the sound.
  followSound() {
    const f = this.follow;
    const at = this.frameTime();
    if (at === f.at) return f.reading;
    const heard = this.heardAt(at);
    let course;
    if (!f.heard) {
      f.heard = heard > this.position;
      course = Math.max(this.position, heard);
    } else {
      const passed = Math.max(0, at - f.at);
      const expected = f.course + passed;
      const off = heard - expected;
      if (off > jumpLimit) course = heard;
      else if (off < -aheadLimit) course = f.course;
      else course = expected + Math.min(maxSlew * passed, Math.max(-maxSlew * passed, (off * passed) / slewTime));
    }
    const reading = this.offEdges(course, f);
    Object.assign(f, { at, course, reading });
    return reading;
  }

  // The reading for `course`: `course` itself, unless it lies within the
  // edge margin of a frame other than the one the time passed since the
  // last frame calls for; then just over the edge, on that frame. Readings
  // still rise from frame to frame.
  offEdges(course, last) {
    const step = 1 / this.fps;
    const margin = Math.min(edgeMargin, step / 4);
    const frameOf = (t) => Math.floor(t * this.fps + frameSlack);
    const wanted = frameOf(last.reading) + Math.round((course - last.course) * this.fps);
    const onEdge = step / 1000;  // well inside the frame, well beyond the player's slack
    let reading = course;
    if (frameOf(course) < wanted && wanted * step - course <= margin) reading = wanted * step + onEdge;
    else if (frameOf(course) > wanted && course - (wanted + 1) * step < margin) reading = (wanted + 1) * step - onEdge;
    return reading > last.reading ? reading : course;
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
    this.follow = following(this.frameTime(), seconds);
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
