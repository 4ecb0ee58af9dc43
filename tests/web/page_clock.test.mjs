// The page's show clock (web/page/clock.js) in node, against an audio
// context and page clocks that the tests move by hand: the reading follows
// the sound that reaches the speakers, moves on with every animation frame
// while the browser's figures for the sound move in steps, pauses hold it
// and the music, seeks move both, an audio context that never runs hands
// over to the page's clock within a second, and the show ends at its
// length.
import { test } from "node:test";
import assert from "node:assert/strict";
import { ShowClock, audioGrace } from "../../web/page/clock.js";

const fps = 60;

// An AudioContext as far as the clock uses it; currentTime, state and the
// latencies are set by the test, and the output's time stamp where given.
class FakeContext extends EventTarget {
  constructor({ state = "running", outputLatency = 0, baseLatency = 0 } = {}) {
    super();
    Object.assign(this, { state, outputLatency, baseLatency, currentTime: 0, destination: {}, sources: [] });
  }

  createBufferSource() {
    const source = { playing: false, connect() {}, disconnect() {} };
    source.start = (when, offset) => Object.assign(source, { playing: true, when, offset });
    source.stop = () => { source.playing = false; };
    this.sources.push(source);
    return source;
  }

  playing() {
    return this.sources.filter((s) => s.playing);
  }

  close() {
    this.state = "closed";
    return Promise.resolve();
  }

  run() {
    this.state = "running";
    this.dispatchEvent(new Event("statechange"));
  }
}

const soundtrack = { duration: 172 };

// A clock on a page whose time (seconds) the test moves; every reading at
// a new page time is a new animation frame. `move(s)` moves the page and
// the audio clock on together, as a running context does.
function clockWith(context, events = {}) {
  const page = { now: 100 };
  const clock = new ShowClock({ length: 170, fps, now: () => page.now, events });
  clock.attach(context, context ? soundtrack : null);
  const move = (seconds) => {
    page.now += seconds;
    if (context) context.currentTime += seconds;
  };
  return { clock, page, move };
}

const close = (a, b, what) => assert.ok(Math.abs(a - b) < 1e-9, `${what}: ${a}, not ${b}`);
const tick = () => new Promise((done) => setTimeout(done, 0));

test("the reading is the music heard: the audio clock less the output latency, or the base latency", () => {
  for (const [latencies, subtracted] of [[{}, 0], [{ outputLatency: 0.042 }, 0.042],
    [{ baseLatency: 0.01 }, 0.01], [{ outputLatency: 0.042, baseLatency: 0.01 }, 0.042]]) {
    const context = new FakeContext(latencies);
    context.currentTime = 5;
    const { clock, move } = clockWith(context);
    clock.start(20);
    const [source] = context.playing();
    assert.deepEqual([source.when, source.offset], [5, 20], "the music starts at the show's time");
    // Before the first sound reaches the speakers the show waits for it.
    move(subtracted / 2);
    close(clock.read(), 20, `${subtracted}: held until heard`);
    move(2.5 - subtracted / 2);
    close(clock.read(), 22.5 - subtracted, `${subtracted}: 2.5 s on`);
  }
});

test("where the browser stamps the output's position, the reading is that position carried on to the frame", () => {
  // The stamp's position has the latency taken off already: it is not
  // taken off again.
  const context = new FakeContext({ outputLatency: 0.032 });
  const stamp = { contextTime: 0, performanceTime: 0 };
  context.getOutputTimestamp = () => ({ ...stamp });
  context.currentTime = 4;
  const { clock, page } = clockWith(context);
  clock.start(30);
  Object.assign(stamp, { contextTime: 3.99, performanceTime: page.now * 1000 });
  page.now += 0.005;
  close(clock.read(), 30, "held until heard");
  Object.assign(stamp, { contextTime: 5.5, performanceTime: (page.now + 0.5) * 1000 });
  page.now += 0.504;
  close(clock.read(), 31.504, "1.5 s heard, 4 ms after the stamp");
});

