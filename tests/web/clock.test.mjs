// The show's clock is the audio clock: with the page's audio clock driven
// by the test (AudioContext.currentTime replaced by a schedule that moves on
// one step per animation frame), every frame's show time is the audio time
// of that frame, and every cue of the show's table takes effect on the
// first frame at or past its time, its scene on the frame after a trigger.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { readFile } from "node:fs/promises";
import { join } from "node:path";
import { serve, launch, open, clickToPlay, browsers, repository } from "./support.mjs";

// The show's table as src/core/show.cpp writes it: time and function name
// (and, on entries that change the scene, a chapter name); the final entry
// stands at showLength (src/core/show.h).
async function showTable() {
  const source = await readFile(join(repository, "src/core/show.cpp"), "utf8");
  const header = await readFile(join(repository, "src/core/show.h"), "utf8");
  const showLength = Number(/showLength = ([\d.]+)f;/.exec(header)[1]);
  const start = source.indexOf("eventList[eventCount] = {");
  const table = source.slice(start, source.indexOf("};", start));
  const entries = [...table.matchAll(/\{([\d.]+f|showLength), (\w+)(?:, "[^"]*")?\}/g)].map((m) => ({
    time: m[1] === "showLength" ? showLength : Number(m[1].slice(0, -1)),
    func: m[2],
  }));
  const count = Number(/eventCount = (\d+);/.exec(header)[1]);
  assert.equal(entries.length, count, "the table is read whole");
  assert.equal(entries.at(-1).func, "nullptr");
  return entries;
}

const frame = 1 / 60;
for (const kind of browsers) {
  let server, browser;
  before(async () => { [server, browser] = await Promise.all([serve(), launch(kind)]); });
  after(async () => { await browser?.close(); await server?.close(); });

  test(`${kind}: every cue lands within one frame of its time on the audio clock`, async (t) => {
    const entries = await showTable();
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
    const end = cues.at(-1);
    const played = schedule.filter((time) => time < end);
    assert.equal(frames.length, played.length, "one frame drawn per step until the show's end");
    assert.deepEqual(errors, []);

    let worst = 0;
    frames.forEach((f, k) => {
      // The show's clock is the audio clock, in whole milliseconds.
      assert.ok(Math.abs(f.t - Math.floor(played[k] * 1000) / 1000) < 1e-4,
        `frame ${k}: show time ${f.t} s, audio clock ${played[k]} s`);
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
