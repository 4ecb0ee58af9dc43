// The browser's stills at the golden moments against the offline
// renderer's stills of the same times, size and frame step: another
// rasteriser (Chromium's software WebGL against Mesa's), so they are held
// to a PSNR of 30 dB rather than to the pixel. Where the page blurs (through
// the intermediate target, as the offline renderer does by default), its
// still is also held to 40 dB of the desktop's exact drawing, the demo's.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { mkdtemp, readFile, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { promisify } from "node:util";
import { serve, launch, open, psnr, readPng, flipRows, writePng, repository, capture } from "./support.mjs";

const width = 640, height = 400, fps = 15;
const moments = (await readFile(join(repository, "tests/golden/moments.txt"), "utf8")).trim().split(",");
let server, browser, references, exactReferences;

// The offline renderer's stills of every moment into `dir`.
function renderStills(dir, ...options) {
  return promisify(execFile)("xvfb-run", ["-a", "-s", "-screen 0 1280x800x24 -noreset", capture,
    "--size", `${width}x${height}`, "--fps", String(fps), "--at", moments.join(","), "--out", dir, ...options],
    { maxBuffer: 1 << 24, cwd: repository });
}

before(async () => {
  references = await mkdtemp(join(tmpdir(), "vorne-web-stills-"));
  exactReferences = await mkdtemp(join(tmpdir(), "vorne-web-stills-exact-"));
  [server, browser] = await Promise.all([serve(), launch(), renderStills(references)]);
  await renderStills(exactReferences, "--exact-blur");
});

after(async () => {
  await browser?.close();
  await server?.close();
  if (references) await rm(references, { recursive: true, force: true });
  if (exactReferences) await rm(exactReferences, { recursive: true, force: true });
});

// The page's still as RGBA, rows bottom-up, through base64 (a typed array
// of a million bytes crosses the protocol slowly as a list of numbers).
async function pageStill(seconds) {
  const { page, errors } = await open(browser, `${server.url}?still=${seconds}&size=${width}x${height}&fps=${fps}`);
  await page.waitForFunction(() => VORNE.report.done, { timeout: 120000 });
  const base64 = await page.evaluate(() => {
    const bytes = VORNE.report.still.rgba;
    let text = "";
    for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    return btoa(text);
  });
  await page.close();
  assert.deepEqual(errors, []);
  return new Uint8Array(Buffer.from(base64, "base64"));
}

for (const moment of moments) {
  test(`still at ${moment} s matches the offline renderer's`, async (t) => {
    const still = await pageStill(moment);
    assert.equal(still.length, width * height * 4);
    const name = `t${Number(moment).toFixed(3).padStart(7, "0")}.png`;
    const reference = await readPng(join(references, name));
    assert.equal(reference.width, width);
    const topDown = flipRows(still, width, height);
    const figure = psnr(topDown, reference.pixels, width * height, 4, reference.channels);
    t.diagnostic(`${moment} s: PSNR ${figure === Infinity ? "inf" : figure.toFixed(1)} dB`);
    if (process.env.VORNE_WEB_STILLS_DIR) await writePng(join(process.env.VORNE_WEB_STILLS_DIR, name), still, width, height);
    assert.ok(figure >= 30, `PSNR ${figure.toFixed(1)} dB below 30 dB at ${moment} s`);

    // The desktop's two drawings differ only where the blur is drawn.
    const exact = await readPng(join(exactReferences, name));
    if (!Buffer.from(exact.pixels).equals(Buffer.from(reference.pixels))) {
      const againstExact = psnr(topDown, exact.pixels, width * height, 4, exact.channels);
      t.diagnostic(`${moment} s, blurred: PSNR ${againstExact.toFixed(1)} dB against the exact drawing`);
      assert.ok(againstExact >= 40, `PSNR ${againstExact.toFixed(1)} dB below 40 dB of the exact drawing at ${moment} s`);
    }
  });
}
