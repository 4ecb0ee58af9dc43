// Frames per second of each timeline function in the browser build, in
// headless Chromium or Firefox (software WebGL) at 1280 x 800: the page is
// opened at a moment of each function (?at=S, no music), clicked, and its
// frames are counted over a few seconds of show time. Also the time from
// the click to the first frame. With --antialias, each moment is played
// with the canvas's anti-aliasing (the page's default) and without it
// (?noantialias), one after the other in alternating order, and the
// frame rates' ratio is printed: what anti-aliasing costs. Needs
// scripts/web.sh and tests/web's npm packages:
//   (cd tests/web && npm ci) && node bench/web_fps.mjs [SECONDS] [--browser=firefox] [--antialias]
import { serve, launch, open, clickToPlay } from "../tests/web/support.mjs";

const args = process.argv.slice(2);
const seconds = Number(args.find((a) => !a.startsWith("--")) || 5);
const kind = (args.find((a) => a.startsWith("--browser=")) || "--browser=chromium").slice("--browser=".length);
const compare = args.includes("--antialias");
const moments = [
  ["volumes_render", 1.5], ["meta_blur", 36.0], ["inter_water_render", 43.0], ["meta_render", 51.0],
  ["alpha_render", 65.0], ["nelk_blur", 79.0], ["nelk_render", 88.0], ["alpha_render2", 108.0],
  ["inter_tunnel_render", 139.0],
];

const server = await serve();
const browser = await launch(kind);

// Frames per second of `name` from `at`, and the first frame's delay.
async function framesPerSecond(name, at, query) {
  const { page } = await open(browser, `${server.url}?at=${at}&nosound${query}`, 1280, 800);
  await clickToPlay(page);
  await page.waitForFunction((end) => VORNE.report.frames.length > 0 && VORNE.report.frames.at(-1).t >= end,
    { timeout: 600000, polling: 200 }, at + seconds);
  const { frames, firstFrameMs } = await page.evaluate(() => VORNE.report);
  await page.close();
  const mine = frames.filter((f) => f.entry === name && f.t < at + seconds);
  return { fps: (mine.length - 1) / ((mine.at(-1).wall - mine[0].wall) / 1000), count: mine.length, firstFrameMs };
}

if (compare) {
  console.log(`${kind}: function     frames/s anti-aliased, without, ratio  (over ${seconds} s of show time)`);
  let product = 1;
  for (const [k, [name, at]] of moments.entries()) {
    const order = k % 2 ? ["&noantialias", ""] : ["", "&noantialias"];
    const figures = {};
    for (const query of order) figures[query] = await framesPerSecond(name, at, query);
    const ratio = figures[""].fps / figures["&noantialias"].fps;
    product *= ratio;
    console.log(`${name.padEnd(22)}${figures[""].fps.toFixed(1).padStart(8)}${figures["&noantialias"].fps.toFixed(1).padStart(9)}` +
      `${ratio.toFixed(2).padStart(8)}`);
  }
  console.log(`geometric mean of the ratios: ${Math.pow(product, 1 / moments.length).toFixed(2)}`);
} else {
  console.log(`${kind}: function     frames/s  (frames over ${seconds} s of show time; first frame after click)`);
  for (const [name, at] of moments) {
    const { fps, count, firstFrameMs } = await framesPerSecond(name, at, "");
    console.log(`${name.padEnd(22)}${fps.toFixed(1).padStart(8)}  (${count} frames; first frame ${firstFrameMs.toFixed(0)} ms)`);
  }
}
await browser.close();
await server.close();
