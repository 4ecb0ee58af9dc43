// The calm version on the page, in each browser: Reduce flashing is on
// before Play where the viewer's system asks for reduced motion, and off
// where it does not, ?calm and ?calm=0 deciding over both; the page then
// draws the frames vorne-capture --calm draws, in a still asked for with
// ?calm and in the show, where the switch in the bar changes the paused
// picture between the two versions at once.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { promisify } from "node:util";
import { serve, launch, open, stage, clickToPlay, browsers, psnr, readPng, flipRows, pageBytes,
  repository, capture, grabFrames } from "./support.mjs";

const width = 640, height = 400, fps = 15;
let server, references;

// vorne-capture's stills of `times` on frame step `step` (null: its
// default), as made and calm, into references[version][step].
async function renderReferences(times, step) {
  for (const version of ["made", "calm"]) {
    const folder = join(references, `${version}-${step ?? "default"}`);
    await promisify(execFile)("xvfb-run", ["-a", "-s", "-screen 0 1280x800x24 -noreset", capture,
      "--size", `${width}x${height}`, "--at", times.join(","), "--out", folder,
      ...(step ? ["--fps", String(step)] : []), ...(version === "calm" ? ["--calm"] : [])],
    { maxBuffer: 1 << 24, cwd: repository });
  }
}

// How near a picture (RGBA, top-down) lies to each version's still of
// `seconds`: { made, calm } in dB.
async function nearness(pixels, seconds, step) {
  const name = `t${seconds.toFixed(3).padStart(7, "0")}.png`;
  const figures = {};
  for (const version of ["made", "calm"]) {
    const reference = await readPng(join(references, `${version}-${step ?? "default"}`, name));
    figures[version] = psnr(pixels, reference.pixels, width * height, 4, reference.channels);
  }
  return figures;
}

function assertNearer(figures, version, what) {
  const other = version === "calm" ? "made" : "calm";
  const still = (v) => (v === "calm" ? "the calm still" : "the still as made");
  assert.ok(figures[version] >= 30, `${what}: ${figures[version].toFixed(1)} dB from ${still(version)}`);
  assert.ok(figures[version] > figures[other] + 3,
    `${what}: nearer ${still(version)} (${figures[version].toFixed(1)} dB) than ${still(other)} (${figures[other].toFixed(1)} dB)`);
}

// Moments where the versions differ: a flash over the light volumes, the
// fade from white, and the blurred metaballs, whose pulse the calm
// version halves. The blurred frame is reached in the show.
const stillTimes = [7.05, 83.5];
const playedFrame = Math.floor(40.5 * fps);

before(async () => {
  references = await mkdtemp(join(tmpdir(), "vorne-web-calm-"));
  [server] = await Promise.all([serve(), renderReferences(stillTimes, null)]);
  await renderReferences([playedFrame / fps], fps);
});

after(async () => {
  await server?.close();
  if (references) await rm(references, { recursive: true, force: true });
});

// Whether the switch on the start screen and the one in the bar are on,
// and what the page hands the program.
const switches = (page) => page.evaluate(() => ({
  start: document.getElementById("calm").checked,
  bar: document.getElementById("calm-button").getAttribute("aria-pressed") === "true",
  option: VORNE.options.calm,
}));

for (const kind of browsers) {
  let plain, reduced;
  before(async () => { [plain, reduced] = await Promise.all([launch(kind), launch(kind, { reducedMotion: true })]); });
  after(async () => { await plain?.close(); await reduced?.close(); });

  test(`${kind}: Reduce flashing is on before Play where the system asks for reduced motion; ?calm decides over it`, async () => {
    const cases = [
      // browser, query, whether the switch is on
      [plain, "?nosound", false],
      [reduced, "?nosound", true],
      [plain, "?nosound&calm", true],
      [reduced, "?nosound&calm=0", false],
    ];
    for (const [browser, query, on] of cases) {
      const what = `${browser === reduced ? "reduced motion" : "no wish"}, ${query}`;
      const { page, errors } = await open(browser, server.url + query);
      await stage(page, "ready");
      assert.deepEqual(await switches(page), { start: on, bar: on, option: on }, what);
      // The viewer's own choice on the start screen.
      await page.click("label.switch");
      assert.deepEqual(await switches(page), { start: !on, bar: !on, option: !on }, `${what}, switched`);
      assert.deepEqual(errors, [], what);
      await page.close();
    }
  });

  test(`${kind}: a still with ?calm is vorne-capture --calm's`, async (t) => {
    for (const seconds of stillTimes) {
      const { page, errors } = await open(plain, `${server.url}?still=${seconds}&calm&noantialias`);
      await page.waitForFunction(() => VORNE.report.done, { timeout: 120000, polling: 100 });
      assert.equal(await page.evaluate(() => VORNE.report.error), null);
      const still = flipRows(await pageBytes(page, () => VORNE.report.still.rgba), width, height);
      assert.deepEqual(errors, []);
      await page.close();
      const figures = await nearness(still, seconds, null);
      t.diagnostic(`${seconds} s: ${figures.calm.toFixed(1)} dB from the calm still, ${figures.made.toFixed(1)} from the one as made`);
      assertNearer(figures, "calm", `${seconds} s`);
    }
  });

  test(`${kind}: with reduced motion the show plays calm, and the bar's switch redraws the paused frame as made`, async (t) => {
    const { page, errors } = await open(reduced, `${server.url}?nosound&noantialias&fps=${fps}&at=${playedFrame / fps}`,
      width, height, grabFrames);
    await clickToPlay(page);
    await page.waitForFunction(() => window.__picture, { timeout: 60000, polling: 50 });
    await page.keyboard.press(" ");
    assert.equal(await page.evaluate(() => VORNE.clock.state), "paused");
    await page.evaluate((t) => VORNE.clock.seek(t), (playedFrame + 0.5) / fps);
    const grab = async (count) => {
      await page.waitForFunction((k, step, n) => window.__picture.count > n && Math.round(window.__picture.seconds * step) === k,
        { timeout: 60000, polling: 50 }, playedFrame, fps, count);
      const picture = await page.evaluate(() => window.__picture.count);
      return { count: picture, pixels: flipRows(await pageBytes(page, () => window.__picture.pixels), width, height) };
    };
    const calm = await grab(0);
    await page.click("#calm-button");
    assert.deepEqual(await switches(page), { start: false, bar: false, option: false });
    const made = await grab(calm.count);
    assert.deepEqual(errors, []);
    await page.close();
    for (const [picture, version] of [[calm, "calm"], [made, "made"]]) {
      const figures = await nearness(picture.pixels, playedFrame / fps, fps);
      t.diagnostic(`frame ${playedFrame}, ${version}: ${figures.calm.toFixed(1)} dB from the calm still, ` +
        `${figures.made.toFixed(1)} from the one as made`);
      assertNearer(figures, version, `frame ${playedFrame} drawn ${version}`);
    }
  });
}
