// The page as a visitor meets it, in each browser: the start screen with
// its warning and the download's progress, a click or key during the
// download kept, play without a console error, Escape, and what stops the
// show (a data file missing from the build, a damaged image, a browser
// without WebGL 2) shown on the page in the desktop's words.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { cp, mkdtemp, readFile, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { serve, launch, open, stage, clickToPlay, browsers, repository } from "./support.mjs";

const demo = process.env.VORNE_BINARY || join(repository, "build/release/vorne");

// What the desktop demo prints and its status when it plays from a folder
// whose data/ holds `damaged` in place of the file of that name; once for
// every browser.
const desktopRuns = new Map();
function desktopRun(name, damaged) {
  if (!desktopRuns.has(name)) desktopRuns.set(name, playDesktop(name, damaged));
  return desktopRuns.get(name);
}

async function playDesktop(name, damaged) {
  const folder = await mkdtemp(join(tmpdir(), "vorne-web-damaged-"));
  try {
    await cp(join(repository, "data"), join(folder, "data"), { recursive: true });
    await writeFile(join(folder, "data", name), damaged);
    return await new Promise((done) => {
      execFile("xvfb-run", ["-a", "-s", "-screen 0 1280x800x24 -noreset", demo, "-win", "-nosound"],
        { cwd: folder, env: { ...process.env, SDL_AUDIODRIVER: "dummy" }, timeout: 120000 },
        (error, stdout) => done({ status: error ? error.code : 0, stdout }));
    });
  } finally {
    await rm(folder, { recursive: true, force: true });
  }
}

const shownMessage = (page) => page.evaluate(() =>
  document.getElementById("message").hidden ? null : document.getElementById("message-text").textContent);

