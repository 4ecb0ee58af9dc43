// The viewer's controls in each browser, all on the show's clock: a pause
// holds the picture, the clock and the music; keys and the seek bar land on
// the frame the desktop's player draws for that time; Escape in full screen
// leaves it and the show plays on, windowed it ends the show; a hidden tab
// pauses;
// an audio context that never runs leaves the show on the page's clock
// with a line saying so; the show ends at its length (the program's table)
// on the end screen, and Watch again starts it from 0.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { promisify } from "node:util";
import { serve, launch, open, stage, clickToPlay, browsers, psnr, readPng, flipRows, pageBytes,
  repository, capture, showTable, grabFrames, fullScreenSettles } from "./support.mjs";

const width = 640, height = 400, fps = 15;

const clockOf = (page) => page.evaluate(() => VORNE.audio.clock());
const stateOf = (page) => page.evaluate(() => VORNE.clock.state);
// Lets the page run `count` animation frames: the program draws at most
// one frame in each, so after them it has drawn whatever was due.
const animationFrames = (page, count) => page.evaluate((n) => new Promise((done) => {
  const next = (left) => (left === 0 ? done() : requestAnimationFrame(() => next(left - 1)));
  next(n);
}), count);
const framesDrawn = (page) => page.evaluate(() => VORNE.report.frames.length);

// Desktop stills of the given frames at the test's size and step, as
// { frame: RGBA top-down }.
async function desktopFrames(frames) {
  const folder = await mkdtemp(join(tmpdir(), "vorne-web-seek-"));
  try {
    const times = frames.map((k) => String(k / fps));
    await promisify(execFile)("xvfb-run", ["-a", "-s", "-screen 0 1280x800x24 -noreset", capture,
      "--size", `${width}x${height}`, "--fps", String(fps), "--at", times.join(","), "--out", folder],
      { maxBuffer: 1 << 24, cwd: repository });
    const pictures = {};
    for (const k of frames) {
      const name = `t${(k / fps).toFixed(3).padStart(7, "0")}.png`;
      pictures[k] = await readPng(join(folder, name));
    }
    return pictures;
  } finally {
    await rm(folder, { recursive: true, force: true });
  }
}

// The show's length and a chapter whose picture comes a frame after a
// fade trigger of its own time (its second such): its mark on the bar
// snaps to that frame.
const table = await showTable();
const marked = table.entries.filter((e, i) => e.chapter && i > 0 && table.entries[i - 1].kind === "fadeTrigger" &&
  table.entries[i - 1].time === e.time)[1];

