// What the browser tests share: the build served on 127.0.0.1 by the
// project's own server, Debian's Chromium and Firefox ESR started headless
// through puppeteer-core, pages opened with their console watched, and
// pictures compared.
import { execFile } from "node:child_process";
import { readFile } from "node:fs/promises";
import { join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { promisify } from "node:util";
import { inflateSync } from "node:zlib";
import puppeteer from "puppeteer-core";
import { pageServer } from "../../web/serve.mjs";

export const repository = resolve(fileURLToPath(import.meta.url), "../../..");
// The page as scripts/web.sh lays it out; VORNE_WEB_DIR points elsewhere.
export const webDir = process.env.VORNE_WEB_DIR || join(repository, "out/web");
export const chromium = process.env.VORNE_CHROMIUM || "/usr/bin/chromium";
export const firefox = process.env.VORNE_FIREFOX || "/usr/bin/firefox-esr";
// The browsers the tests run in: VORNE_BROWSERS=chromium (or firefox) for one.
export const browsers = (process.env.VORNE_BROWSERS || "chromium,firefox").split(",");
// The desktop build's offline renderer: reference stills and the show's table.
export const capture = process.env.VORNE_CAPTURE_BINARY || join(repository, "build/release/vorne-capture");

// The show's table as the program holds it (vorne-capture --print-timeline):
// its length in seconds and its entries, each with its time, its function's
// name (null on the final entry, at the show's length) and kind, and the
// chapter it begins (or null).
export async function showTable() {
  const { stdout } = await promisify(execFile)(capture, ["--print-timeline"], { maxBuffer: 1 << 20 });
  const table = JSON.parse(stdout);
  const entries = table.entries.map((e) => ({ time: e.time, func: e.function, kind: e.kind, chapter: e.chapter }));
  return { length: table.length, entries };
}

// Serves `root` on 127.0.0.1 at a free port; `hide` names files to answer
// 404 for, as if they had been left out of the build, `replace` maps names
// to the bytes served in their place, `gate` (a path) gives a promise that
// the answer waits for.
export async function serve(root = webDir, hide = [], replace = {}, gate = null) {
  const server = pageServer(root, { hide, replace, gate });
  await new Promise((done) => server.listen(0, "127.0.0.1", done));
  return { url: `http://127.0.0.1:${server.address().port}/`, close: () => new Promise((d) => server.close(d)) };
}

// Starts a browser headless: Chromium with its software WebGL
// (SwiftShader, asked for outright, since Chromium deprecates falling back
// to it on its own), or Firefox ESR through WebDriver BiDi with WebGL
// forced on (headless Firefox turns it off without a GPU) over EGL. A
// Firefox for `touch` takes its pointer for a finger (Chromium is told per
// page, by open's `touch`). With `reducedMotion` the browser's pages match
// prefers-reduced-motion: reduce, as when the viewer's system asks for it.
export async function launch(browser = "chromium", { touch = false, reducedMotion = false } = {}) {
  if (browser === "firefox") {
    const finger = touch ? { "ui.primaryPointerCapabilities": 1, "ui.allPointerCapabilities": 1 } : {};
    const motion = reducedMotion ? { "ui.prefersReducedMotion": 1 } : {};
    return puppeteer.launch({
      browser: "firefox",
      executablePath: firefox,
      headless: true,
      extraPrefsFirefox: { "webgl.force-enabled": true, "media.volume_scale": "0.0", ...finger, ...motion },
      env: { ...process.env, MOZ_WEBGL_FORCE_EGL: "1" },
    });
  }
  // Chromium will not start as root with its sandbox on; anyone else keeps it.
  const sandbox = process.getuid?.() === 0 ? ["--no-sandbox"] : [];
  return puppeteer.launch({
    executablePath: chromium,
    headless: true,
    args: [...sandbox, "--mute-audio", "--autoplay-policy=user-gesture-required", "--enable-unsafe-swiftshader",
      ...(reducedMotion ? ["--force-prefers-reduced-motion"] : [])],
  });
}

// Opens `url` in a page of width x height CSS pixels (at `scale` device
// pixels to one; a phone's touch screen with `touch`) and keeps what its
// console says at the error level, and the page's own exceptions.
export async function open(browser, url, width = 1280, height = 800, beforeLoad = null, scale = 1, touch = false) {
  const page = await browser.newPage();
  await page.setViewport({ width, height, deviceScaleFactor: scale, hasTouch: touch, isMobile: touch });
  const errors = [];
  page.on("console", (m) => { if (m.type() === "error") errors.push(m.text()); });
  page.on("pageerror", (e) => errors.push(String(e)));
  if (beforeLoad) await beforeLoad(page);
  await page.goto(url, { waitUntil: "load" });
  return { page, errors };
}

// A finger on a touch screen whose taps carry the times the finger made
// them, as a phone's hardware stamps them, however late a busy page takes
// them in: the page tells a tap, a held press and a double tap apart by
// those times, and a slow machine must not turn one into another.
// tap(x, y) taps at CSS pixels x, y, held `hold` ms; doubleTap(x, y) taps
// twice, `gap` ms apart; tapOn(selector) taps the middle of an element.
// Chromium is given each touch's time stamp outright (and never one ahead
// of the clock); Firefox is handed a whole gesture at once, which it plays
// out by its own clock.
export function finger(page, { hold = 40, gap = 120 } = {}) {
  let cdp = null;
  let next = 0;  // the earliest time (ms since the epoch) for the next touch
  const at = async (ms) => {
    const wait = ms - Date.now();
    if (wait > 0) await new Promise((done) => setTimeout(done, wait));
  };
  const touches = async (x, y, count) => {
    x = Math.round(x);
    y = Math.round(y);
    if (page.browser().protocol === "webDriverBiDi") {
      const actions = [{ type: "pointerMove", x, y }];
      for (let k = 0; k < count; k++) {
        if (k > 0) actions.push({ type: "pause", duration: gap });
        actions.push({ type: "pointerDown", button: 0 }, { type: "pause", duration: hold }, { type: "pointerUp", button: 0 });
      }
      await page.mainFrame().browsingContext.performActions(
        [{ type: "pointer", id: "finger", parameters: { pointerType: "touch" }, actions }]);
      return;
    }
    cdp ??= await page.createCDPSession();
    let time = Math.max(Date.now(), next);
    for (let k = 0; k < count; k++) {
      if (k > 0) time += gap;
      await at(time);
      await cdp.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: [{ x, y }], timestamp: time / 1000 });
      time += hold;
      await at(time);
      await cdp.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [], timestamp: time / 1000 });
    }
    next = time + 1;
  };
  return {
    tap: (x, y) => touches(x, y, 1),
    doubleTap: (x, y) => touches(x, y, 2),
    tapOn: async (selector) => {
      const box = await page.$eval(selector, (e) => { const r = e.getBoundingClientRect(); return [r.left, r.top, r.width, r.height]; });
      return touches(box[0] + box[2] / 2, box[1] + box[3] / 2, 1);
    },
  };
}