for (const kind of browsers) {
  let browser;
  before(async () => { browser = await launch(kind); });
  after(async () => { await browser?.close(); });

  test(`${kind}: the page plays with its music, no console error; Escape ends it and closes the audio`, async (t) => {
    const server = await serve();
    try {
      const { page, errors } = await open(browser, server.url);
      const start = await page.evaluate(() => ({
        title: document.title,
        warning: document.getElementById("warning").textContent,
        preview: document.querySelector('meta[property="og:image"]').content,
        icon: document.querySelector('link[rel="icon"]').href,
      }));
      assert.equal(start.title, "VORNE by DRUMVEX");
      assert.match(start.warning, /Photosensitivity warning/i);
      assert.match(start.warning, /passes with a warning: its worst second, up to [0-9.]+ s/);
      for (const file of [start.preview, start.icon]) {
        const response = await fetch(new URL(file, server.url));
        assert.equal(response.status, 200, file);
      }
      await clickToPlay(page);
      await page.waitForFunction(() => VORNE.report.frames.length >= 30, { timeout: 60000 });
      const state = await page.evaluate(() => ({
        first: VORNE.report.frames[0],
        playing: VORNE.audio.source !== null,
        silent: VORNE.clock.silent,
        notice: document.getElementById("notice").hidden ? "" : document.getElementById("notice").textContent,
        firstFrameMs: VORNE.report.firstFrameMs,
      }));
      t.diagnostic(`first frame ${state.firstFrameMs.toFixed(0)} ms after the click; ` +
        (state.playing ? "music playing" : `silent: ${state.notice}`));
      assert.equal(state.first.entry, "fadeIn");
      // Chromium plays its (muted) sound; a Firefox without a sound device
      // never runs its audio, and the page says so.
      if (kind === "chromium" || !state.silent) assert.ok(state.playing, "the soundtrack plays");
      else assert.match(state.notice, /No sound/);
      // The cursor goes with the controls once the pointer rests, and comes
      // back when it moves.
      await page.waitForFunction(() => getComputedStyle(document.getElementById("canvas")).cursor === "none",
        { timeout: 10000, polling: 50 });
      await page.mouse.move(300, 300);
      await page.mouse.move(310, 310);
      assert.notEqual(await page.evaluate(() => getComputedStyle(document.getElementById("canvas")).cursor), "none");
      assert.equal(await shownMessage(page), null);
      assert.deepEqual(errors, []);
      // Escape stops the show and says so as the desktop does at its end,
      // in plain words, not as an error; the audio context is closed.
      await page.keyboard.press("Escape");
      await page.waitForFunction(() => VORNE.report.done, { timeout: 10000 });
      assert.equal(await shownMessage(page), "VORNE by DRUMVEX.");
      assert.equal(await page.evaluate(() => document.getElementById("message").classList.contains("error")), false);
      assert.equal(await page.evaluate(() => VORNE.audio.source), null);
      await page.waitForFunction(() => VORNE.clock.context.state === "closed", { timeout: 10000, polling: 50 });
      assert.deepEqual(errors, []);
    } finally {
      await server.close();
    }
  });

  // The program's download held back until the viewer has asked to play.
  for (const [how, ask] of [["a click on Play", (page) => page.click("#play")], ["Enter", (page) => page.keyboard.press("Enter")]]) {
    test(`${kind}: ${how} during the download is kept and starts the show when it is loaded`, async () => {
      let release;
      const held = new Promise((done) => { release = done; });
      const server = await serve(undefined, [], {}, (path) => path === "vorne-show.wasm" ? held : null);
      try {
        const { page, errors } = await open(browser, server.url);
        await page.waitForFunction(() => /^Loading [\d.]+ of [\d.]+ MB$/.test(document.getElementById("status").textContent),
          { timeout: 30000, polling: 50 });
        assert.ok(await page.evaluate(() => document.getElementById("progress").value < 1), "the download is under way");
        await ask(page);
        assert.match(await page.evaluate(() => document.getElementById("status").textContent), /starts as soon as it is loaded/);
        assert.equal(await page.evaluate(() => document.body.dataset.stage), "loading");
        release();
        await page.waitForFunction(() => VORNE.report.frames.length > 0, { timeout: 60000, polling: 50 });
        assert.equal(await page.evaluate(() => document.getElementById("progress").value), 1);
        assert.deepEqual(errors, []);
        await page.close();
      } finally {
        release();
        await server.close();
      }
    });
  }

  // Each kind of file the loaders read: a mesh, an image.
  for (const missing of ["obj03.3ds", "metablobpcx.tga"]) {
    test(`${kind}: a build without data/${missing} shows the loader's message`, async () => {
      const server = await serve(undefined, [`data/${missing}`]);
      try {
        const { page } = await open(browser, server.url);
        await clickToPlay(page);
        await page.waitForFunction(() => VORNE.report.done, { timeout: 60000 });
        assert.equal(await shownMessage(page), `File loading failed: 'data/${missing}'.`);
        assert.equal(await page.evaluate(() => document.getElementById("message").classList.contains("error")), true);
        assert.equal(await page.evaluate(() => VORNE.report.exitCode), 255);
        assert.equal(await page.evaluate(() => VORNE.report.frames.length), 0);
        await page.close();
      } finally {
        await server.close();
      }
    });
  }

  test(`${kind}: a damaged image stops the show with the message the desktop prints for it`, async () => {
    const name = "vorne.tga";
    const whole = await readFile(join(repository, "data", name));
    const damaged = whole.subarray(0, whole.length - 1000);
    const desktop = await desktopRun(name, damaged);
    // The exit message is what the desktop prints last (the loaders' reports
    // come before it).
    const message = desktop.stdout.trim().split("\n").at(-1);
    assert.equal(desktop.status, 255);
    assert.match(message, /^Error loading TGA: /);
    const server = await serve(undefined, [], { [`data/${name}`]: damaged });
    try {
      const { page } = await open(browser, server.url);
      await clickToPlay(page);
      await page.waitForFunction(() => VORNE.report.done, { timeout: 60000 });
      assert.equal(await shownMessage(page), message);
      assert.equal(await page.evaluate(() => VORNE.report.exitCode), 255);
      await page.close();
    } finally {
      await server.close();
    }
  });

  test(`${kind}: a browser without WebGL 2 is told so before anything is downloaded`, async () => {
    const server = await serve();
    try {
      const withoutWebGL2 = (page) => page.evaluateOnNewDocument(() => {
        const getContext = HTMLCanvasElement.prototype.getContext;
        HTMLCanvasElement.prototype.getContext = function (kind, ...rest) {
          return kind === "webgl2" ? null : getContext.call(this, kind, ...rest);
        };
      });
      const { page, errors } = await open(browser, server.url, 1280, 800, withoutWebGL2);
      await stage(page, "message");
      assert.equal(await shownMessage(page), "This browser cannot play VORNE: it offers no WebGL 2.");
      assert.match(await page.evaluate(() => document.getElementById("message-hint").textContent), /needs WebGL 2/);
      assert.deepEqual(await page.evaluate(() => performance.getEntriesByType("resource").map((r) => r.name)
        .filter((n) => /vorne-show|soundtrack|data\//.test(n))), []);
      assert.deepEqual(errors, []);
      await page.close();
    } finally {
      await server.close();
    }
  });
}