for (const kind of browsers) {
  let server, browser;
  before(async () => { [server, browser] = await Promise.all([serve(), launch(kind)]); });
  after(async () => { await browser?.close(); await server?.close(); });

  test(`${kind}: a pause holds the picture, the clock and the music; Space again plays on`, async () => {
    const { page, errors } = await open(browser, server.url, width, height);
    await page.addStyleTag({ content: "#controls, #notice { display: none !important; }" });
    await clickToPlay(page);
    await page.waitForFunction(() => VORNE.audio.clock() >= 2, { timeout: 60000, polling: 50 });
    await page.keyboard.press(" ");
    assert.equal(await stateOf(page), "paused");
    const held = await clockOf(page);
    await animationFrames(page, 2);
    const drawn = await framesDrawn(page);
    const picture = await page.screenshot({ type: "png" });
    await animationFrames(page, 20);
    assert.equal(await clockOf(page), held, "the clock holds");
    assert.equal(await framesDrawn(page), drawn, "no frame drawn while paused");
    assert.ok(Buffer.from(picture).equals(Buffer.from(await page.screenshot({ type: "png" }))), "the picture holds");
    assert.equal(await page.evaluate(() => VORNE.audio.source), null, "the music stops");
    await page.keyboard.press(" ");
    assert.equal(await stateOf(page), "playing");
    await page.waitForFunction((t) => VORNE.audio.clock() > t + 0.2, { timeout: 30000, polling: 50 }, held);
    await page.waitForFunction((n) => VORNE.report.frames.length > n, { timeout: 30000, polling: 50 }, drawn);
    if (!(await page.evaluate(() => VORNE.clock.silent)))
      assert.notEqual(await page.evaluate(() => VORNE.audio.source), null, "the music plays on");
    assert.deepEqual(errors, []);
    await page.close();
  });

  test(`${kind}: seeks by the arrows and the bar land on the frame the desktop draws for that time`, async (t) => {
    const { page, errors } = await open(browser, `${server.url}?nosound&fps=${fps}`, width, height, grabFrames);
    await clickToPlay(page);
    await page.waitForFunction(() => VORNE.audio.clock() >= 1, { timeout: 60000, polling: 50 });
    await page.keyboard.press(" ");
    // Each seek is made paused, so that the frame on screen stays the one
    // it landed on: forwards by 35 s, back by 5 s (which the player may
    // reach from the start again), and two clicks on the bar, one on a
    // chapter's mark.
    const seeks = [
      ["7 x Right", async () => { for (let i = 0; i < 7; i++) await page.keyboard.press("ArrowRight"); }],
      ["Left", () => page.keyboard.press("ArrowLeft")],
      ["the bar at 60 %", () => clickBar(page, 0.6)],
      [`the bar on the mark of ${marked.chapter}`, () => clickBar(page, marked.time / table.length)],
    ];
    const landings = [];
    for (const [how, seek] of seeks) {
      await seek();
      const clock = await clockOf(page);
      const frame = Math.floor(clock * fps + 1e-6);
      await page.waitForFunction((k, step) => window.__picture && Math.round(window.__picture.seconds * step) === k,
        { timeout: 60000, polling: 50 }, frame, fps);
      await animationFrames(page, 2);
      const pixels = await pageBytes(page, () => window.__picture.pixels);
      landings.push({ how, clock, frame, pixels: flipRows(pixels, width, height) });
    }
    assert.equal(await stateOf(page), "paused");
    assert.deepEqual(errors, []);
    await page.close();
    const chapters = landings[3];
    assert.equal(chapters.frame, Math.ceil(marked.time * fps) + 1, "the mark snaps to the frame that shows its picture");
    const wanted = [...new Set(landings.flatMap((l) => [l.frame - 1, l.frame, l.frame + 1]))];
    const desktop = await desktopFrames(wanted);
    for (const l of landings) {
      const figure = (k) => psnr(l.pixels, desktop[k].pixels, width * height, 4, desktop[k].channels);
      const [before, same, after] = [figure(l.frame - 1), figure(l.frame), figure(l.frame + 1)];
      t.diagnostic(`${l.how}: clock ${l.clock.toFixed(3)} s, frame ${l.frame}: ${same.toFixed(1)} dB ` +
        `(frame before ${before.toFixed(1)}, after ${after.toFixed(1)})`);
      assert.ok(same >= 30, `${l.how}: ${same.toFixed(1)} dB from the desktop's frame ${l.frame}`);
      assert.ok(same > before && same > after, `${l.how}: the desktop's frame ${l.frame} is the nearest`);
    }
  });

  test(`${kind}: Escape in full screen leaves full screen and the show plays on; Escape then ends it`, async (t) => {
    const { page, errors } = await open(browser, `${server.url}?nosound`, width, height);
    await stage(page, "ready");
    await page.click("#play-full");
    await stage(page, "playing");
    const inFullScreen = () => page.evaluate(() => document.fullscreenElement !== null);
    const entered = await fullScreenSettles(page, true);
    if (!entered) {
      await page.close();
      return t.skip("the headless browser granted no full screen");
    }
    // Headless Chromium hands the page the key and stays in full screen;
    // Firefox leaves full screen itself and hands the page nothing.
    await page.waitForFunction(() => VORNE.report.frames.length > 0, { timeout: 60000, polling: 50 });
    await page.keyboard.press("Escape");
    assert.ok(await fullScreenSettles(page, false), "Escape leaves full screen");
    const drawn = await framesDrawn(page);
    await page.waitForFunction((n) => VORNE.report.frames.length > n, { timeout: 30000, polling: 50 }, drawn);
    assert.equal(await stateOf(page), "playing", "the show plays on");
    assert.equal(await page.evaluate(() => VORNE.report.done), false);
    assert.equal(await inFullScreen(), false);
    await page.keyboard.press("Escape");
    await page.waitForFunction(() => VORNE.report.done, { timeout: 10000, polling: 50 });
    assert.equal(await page.evaluate(() => document.getElementById("message-text").textContent), "VORNE by DRUMVEX.");
    assert.deepEqual(errors, []);
    await page.close();
  });

  test(`${kind}: a hidden tab pauses the show, and it plays on from there when shown again`, async () => {
    const { page, errors } = await open(browser, server.url, width, height);
    await clickToPlay(page);
    await page.waitForFunction(() => VORNE.audio.clock() >= 1, { timeout: 60000, polling: 50 });
    const other = await browser.newPage();
    await other.bringToFront();
    await page.waitForFunction(() => document.hidden && VORNE.clock.state === "paused", { timeout: 10000, polling: 50 });
    const held = await clockOf(page);
    assert.equal(await page.evaluate(() => VORNE.audio.source), null, "the music stops");
    await other.close();
    await page.bringToFront();
    await page.waitForFunction(() => !document.hidden && VORNE.clock.state === "playing", { timeout: 10000, polling: 50 });
    const resumed = await clockOf(page);
    assert.ok(resumed >= held && resumed < held + 1, `plays on from ${held} s, not from ${resumed} s`);
    assert.deepEqual(errors, []);
    await page.close();
  });

  test(`${kind}: an audio context that never runs leaves the show on the page's clock, and the page says so`, async () => {
    const neverRuns = (page) => page.evaluateOnNewDocument(() => {
      Object.defineProperty(AudioContext.prototype, "state", { get: () => "suspended" });
      Object.defineProperty(AudioContext.prototype, "currentTime", { get: () => 0 });
      AudioContext.prototype.resume = () => new Promise(() => {});
    });
    const { page, errors } = await open(browser, server.url, width, height, neverRuns);
    await clickToPlay(page);
    await page.waitForFunction(() => !document.getElementById("notice").hidden, { timeout: 10000, polling: 50 });
    assert.match(await page.evaluate(() => document.getElementById("notice").textContent), /^No sound: the browser has not started its audio/);
    await page.waitForFunction(() => VORNE.report.frames.length > 0 && VORNE.report.frames.at(-1).t >= 2.5,
      { timeout: 60000, polling: 50 });
    assert.equal(await page.evaluate(() => VORNE.clock.silent), true);
    assert.deepEqual(errors, []);
    await page.close();
  });

  test(`${kind}: at the show's end the end screen shows; Watch again and Home start the show from 0`, async () => {
    const { page, errors } = await open(browser, `${server.url}?at=${table.length - 2}&nosound`, width, height);
    await clickToPlay(page);
    await stage(page, "ended", 60000);
    assert.equal(await clockOf(page), table.length);
    assert.equal(await page.evaluate(() => document.getElementById("end").hidden), false);
    const lastFrame = await page.evaluate(() => VORNE.report.frames.at(-1).t);
    assert.ok(lastFrame < table.length && lastFrame > table.length - 1, `the last frame drawn, at ${lastFrame} s, stays on screen`);
    const drawn = await framesDrawn(page);
    await page.click("#again");
    assert.equal(await page.evaluate(() => document.body.dataset.stage), "playing");
    assert.equal(await page.evaluate(() => document.getElementById("end").hidden), true);
    await page.waitForFunction((n) => VORNE.report.frames.length > n, { timeout: 60000, polling: 50 }, drawn);
    const restart = await page.evaluate((n) => VORNE.report.frames[n], drawn);
    assert.ok(restart.t < 1, `the first frame after Watch again is at ${restart.t} s`);
    assert.equal(restart.entry, "fadeIn", "from the show's first entry");
    // Home, while playing, starts over as well.
    await page.waitForFunction(() => VORNE.audio.clock() >= 2, { timeout: 60000, polling: 50 });
    await page.keyboard.press("Home");
    assert.ok((await clockOf(page)) < 1);
    assert.deepEqual(errors, []);
    await page.close();
  });
}

// Clicks the seek bar at `fraction` of its width.
async function clickBar(page, fraction) {
  await page.mouse.move(10, 10);
  await page.mouse.move(20, 20);
  const box = await page.evaluate(() => {
    const r = document.getElementById("bar").getBoundingClientRect();
    return { left: r.left, top: r.top, width: r.width, height: r.height };
  });
  await page.mouse.click(box.left + fraction * box.width, box.top + box.height / 2);
}