test("a pause holds the reading and stops the music; resuming plays on from the same time", () => {
  const context = new FakeContext({ outputLatency: 0.04 });
  const { clock, move } = clockWith(context);
  clock.start(0);
  move(10.04);
  clock.pause();
  close(clock.read(), 10, "paused at");
  assert.equal(context.playing().length, 0, "the music stops");
  move(20);
  close(clock.read(), 10, "held while paused");
  clock.resume();
  assert.equal(context.playing()[0].offset, 10, "the music resumes where it stopped");
  move(0.04 + 2);
  close(clock.read(), 12, "plays on");
});

test("a seek moves the reading and the music, playing or paused; readings never go back otherwise", () => {
  const context = new FakeContext({ outputLatency: 0.05 });
  const { clock, move } = clockWith(context);
  clock.start(50);
  move(1.05);
  close(clock.read(), 51, "before");
  clock.seek(46);
  assert.equal(context.playing().length, 1, "one source plays");
  assert.equal(context.playing()[0].offset, 46);
  move(1.05);
  close(clock.read(), 47, "after the seek back");
  // The browser's figure for the latency grows: the reading holds rather
  // than going back.
  context.outputLatency = 0.2;
  move(0.02);
  close(clock.read(), 47, "no step back");
  clock.pause();
  clock.seek(-3);
  close(clock.read(), 0, "a seek before the start goes to the start");
  assert.equal(clock.state, "paused");
  clock.seek(400);
  close(clock.read(), 170, "a seek past the end goes to the end");
  assert.equal(context.playing().length, 0, "paused: no music");
});

test("an audio context that does not run within a second hands the show to the page's clock, and back", async () => {
  const context = new FakeContext({ state: "suspended" });
  const said = [];
  const { clock, page } = clockWith(context, { silent: (on) => said.push(on) });
  clock.start(30);
  page.now += audioGrace * 0.9;
  close(clock.read(), 30, "waiting for the audio");
  assert.equal(clock.silent, false);
  page.now += audioGrace * 0.2;
  close(clock.read(), 30, "handed over at the time it waited at");
  assert.equal(clock.silent, true);
  assert.equal(context.playing().length, 0, "no music");
  page.now += 4;
  close(clock.read(), 34, "on the page's clock");
  await tick();
  assert.deepEqual(said, [true], "the page is told");
  // The audio runs after all: the music joins at the show's time.
  context.currentTime = 3;
  context.run();
  assert.equal(clock.silent, false);
  assert.equal(context.playing()[0].offset, 34);
  page.now += 1;
  context.currentTime = 4;
  close(clock.read(), 35, "on the audio clock again");
  assert.deepEqual(said, [true, false]);
});

test("without music the page's clock drives the show", () => {
  const { clock, page } = clockWith(null);
  clock.start(12);
  page.now += 1.5;
  close(clock.read(), 13.5, "page clock");
  clock.pause();
  page.now += 1;
  close(clock.read(), 13.5, "paused");
});

test("the show ends at its length: the reading holds there, the music stops, and it can start again", async () => {
  const context = new FakeContext();
  const ended = [];
  const { clock, move } = clockWith(context, { ended: () => ended.push(clock.read()) });
  clock.start(168);
  move(1.5);
  close(clock.read(), 169.5, "before the end");
  move(1);
  close(clock.read(), 170, "at the end");
  assert.equal(clock.state, "ended");
  assert.equal(context.playing().length, 0);
  move(6.5);
  close(clock.read(), 170, "held at the end");
  await tick();
  assert.deepEqual(ended, [170]);
  clock.seek(0);
  assert.equal(clock.state, "playing");
  assert.equal(context.playing()[0].offset, 0);
  move(1);
  close(clock.read(), 1, "from the start again");
});

