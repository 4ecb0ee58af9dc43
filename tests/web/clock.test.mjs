// The show follows the audio clock on the player's fixed step: with the
// page's audio clock driven by the test (AudioContext.currentTime replaced
// by a schedule that moves on one step per animation frame), each animation
// frame draws the frame due at its audio time (the last one at or before
// it, at 60 frames a second), once, with that frame's show time; and every
// cue of the show's table takes effect on the first frame at or past its
// time, its scene on the frame after a trigger, as the offline renderer
// draws them.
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

    // Only the program asks for animation frames: the test polls on a timer.
    const drivenAudio = (page) => page.evaluateOnNewDocument((steps) => {
      window.__audioTime = 0;
      let next = 0;
      Object.defineProperty(AudioContext.prototype, "currentTime", { get: () => window.__audioTime });
      // A context that runs (a browser without a sound device would leave it
      // suspended), its sound reaching the speakers at once: the page
      // subtracts no latency.
      Object.defineProperty(AudioContext.prototype, "state", { get: () => "running" });
      for (const latency of ["outputLatency", "baseLatency"])
        Object.defineProperty(AudioContext.prototype, latency, { get: () => 0 });
      const requestFrame = window.requestAnimationFrame.bind(window);
      window.requestAnimationFrame = (callback) => requestFrame((stamp) => {
        if (next < steps.length) window.__audioTime = steps[next++];
        window.__stepsTaken = next;
        callback(stamp);
      });
    }, schedule);
    const { page, errors } = await open(browser, server.url, 320, 200, drivenAudio);
    await clickToPlay(page);
    await page.waitForFunction((n) => window.__stepsTaken >= n, { timeout: 120000, polling: 50 }, schedule.length);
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
}