// Keeps the page's requests for full screen and for leaving it, in order,
// in window.__requests ("enter", "exit"), and the browser's changes of
// state in window.__changes ("in", "out"); for open's `beforeLoad`.
export function spyFullScreen(page) {
  return page.evaluateOnNewDocument(() => {
    window.__requests = [];
    window.__changes = [];
    document.addEventListener("fullscreenchange",
      () => window.__changes.push(document.fullscreenElement ? "in" : "out"));
    const request = Element.prototype.requestFullscreen;
    Element.prototype.requestFullscreen = function (...args) {
      window.__requests.push("enter");
      return request.apply(this, args);
    };
    const exit = Document.prototype.exitFullscreen;
    Document.prototype.exitFullscreen = function (...args) {
      window.__requests.push("exit");
      return exit.apply(this, args);
    };
  });
}

// Waits up to `timeout` ms for the document to be in full screen (`wanted`
// true) or out of it, then for two more animation frames, so that a key
// pressed next meets a finished change of state and not one still under
// way in the browser. Says whether the state was reached.
export async function fullScreenSettles(page, wanted, timeout = 30000) {
  return page.waitForFunction((w) => (document.fullscreenElement !== null) === w, { timeout, polling: 50 }, wanted)
    .then(() => page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)))))
    .then(() => true, () => false);
}

// What a full-screen test saw, for its failure message.
export const fullScreenStory = (page) => page.evaluate(() =>
  `requests ${JSON.stringify(window.__requests)}, changes ${JSON.stringify(window.__changes ?? [])}, ` +
  `in full screen ${document.fullscreenElement !== null}`);

// Keeps a copy of the drawing buffer of each frame the program draws
// (RGBA, rows bottom-up) in window.__picture, with the frame's show time
// and how many frames it has kept; for open's `beforeLoad`.
export function grabFrames(page) {
  return page.evaluateOnNewDocument(() => {
    const watch = setInterval(() => {
      if (!window.VORNE) return;
      const drawn = window.VORNE.frameDrawn;
      window.VORNE.frameDrawn = (seconds, ...rest) => {
        drawn(seconds, ...rest);
        const gl = window.Module.ctx;
        const pixels = new Uint8Array(gl.drawingBufferWidth * gl.drawingBufferHeight * 4);
        gl.readPixels(0, 0, gl.drawingBufferWidth, gl.drawingBufferHeight, gl.RGBA, gl.UNSIGNED_BYTE, pixels);
        window.__picture = { seconds, pixels, count: (window.__picture?.count ?? 0) + 1 };
      };
      clearInterval(watch);
    }, 1);
  });
}

// Waits for the page's stage (body's data-stage: loading, ready, playing,
// ended, message, exited). Polls on a timer: polling on animation frames
// would add frames of the page's own.
export function stage(page, name, timeout = 60000) {
  return page.waitForFunction((n) => document.body.dataset.stage === n, { timeout, polling: 50 }, name);
}

