// The browser's stills at the golden moments against the offline
// renderer's stills of the same times, size and frame step, in each
// browser, drawn without the canvas's anti-aliasing as the offline
// renderer draws: another rasteriser (Chromium's and Firefox's WebGL
// against Mesa's), so they are held to a PSNR of 30 dB rather than to the
// pixel. Where the page blurs (through the intermediate target, as the
// offline renderer does by default), its still is also held to 40 dB of
// the desktop's exact drawing, the demo's. A still asked for without a
// frame step is on the offline renderer's default step.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { mkdtemp, readFile, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { promisify } from "node:util";
import { serve, launch, open, psnr, readPng, flipRows, writePng, pageBytes, browsers, repository,
  capture } from "./support.mjs";

const width = 640, height = 400, fps = 15;
const moments = (await readFile(join(repository, "tests/golden/moments.txt"), "utf8")).trim().split(",");
let server, references, exactReferences;
const running = {};

// The offline renderer's stills of `times` into `dir`, on frame step
// `step` (null: its default), by its exact blur if `exact`.
function renderStills(dir, { times = moments, step = fps, exact = false } = {}) {
  const options = [...(step ? ["--fps", String(step)] : []), ...(exact ? ["--exact-blur"] : [])];
  return promisify(execFile)("xvfb-run", ["-a", "-s", "-screen 0 1280x800x24 -noreset", capture,
    "--size", `${width}x${height}`, "--at", times.join(","), "--out", dir, ...options],
    { maxBuffer: 1 << 24, cwd: repository });
}

before(async () => {
  references = await mkdtemp(join(tmpdir(), "vorne-web-stills-"));
  exactReferences = await mkdtemp(join(tmpdir(), "vorne-web-stills-exact-"));
  [server] = await Promise.all([serve(), renderStills(references)]);
  await renderStills(exactReferences, { exact: true });
});

after(async () => {
  for (const browser of Object.values(running)) await browser.close();
  await server?.close();
  if (references) await rm(references, { recursive: true, force: true });
  if (exactReferences) await rm(exactReferences, { recursive: true, force: true });
});

// One browser of each kind for all the stills, started when first needed.
async function browserOf(kind) {
  running[kind] ||= await launch(kind);
  return running[kind];
}

// The page's still as RGBA, rows bottom-up, on frame step `step` (null:
// the page's default), without anti-aliasing; the page shows it as taken.
async function pageStill(kind, seconds, step = fps) {
  const query = `?still=${seconds}&size=${width}x${height}&noantialias${step ? `&fps=${step}` : ""}`;
  const { page, errors } = await open(await browserOf(kind), server.url + query);
  await page.waitForFunction(() => VORNE.report.done, { timeout: 120000, polling: 100 });
  assert.equal(await page.evaluate(() => VORNE.report.error), null);
  const shown = await page.evaluate(() => {
    const { rgba, width, height } = VORNE.report.still;
    const canvas = document.getElementById("still");
    const box = canvas.getBoundingClientRect();
    const image = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
    let same = canvas.width === width && canvas.height === height;
    for (let y = 0; same && y < height; y++)
      for (let i = 0; i < width * 4; i++)
        if (image[y * width * 4 + i] !== rgba[(height - 1 - y) * width * 4 + i] && i % 4 !== 3) same = false;
    return { same, box: [box.width, box.height] };
  });
  assert.ok(shown.same, "the page shows the still's pixels");
  assert.deepEqual(shown.box, [width, height], "at its size");
  const still = await pageBytes(page, () => VORNE.report.still.rgba);
  await page.close();
  assert.deepEqual(errors, []);
  return still;
}

for (const kind of browsers) {
  test(`${kind}: a still larger than the browser's WebGL draws is reported, not passed off`, async () => {
    const smaller = (page) => page.evaluateOnNewDocument(() => {
      const real = Object.getOwnPropertyDescriptor(WebGL2RenderingContext.prototype, "drawingBufferWidth").get;
      Object.defineProperty(WebGL2RenderingContext.prototype, "drawingBufferWidth",
        { get() { return Math.min(500, real.call(this)); } });
    });
    const { page, errors } = await open(await browserOf(kind), `${server.url}?still=5&size=${width}x${height}`,
      1280, 800, smaller);
    await page.waitForFunction(() => VORNE.report.done, { timeout: 120000, polling: 100 });
    assert.equal(await page.evaluate(() => VORNE.report.error),
      `The browser drew the still at 500x${height} pixels, not at the ${width}x${height} asked for.`);
    assert.equal(await page.evaluate(() => document.getElementById("message").hidden), false);
    assert.equal(await page.evaluate(() => VORNE.report.still), null);
    assert.deepEqual(errors, []);
    await page.close();
  });

  // Moments where the step decides the picture: within a flash, and in
  // the blurred metaballs, whose blur pulses with the frames.
  test(`${kind}: a still on the page's default step is the offline renderer's on its default step`, async (t) => {
    const times = ["7.05", "40.5"];
    const folders = {};
    try {
      for (const step of [null, 60]) {
        folders[step] = await mkdtemp(join(tmpdir(), "vorne-web-stills-step-"));
        await renderStills(folders[step], { times, step });
      }
      for (const time of times) {
        const name = `t${Number(time).toFixed(3).padStart(7, "0")}.png`;
        const still = flipRows(await pageStill(kind, time, null), width, height);
        const [same, other] = await Promise.all([null, 60].map(async (step) => {
          const reference = await readPng(join(folders[step], name));
          return psnr(still, reference.pixels, width * height, 4, reference.channels);
        }));
        t.diagnostic(`${time} s: ${same.toFixed(1)} dB from vorne-capture's default step, ${other.toFixed(1)} dB from its 60 fps`);
        assert.ok(same >= 30, `${time} s: ${same.toFixed(1)} dB from the offline renderer's still on its default step`);
        assert.ok(same > other + 3, `${time} s: nearer the default step's still than the 60 fps one`);
      }
    } finally {
      for (const folder of Object.values(folders)) await rm(folder, { recursive: true, force: true });
    }
  });

  for (const moment of moments) {
    test(`${kind}: still at ${moment} s matches the offline renderer's`, async (t) => {
      const still = await pageStill(kind, moment);
      assert.equal(still.length, width * height * 4);
      const name = `t${Number(moment).toFixed(3).padStart(7, "0")}.png`;
      const reference = await readPng(join(references, name));
      assert.equal(reference.width, width);
      const topDown = flipRows(still, width, height);
      const figure = psnr(topDown, reference.pixels, width * height, 4, reference.channels);
      t.diagnostic(`${kind}, ${moment} s: PSNR ${figure === Infinity ? "inf" : figure.toFixed(1)} dB`);
      if (process.env.VORNE_WEB_STILLS_DIR)
        await writePng(join(process.env.VORNE_WEB_STILLS_DIR, `${kind}-${name}`), still, width, height);
      assert.ok(figure >= 30, `PSNR ${figure.toFixed(1)} dB below 30 dB at ${moment} s`);

      // The desktop's two drawings differ only where the blur is drawn.
      const exact = await readPng(join(exactReferences, name));
      if (!Buffer.from(exact.pixels).equals(Buffer.from(reference.pixels))) {
        const againstExact = psnr(topDown, exact.pixels, width * height, 4, exact.channels);
        t.diagnostic(`${kind}, ${moment} s, blurred: PSNR ${againstExact.toFixed(1)} dB against the exact drawing`);
        assert.ok(againstExact >= 40, `PSNR ${againstExact.toFixed(1)} dB below 40 dB of the exact drawing at ${moment} s`);
      }
    });
  }
}