test("closing stops the music for good and closes the context", () => {
  const context = new FakeContext();
  const { clock, move } = clockWith(context);
  clock.start(0);
  move(3);
  clock.close();
  assert.equal(context.state, "closed");
  assert.equal(context.playing().length, 0);
  clock.start(5);
  assert.equal(clock.state, "closed");
  close(clock.read(), 3, "held");
});

// ---- Frame by frame --------------------------------------------------------

// A sound device as browsers show it: the context renders in blocks of 10
// and 20 ms in turn, its clock (currentTime) jumping on a block at a time,
// `latency` ahead of the speakers, and it runs `rate` times as fast as the
// page's clock. With `stamps` "output" its time stamp is the position at
// the speakers when the block was handed over, stamped with that page time
// (as Chromium's); with "asked" the clock less the latency, stamped with
// the time of asking in whole milliseconds (as Firefox's); without, none.
class SoundDevice extends FakeContext {
  constructor({ page, latency = 0.032, rate = 1, stamps = "output" }) {
    super({ outputLatency: latency, baseLatency: 0.01 });
    Object.assign(this, { page, latency, rate, started: page.now - 0.5, block: page.now - 0.5, blocks: 0 });
    if (stamps === "output")
      this.getOutputTimestamp = () => ({ contextTime: this.atSpeakers(this.block), performanceTime: this.block * 1000 });
    else if (stamps === "asked")
      this.getOutputTimestamp = () => ({ contextTime: this.currentTime - latency,
        performanceTime: Math.floor(this.page.now * 1000) });
    this.update();
  }

  // Context seconds at the speakers at page time `t`.
  atSpeakers(t) {
    return (t - this.started) * this.rate;
  }

  // Renders the blocks due by the page's time.
  update() {
    for (;;) {
      const length = this.blocks % 2 ? 0.02 : 0.01;
      if (this.block + length > this.page.now) break;
      this.block += length;
      this.blocks++;
    }
    this.currentTime = this.atSpeakers(this.block) + this.latency;
  }
}

// Plays `frames` animation frames of a display of `period` seconds from
// show time `at`, the frames' times rounded to `rounding` (as browsers
// coarsen them) or off the grid by up to `jitter`. The sound's latency
// decides where within a frame the frames' times fall. Returns each
// frame's reading, the sound heard at its time, and the frame the player
// draws for it.
function playFrames({ at, period = 1 / 60, rounding = 0, jitter = 0, frames = 400, ...sound }) {
  const page = { now: 1000, frame: 1000 };
  const device = new SoundDevice({ page, ...sound });
  const clock = new ShowClock({ length: 170, fps, now: () => page.now, frameTime: () => page.frame });
  clock.attach(device, soundtrack);
  clock.start(at);
  const [source] = device.playing();
  let random = 12345;
  const wobble = () => ((random = (random * 1103515245 + 12345) % 2147483648) / 2147483648 - 0.5) * 2 * jitter;
  const shown = [];
  for (let k = 1; k <= frames; k++) {
    const time = 1000 + k * period + wobble();
    page.frame = rounding ? Math.round(time / rounding) * rounding : time;
    page.now = time + 0.0004;  // the program draws a little into the frame
    device.update();
    const reading = clock.read();
    const heard = source.offset + device.atSpeakers(page.frame) - source.when;
    shown.push({ reading, heard, frame: Math.floor(reading * fps + 1e-6) });
  }
  return shown;
}

// Over the frames after the first half second (the sound heard, the
// reading settled): the share of animation frames that draw a new frame,
// whether the reading rose at every one, and the largest offset from the
// sound, in ms.
function figures(shown) {
  const settled = shown.slice(30);
  let drawn = 0, rising = true, worst = 0;
  settled.forEach((s, k) => {
    worst = Math.max(worst, Math.abs(s.reading - s.heard) * 1000);
    if (k === 0) return;
    if (s.frame !== settled[k - 1].frame) drawn++;
    if (!(s.reading > settled[k - 1].reading)) rising = false;
  });
  return { drawn: drawn / (settled.length - 1), rising, worst };
}