// Waits until the start screen has loaded everything, then clicks Play.
export async function clickToPlay(page, timeout = 60000) {
  await stage(page, "ready", timeout);
  await page.click("#play");
}

// PSNR in dB over the RGB channels of two pictures of the same size, four
// bytes a pixel in `a` and `aStride` bytes a pixel in `b`; Infinity if equal.
export function psnr(a, b, pixels, aStride = 4, bStride = 4) {
  let sum = 0;
  for (let p = 0; p < pixels; p++) {
    for (let c = 0; c < 3; c++) {
      const d = a[p * aStride + c] - b[p * bStride + c];
      sum += d * d;
    }
  }
  if (sum === 0) return Infinity;
  return 10 * Math.log10((255 * 255) / (sum / (pixels * 3)));
}

// CRC-32 of PNG chunks (node's zlib has one only from version 20.15 on).
const crcTable = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
function crc32(bytes) {
  let c = 0xffffffff;
  for (const b of bytes) c = crcTable[(c ^ b) & 255] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

// Writes RGBA pixels (rows bottom-up, as GL reads them) as a PNG file, for
// people to look at what a test saw.
export async function writePng(path, rgba, width, height) {
  const { deflateSync } = await import("node:zlib");
  const { writeFile } = await import("node:fs/promises");
  const raw = Buffer.alloc((width * 4 + 1) * height);
  for (let y = 0; y < height; y++) {
    const row = height - 1 - y;
    raw[y * (width * 4 + 1)] = 0;
    Buffer.from(rgba.buffer, rgba.byteOffset + row * width * 4, width * 4).copy(raw, y * (width * 4 + 1) + 1);
  }
  const chunk = (type, data) => {
    const head = Buffer.alloc(8);
    head.writeUInt32BE(data.length, 0);
    head.write(type, 4, "ascii");
    const crc = Buffer.alloc(4);
    crc.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), data])) >>> 0, 0);
    return Buffer.concat([head, data, crc]);
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header[8] = 8, header[9] = 6, header[10] = 0, header[11] = 0, header[12] = 0;
  await writeFile(path, Buffer.concat([
    Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]), chunk("IHDR", header),
    chunk("IDAT", deflateSync(raw)), chunk("IEND", Buffer.alloc(0)),
  ]));
}

// Reads an 8-bit RGB or RGBA PNG without interlacing (as the offline
// renderer writes them): { width, height, channels, pixels } with rows
// top-down.
export async function readPng(path) {
  return readPngBuffer(await readFile(path));
}

// The same from the file's bytes.
export function readPngBuffer(file) {
  let offset = 8, width = 0, height = 0, channels = 0;
  const idat = [];
  while (offset < file.length) {
    const length = file.readUInt32BE(offset);
    const type = file.toString("ascii", offset + 4, offset + 8);
    const data = file.subarray(offset + 8, offset + 8 + length);
    if (type === "IHDR") {
      width = data.readUInt32BE(0);
      height = data.readUInt32BE(4);
      if (data[8] !== 8 || (data[9] !== 2 && data[9] !== 6) || data[12] !== 0)
        throw new Error("not an 8-bit RGB(A) PNG without interlacing");
      channels = data[9] === 2 ? 3 : 4;
    } else if (type === "IDAT") idat.push(data);
    offset += 12 + length;
  }
  const raw = inflateSync(Buffer.concat(idat));
  const stride = width * channels;
  const pixels = new Uint8Array(stride * height);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; x++) {
      const a = x >= channels ? pixels[y * stride + x - channels] : 0;
      const b = y > 0 ? pixels[(y - 1) * stride + x] : 0;
      const c = x >= channels && y > 0 ? pixels[(y - 1) * stride + x - channels] : 0;
      let predictor = 0;
      if (filter === 1) predictor = a;
      else if (filter === 2) predictor = b;
      else if (filter === 3) predictor = (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        predictor = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      pixels[y * stride + x] = (line[x] + predictor) & 255;
    }
  }
  return { width, height, channels, pixels };
}

// Flips rows of `rgba` (width x height, four bytes a pixel) top-down <-> bottom-up.
export function flipRows(rgba, width, height) {
  const out = new Uint8Array(rgba.length);
  for (let y = 0; y < height; y++)
    out.set(rgba.subarray(y * width * 4, (y + 1) * width * 4), (height - 1 - y) * width * 4);
  return out;
}

// The bytes of the Uint8Array that `source` (a function run in the page)
// returns, through base64: a typed array of a million bytes crosses the
// protocol slowly as a list of numbers.
function toBase64(bytes) {
  let text = "";
  for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
  return btoa(text);
}

export async function pageBytes(page, source) {
  const base64 = await page.evaluate(`(${toBase64})((${source})())`);
  return new Uint8Array(Buffer.from(base64, "base64"));
}
