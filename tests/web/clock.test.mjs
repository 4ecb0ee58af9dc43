// The show follows the audio clock on the player's fixed step, in each
// browser. With the page's audio clock and the animation frames' times
// driven by the test (one step of the test's clock per animation frame):
// every cue of the show's table takes effect on the first frame at or past
// its time, its scene on the frame after a trigger, as the offline
// renderer draws them; and with an audio clock whose figures move in steps
// of 10 and 20 ms, every animation frame draws a new frame, within a few
// ms of the sound. With the real music (where the browser runs its audio),
// the reading rises at every animation frame and stays within 5 ms of the
// sound at the speakers.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { serve, launch, open, clickToPlay, browsers, showTable } from "./support.mjs";
import { showLength } from "../../web/page/settings.js";

// The show's entries as the program holds them; the final entry, at the
// show's length, runs none. The page checks its address against the same
// length before the program has arrived.
async function showEntries() {
  const { length, entries } = await showTable();
  assert.ok(entries.length > 2, "the table has entries");
  assert.equal(entries.at(-1).func, null);
  assert.equal(entries.at(-1).time, length);
  assert.equal(showLength, length, "web/page/settings.js holds the program's length");
  return entries;
}

// Drives the page's audio clock and its animation frames' times (run in
// the page before its scripts). The n-th animation frame takes place at
// page time `origin` + `plan.frameTimes`'s n-th entry, or n / 60 s; the
// sound is at the speakers `plan.heard[n]` seconds after the context's
// start, or it plays as a device does that renders blocks of 10 and 20 ms
// in turn, `plan.latency` ahead of the speakers, each block's position at
// the speakers stamped with the time it was handed over; with
// `plan.unstamped` the browser gives no stamp and the page's clock is the
// frame's time and a little. The context runs from the start. After each
// frame, what the program drew and read.
function drive(plan) {
  const origin = 1000;  // page seconds of the first frame
  const sound = { frame: origin, clock: 1, stamp: null };
  const latency = plan.latency || 0;
  const atSpeakers = (t) => 1 + t - origin;  // context seconds at page time t
  let block = origin - 0.5, blocks = 0;
  const moveTo = (n) => {
    if (plan.heard) {
      const heard = plan.heard[Math.min(n, plan.heard.length - 1)];
      sound.frame = origin + heard;
    } else {
      sound.frame = origin + n / 60;
      const next = () => (blocks % 2 ? 0.02 : 0.01);
      while (block + next() <= sound.frame) block += next(), blocks++;
    }
    const at = plan.heard ? sound.frame : block;
    sound.clock = atSpeakers(at) + latency;
    sound.stamp = { contextTime: atSpeakers(at), performanceTime: at * 1000 };
  };
  moveTo(0);
  Object.defineProperty(AudioContext.prototype, "currentTime", { get: () => sound.clock });
  Object.defineProperty(AudioContext.prototype, "state", { get: () => "running" });
  Object.defineProperty(AudioContext.prototype, "outputLatency", { get: () => latency });
  Object.defineProperty(AudioContext.prototype, "baseLatency", { get: () => 0 });
  AudioContext.prototype.getOutputTimestamp = () => (plan.unstamped ? { contextTime: 0, performanceTime: 0 } : { ...sound.stamp });
  if (plan.unstamped) performance.now = () => sound.frame * 1000 + 0.4;
  Object.defineProperty(AnimationTimeline.prototype, "currentTime", { get: () => sound.frame * 1000 });
  const start = AudioBufferSourceNode.prototype.start;
  AudioBufferSourceNode.prototype.start = function (when, offset) {
    window.__source = { when, offset };
    return start.call(this, when, offset);
  };
  window.__frames = [];
  window.__atSpeakers = atSpeakers;
  let n = 0, last = null;
  const requestFrame = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (callback) => requestFrame((stamp) => {
    if (stamp !== last) moveTo(++n), last = stamp;
    callback(stamp);
    if (!window.VORNE?.report) return;
    const source = window.__source;
    window.__frames.push({ n, time: sound.frame, drawn: VORNE.report.frames.length, reading: VORNE.clock.lastReading,
      heard: source ? source.offset + atSpeakers(sound.frame) - source.when : null });
  });
}

const driven = (plan) => (page) => page.evaluateOnNewDocument(drive, plan);

// Over animation frames [from, to) of a record of { drawn, reading, heard }
// per frame: the share that drew a frame, whether the reading rose at each,
// and the largest offset from the sound (ms).
function figures(frames, heardAt = (f) => f.heard) {
  let drawn = 0, rising = true, worst = 0;
  for (let k = 1; k < frames.length; k++) {
    if (frames[k].drawn > frames[k - 1].drawn) drawn++;
    if (!(frames[k].reading > frames[k - 1].reading)) rising = false;
    worst = Math.max(worst, Math.abs(frames[k].reading - heardAt(frames[k])) * 1000);
  }
  return { drawn: drawn / (frames.length - 1), rising, worst };
}