test("with the audio clock moving in steps of 10 and 20 ms, every animation frame draws a new frame, in step with the sound", () => {
  // Latencies 30 to 46.5 ms put the frames' times anywhere in a frame, on
  // its edges too; the frames' times exact, coarsened to 0.1 ms or 1 ms, or
  // off by up to half a ms.
  const displays = [{}, { rounding: 0.0001 }, { rounding: 0.001 }, { jitter: 0.0005 }];
  for (const stamps of ["output", "asked", "none"]) {
    for (const at of [150, 2]) {
      for (let latency = 0.03; latency < 0.0467; latency += 0.0005) {
        for (const display of displays) {
          const what = `stamps ${stamps}, ?at=${at}, latency ${latency.toFixed(4)}, ${JSON.stringify(display)}`;
          const { drawn, rising, worst } = figures(playFrames({ at, latency, stamps, ...display }));
          assert.ok(drawn >= 0.99, `${what}: ${(100 * drawn).toFixed(1)} % of animation frames drew`);
          assert.ok(rising, `${what}: the reading rises at every frame`);
          assert.ok(worst <= 5, `${what}: ${worst.toFixed(2)} ms from the sound`);
        }
      }
    }
  }
});

test("an audio clock that runs 0.1 % fast or slow: the picture stays with the sound, one frame passed over or shown twice", () => {
  for (const rate of [1.001, 0.999]) {
    for (const latency of [0.03, 0.034, 0.038, 0.042]) {
      const shown = playFrames({ at: 40, latency, rate, frames: 1200 });
      const { drawn, rising, worst } = figures(shown);
      const what = `rate ${rate}, latency ${latency}`;
      assert.ok(drawn >= 0.99, `${what}: ${(100 * drawn).toFixed(1)} % drew`);
      assert.ok(rising, `${what}: rising`);
      assert.ok(worst <= 5, `${what}: ${worst.toFixed(2)} ms from the sound`);
      // 19 s of show at 0.1 % drift is 19 ms, about one frame: the frames
      // drawn are those of the sound's time, one more or one fewer.
      const steps = shown.slice(30).map((s, k, all) => (k ? s.frame - all[k - 1].frame : 1));
      assert.ok(steps.every((d) => d >= 0 && d <= 2), `${what}: frames advance by 0, 1 or 2`);
      assert.ok(steps.filter((d) => d !== 1).length <= 3, `${what}: ${steps.filter((d) => d !== 1).length} frames off step`);
    }
  }
});

test("a sound that stops for a while holds the picture until it plays again; one that jumps on takes the picture along", () => {
  const page = { now: 1000, frame: 1000 };
  const context = new FakeContext();
  const clock = new ShowClock({ length: 170, fps, now: () => page.now, frameTime: () => page.frame });
  clock.attach(context, soundtrack);
  clock.start(10);
  const frame = (sound) => {
    page.now = page.frame += 1 / 60;
    context.currentTime += sound;
    return clock.read();
  };
  for (let k = 0; k < 60; k++) frame(1 / 60);
  const before = frame(1 / 60);
  // 0.2 s without sound: the picture waits within the gap allowed.
  const held = [];
  for (let k = 0; k < 12; k++) held.push(frame(0));
  assert.ok(held.at(-1) - before < 0.06, `moved ${(held.at(-1) - before).toFixed(3)} s while the sound stood`);
  assert.ok(held.every((r, k) => k === 0 || r >= held[k - 1]), "never back");
  for (let k = 0; k < 60; k++) frame(1 / 60);
  const again = frame(1 / 60);
  assert.ok(Math.abs(again - (10 + context.currentTime)) < 0.002, `${again} against ${10 + context.currentTime}: with the sound again`);
  // The sound jumps 0.3 s on: so does the picture, at once.
  const jumped = frame(0.3 + 1 / 60);
  assert.ok(Math.abs(jumped - (10 + context.currentTime)) < 0.002, `${jumped} against ${10 + context.currentTime}`);
});
