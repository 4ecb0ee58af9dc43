// The browser's fixed-function layer on its own: small scenes (a textured
// quad, a sphere-mapped mesh from client arrays, blended layers through a
// framebuffer object, a rectangle texture) drawn at 64 x 64 by desktop
// OpenGL (Mesa, under Xvfb) and by the layer on WebGL 2 in Chromium and in
// Firefox agree within a few levels.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { mkdtemp, readFile, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { promisify } from "node:util";
import { serve, launch, open, psnr, writePng, browsers, repository } from "./support.mjs";

const size = 64;
const buildDir = process.env.VORNE_WEB_BUILD_DIR || join(repository, "build/web");
const desktop = process.env.VORNE_GL_SCENES_BINARY || join(repository, "build/release/vorne-gl-scenes");
const names = ["textured_quad", "sphere_mapped_mesh", "blended_layers_through_framebuffer", "rectangle_texture"];
let references;
const browserPictures = {};  // by browser, by scene

before(async () => {
  references = await mkdtemp(join(tmpdir(), "vorne-gl-scenes-"));
  await promisify(execFile)("xvfb-run", ["-a", "-s", "-screen 0 1280x800x24 -noreset", desktop, references]);
  for (const kind of browsers) browserPictures[kind] = await scenesIn(kind);
});

// The scenes as the layer draws them in a browser of that kind.
async function scenesIn(kind) {
  const [server, browser] = await Promise.all([serve(buildDir), launch(kind)]);
  try {
    const { page, errors } = await open(browser, `${server.url}gl-scenes.html`, 200, 200);
    await page.waitForFunction(() => window.glScenesDone, { timeout: 60000, polling: 50 });
    const pictures = await page.evaluate(() => window.glScenes);
    assert.deepEqual(errors, []);
    return pictures;
  } finally {
    await browser.close();
    await server.close();
  }
}

after(async () => { if (references) await rm(references, { recursive: true, force: true }); });

for (const [kind, name] of browsers.flatMap((k) => names.map((n) => [k, n]))) {
  test(`${kind}: ${name} agrees with desktop OpenGL`, async (t) => {
    const reference = new Uint8Array(await readFile(join(references, `${name}.rgba`)));
    const picture = Uint8Array.from(browserPictures[kind][name]);
    assert.equal(picture.length, size * size * 4);
    let worst = 0, off = 0;
    for (let i = 0; i < picture.length; i++) {
      if (i % 4 === 3) continue;
      const d = Math.abs(picture[i] - reference[i]);
      worst = Math.max(worst, d);
      if (d > 4) off++;
    }
    const share = off / (size * size * 3);
    const figure = psnr(picture, reference, size * size);
    t.diagnostic(`${kind}, ${name}: PSNR ${figure.toFixed(1)} dB, largest difference ${worst} levels, ` +
                 `${(100 * share).toFixed(2)}% of values more than 4 levels apart`);
    if (process.env.VORNE_WEB_STILLS_DIR) {
      const both = new Uint8Array(size * 2 * size * 4);
      for (let y = 0; y < size; y++) {
        both.set(picture.subarray(y * size * 4, (y + 1) * size * 4), y * size * 8);
        both.set(reference.subarray(y * size * 4, (y + 1) * size * 4), y * size * 8 + size * 4);
      }
      await writePng(join(process.env.VORNE_WEB_STILLS_DIR, `${kind}-${name}.png`), both, size * 2, size);
    }
    // Something is drawn: the scene is not one flat colour.
    assert.ok(new Set(Array.from({ length: size * size }, (_, p) => reference[p * 4] * 65536 + reference[p * 4 + 1] * 256 + reference[p * 4 + 2])).size > 16);
    assert.ok(share <= 0.01, `${(100 * share).toFixed(2)}% of values more than 4 levels apart`);
  });
}