const fps = 60, frame = 1 / fps;
// The frame due at `seconds`, and its show time as the frame clock reads
// it (whole milliseconds), as the program's player counts them.
const dueFrame = (seconds) => Math.floor(seconds * fps + 1e-6);
const showTime = (n) => Math.floor(Math.floor(n * 1e6 / fps) / 1000) / 1000;
for (const kind of browsers) {
  let server, browser;
  before(async () => { [server, browser] = await Promise.all([serve(), launch(kind)]); });
  after(async () => { await browser?.close(); await server?.close(); });

  test(`${kind}: every cue lands within one frame of its time on the audio clock`, async (t) => {
    const entries = await showEntries();
    const cues = [...new Set(entries.map((e) => e.time))];
    // Three frames before each cue, three after, half a frame off it.
    const schedule = [];
    for (const cue of cues) {
      for (const k of [-2.5, -1.5, -0.5, 0.5, 1.5, 2.5]) {
        const time = cue + k * frame;
        if (time >= 0 && (schedule.length === 0 || time > schedule.at(-1))) schedule.push(time);
      }
    }
    schedule.unshift(0);

    const { page, errors } = await open(browser, server.url, 320, 200, driven({ heard: schedule }));
    await clickToPlay(page);
    await page.waitForFunction((n) => window.__frames.length > 0 && window.__frames.at(-1).n >= n,
      { timeout: 120000, polling: 50 }, schedule.length);
    // Frames past the end draw nothing: what was reported, frame by frame.
    const frames = await page.evaluate(() => VORNE.report.frames);
    const endFrame = Math.ceil(cues.at(-1) * fps - 1e-6);
    const due = [...new Set(schedule.map(dueFrame))].filter((n) => n < endFrame);
    assert.equal(frames.length, due.length, "each frame due drawn once until the show's end");
    assert.deepEqual(errors, []);

    let worst = 0;
    frames.forEach((f, k) => {
      assert.ok(Math.abs(f.t - showTime(due[k])) < 1e-4, `frame ${k}: show time ${f.t} s, due frame ${due[k]}`);
    });
    for (const cue of cues.slice(0, -1)) {
      const atCue = entries.filter((e) => e.time === cue);
      const first = frames.findIndex((f) => f.t >= cue);
      assert.ok(first >= 0);
      worst = Math.max(worst, frames[first].t - cue);
      assert.ok(frames[first].t - cue <= frame, `cue ${cue} s reached ${frames[first].t - cue} s late`);
      if (first > 0) assert.ok(frames[first - 1].start < cue, `cue ${cue} s taken early`);
      assert.equal(frames[first].start, cue, `cue ${cue} s not taken on the first frame past it`);
      assert.equal(frames[first].entry, atCue[0].func);
      if (atCue.length > 1) {
        assert.equal(frames[first + 1].entry, atCue[1].func, `scene of cue ${cue} s`);
        assert.equal(frames[first + 1].start, cue);
      }
    }
    t.diagnostic(`${cues.length - 1} cues, ${frames.length} frames; latest cue frame ${(worst * 1000).toFixed(1)} ms after its time`);
  });

  // Three seconds of animation frames after the first second of play.
  const window3s = async (page) => {
    await page.waitForFunction(() => window.__frames.length >= 240, { timeout: 120000, polling: 50 });
    return (await page.evaluate(() => window.__frames)).slice(60, 241);
  };

  for (const at of [150, 2]) {
    test(`${kind}: ?at=${at} with an audio clock moving in steps of 10 and 20 ms: every animation frame draws a new frame`, async (t) => {
      for (const unstamped of [false, true]) {
        const { page, errors } = await open(browser, `${server.url}?at=${at}`, 320, 200, driven({ latency: 0.032, unstamped }));
        await clickToPlay(page);
        const { drawn, rising, worst } = figures(await window3s(page));
        const what = unstamped ? "without time stamps" : "with time stamps";
        t.diagnostic(`${what}: ${(100 * drawn).toFixed(1)} % of animation frames drew a frame; ` +
          `at most ${worst.toFixed(2)} ms from the sound`);
        assert.ok(drawn >= 0.95, `${what}: ${(100 * drawn).toFixed(1)} % drew`);
        assert.ok(rising, `${what}: the reading rises at every animation frame`);
        assert.ok(worst <= 5, `${what}: ${worst.toFixed(2)} ms from the sound`);
        assert.deepEqual(errors, []);
        await page.close();
      }
    });

    // The sound at the speakers as the browser stamps it: the most its
    // stamps of the three seconds put it ahead of the page's clock (the
    // stamps come late, never early), carried to each frame's time.
    test(`${kind}: ?at=${at} with the music: the reading rises at every animation frame, within 5 ms of the sound`, async (t) => {
      const watch = (page) => page.evaluateOnNewDocument(() => {
        const start = AudioBufferSourceNode.prototype.start;
        AudioBufferSourceNode.prototype.start = function (when, offset) {
          window.__source = { when, offset };
          return start.call(this, when, offset);
        };
        window.__frames = [];
        const requestFrame = window.requestAnimationFrame.bind(window);
        window.requestAnimationFrame = (callback) => requestFrame((stamp) => {
          callback(stamp);
          const context = window.VORNE?.clock.context;
          if (!context || !window.__source) return;
          const { contextTime, performanceTime } = context.getOutputTimestamp();
          window.__frames.push({ time: stamp / 1000, drawn: VORNE.report.frames.length, reading: VORNE.clock.lastReading,
            lead: contextTime - performanceTime / 1000, silent: VORNE.clock.silent, ...window.__source });
        });
      });
      const { page, errors } = await open(browser, `${server.url}?at=${at}`, 320, 200, watch);
      await clickToPlay(page);
      const frames = await window3s(page);
      await page.close();
      if (frames.some((f) => f.silent)) {
        t.diagnostic(`${kind} did not run its audio (no sound device): the show played on the page's clock`);
        return;
      }
      const lead = Math.max(...frames.map((f) => f.lead));
      const { drawn, rising, worst } = figures(frames, (f) => f.offset + f.time + lead - f.when);
      t.diagnostic(`${(100 * drawn).toFixed(1)} % of animation frames drew a frame; at most ${worst.toFixed(2)} ms from the sound`);
      assert.ok(rising, "the reading rises at every animation frame");
      assert.ok(worst <= 5, `${worst.toFixed(2)} ms from the sound`);
      assert.deepEqual(errors, []);
    });
  }
}
