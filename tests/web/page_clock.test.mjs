// The page's show clock (web/page/clock.js) in node, against an audio
// context and a page clock that the tests move by hand: the reading follows
// the sound that reaches the speakers, pauses hold it and the music, seeks
// move both, an audio context that never runs hands over to the page's
// clock within a second, and the show ends at its length.
import { test } from "node:test";
import assert from "node:assert/strict";
import { ShowClock, audioGrace } from "../../web/page/clock.js";

// An AudioContext as far as the clock uses it; currentTime, state and the
// latencies are set by the test.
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

function clockWith(context, events = {}) {
  const page = { now: 100 };
  const clock = new ShowClock({ length: 170, now: () => page.now, events });
  clock.attach(context, context ? soundtrack : null);
  return { clock, page };
}

const close = (a, b, what) => assert.ok(Math.abs(a - b) < 1e-9, `${what}: ${a}, not ${b}`);
const tick = () => new Promise((done) => setTimeout(done, 0));

test("the reading is the music heard: the audio clock less the output latency, or the base latency", () => {
  for (const [latencies, subtracted] of [[{}, 0], [{ outputLatency: 0.042 }, 0.042],
    [{ baseLatency: 0.01 }, 0.01], [{ outputLatency: 0.042, baseLatency: 0.01 }, 0.042]]) {
    const context = new FakeContext(latencies);
    context.currentTime = 5;
    const { clock } = clockWith(context);
    clock.start(20);
    const [source] = context.playing();
    assert.deepEqual([source.when, source.offset], [5, 20], "the music starts at the show's time");
    // Before the first sound reaches the speakers the show waits for it.
    context.currentTime = 5 + subtracted / 2;
    close(clock.read(), 20, `${subtracted}: held until heard`);
    context.currentTime = 7.5;
    close(clock.read(), 22.5 - subtracted, `${subtracted}: 2.5 s on`);
  }
});

test("a pause holds the reading and stops the music; resuming plays on from the same time", () => {
  const context = new FakeContext({ outputLatency: 0.04 });
  const { clock } = clockWith(context);
  clock.start(0);
  context.currentTime = 10.04;
  clock.pause();
  close(clock.read(), 10, "paused at");
  assert.equal(context.playing().length, 0, "the music stops");
  context.currentTime = 30;
  close(clock.read(), 10, "held while paused");
  clock.resume();
  assert.equal(context.playing()[0].offset, 10, "the music resumes where it stopped");
  context.currentTime = 30.04 + 2;
  close(clock.read(), 12, "plays on");
});

test("a seek moves the reading and the music, playing or paused; readings never go back otherwise", () => {
  const context = new FakeContext({ outputLatency: 0.05 });
  const { clock } = clockWith(context);
  clock.start(50);
  context.currentTime = 1.05;
  close(clock.read(), 51, "before");
  clock.seek(46);
  assert.equal(context.playing().length, 1, "one source plays");
  assert.equal(context.playing()[0].offset, 46);
  context.currentTime = 2.1;
  close(clock.read(), 47, "after the seek back");
  // The browser's figure for the latency grows: the reading holds rather
  // than going back.
  context.outputLatency = 0.2;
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
  const { clock } = clockWith(context, { ended: () => ended.push(clock.read()) });
  clock.start(168);
  context.currentTime = 1.5;
  close(clock.read(), 169.5, "before the end");
  context.currentTime = 2.5;
  close(clock.read(), 170, "at the end");
  assert.equal(clock.state, "ended");
  assert.equal(context.playing().length, 0);
  context.currentTime = 9;
  close(clock.read(), 170, "held at the end");
  await tick();
  assert.deepEqual(ended, [170]);
  clock.seek(0);
  assert.equal(clock.state, "playing");
  assert.equal(context.playing()[0].offset, 0);
  context.currentTime = 10;
  close(clock.read(), 1, "from the start again");
});

test("closing stops the music for good and closes the context", () => {
  const context = new FakeContext();
  const { clock } = clockWith(context);
  clock.start(0);
  context.currentTime = 3;
  clock.close();
  assert.equal(context.state, "closed");
  assert.equal(context.playing().length, 0);
  clock.start(5);
  assert.equal(clock.state, "closed");
  close(clock.read(), 3, "held");
});
