// The page as a visitor meets it: it loads and plays without a console
// error, and what stops the show (a data file missing from the build, a
// browser without WebGL 2) is shown on the page in the desktop's words.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { cp, mkdtemp, readFile, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { serve, launch, open, clickToPlay, repository } from "./support.mjs";

const demo = process.env.VORNE_BINARY || join(repository, "build/release/vorne");

// What the desktop demo prints and its status when it plays from a folder
// whose data/ holds `damaged` in place of the file of that name.
async function desktopRun(name, damaged) {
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

let browser;
before(async () => { browser = await launch(); });
after(async () => { await browser?.close(); });

const shownMessage = (page) => page.evaluate(() =>
  document.getElementById("message").hidden ? null : document.getElementById("message-text").textContent);

test("the page loads and plays with its music, no console error", async (t) => {
  const server = await serve();
  try {
    const { page, errors } = await open(browser, server.url);
    await clickToPlay(page);
    await page.waitForFunction(() => VORNE.report.frames.length >= 30, { timeout: 60000 });
    const state = await page.evaluate(() => ({
      first: VORNE.report.frames[0],
      playing: VORNE.audio.source !== null,
      cursor: document.getElementById("canvas").style.cursor,
      firstFrameMs: VORNE.report.firstFrameMs,
    }));
    t.diagnostic(`first frame ${state.firstFrameMs.toFixed(0)} ms after the click`);
    assert.equal(state.first.entry, "fadeIn");
    assert.ok(state.playing, "the soundtrack plays");
    assert.equal(state.cursor, "none");
    assert.equal(await shownMessage(page), null);
    assert.deepEqual(errors, []);
    // Escape stops the show and says so as the desktop does at its end.
    await page.keyboard.press("Escape");
    await page.waitForFunction(() => VORNE.report.done, { timeout: 10000 });
    assert.equal(await shownMessage(page), "VORNE by DRUMVEX.");
    assert.equal(await page.evaluate(() => VORNE.audio.source), null);
  } finally {
    await server.close();
  }
});

// Each kind of file the loaders read: a mesh, an image.
for (const missing of ["obj03.3ds", "metablobpcx.tga"]) {
  test(`a build without data/${missing} shows the loader's message`, async () => {
    const server = await serve(undefined, [`data/${missing}`]);
    try {
      const { page } = await open(browser, server.url);
      await clickToPlay(page);
      await page.waitForFunction(() => VORNE.report.done, { timeout: 60000 });
      assert.equal(await shownMessage(page), `File loading failed: 'data/${missing}'.`);
      assert.equal(await page.evaluate(() => VORNE.report.exitCode), 255);
      assert.equal(await page.evaluate(() => VORNE.report.frames.length), 0);
    } finally {
      await server.close();
    }
  });
}

test("a damaged image stops the show with the message the desktop prints for it", async () => {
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
  } finally {
    await server.close();
  }
});

test("a browser without WebGL 2 shows the desktop's message for a missing GL", async () => {
  const server = await serve();
  try {
    const withoutWebGL2 = (page) => page.evaluateOnNewDocument(() => {
      const getContext = HTMLCanvasElement.prototype.getContext;
      HTMLCanvasElement.prototype.getContext = function (kind, ...rest) {
        return kind === "webgl2" ? null : getContext.call(this, kind, ...rest);
      };
    });
    const { page } = await open(browser, server.url, 1280, 800, withoutWebGL2);
    await clickToPlay(page);
    await page.waitForFunction(() => VORNE.report.done, { timeout: 60000 });
    assert.equal(await shownMessage(page), "GLEW Error: Missing GL version");
    assert.match(await page.evaluate(() => document.getElementById("message-hint").textContent), /no WebGL 2/);
  } finally {
    await server.close();
  }
});
