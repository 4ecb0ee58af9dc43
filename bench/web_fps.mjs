// Frames per second of each timeline function in the browser build, in
// headless Chromium (software WebGL) at 1280 x 800: the page is opened at a
// moment of each function (?at=S, no music), clicked, and its frames are
// counted over a few seconds of show time. Also the time from the click to
// the first frame. Needs scripts/web.sh and tests/web's npm packages:
//   (cd tests/web && npm ci) && node bench/web_fps.mjs [SECONDS]
import { serve, launch, open, clickToPlay } from "../tests/web/support.mjs";

const seconds = Number(process.argv[2] || 5);
const moments = [
  ["volumes_render", 1.5], ["meta_blur", 36.0], ["inter_water_render", 43.0], ["meta_render", 51.0],
  ["alpha_render", 65.0], ["nelk_blur", 79.0], ["nelk_render", 88.0], ["alpha_render2", 108.0],
  ["inter_tunnel_render", 139.0],
];

const server = await serve();
const browser = await launch();
console.log(`function              frames/s  (frames over ${seconds} s of show time; first frame after click)`);
for (const [name, at] of moments) {
  const { page } = await open(browser, `${server.url}?at=${at}&nosound`, 1280, 800);
  await clickToPlay(page);
  await page.waitForFunction((end) => VORNE.report.frames.length > 0 && VORNE.report.frames.at(-1).t >= end,
    { timeout: 600000, polling: 200 }, at + seconds);
  const { frames, firstFrameMs } = await page.evaluate(() => VORNE.report);
  const mine = frames.filter((f) => f.entry === name && f.t < at + seconds);
  const span = (mine.at(-1).wall - mine[0].wall) / 1000;
  const fps = (mine.length - 1) / span;
  console.log(`${name.padEnd(22)}${fps.toFixed(1).padStart(8)}  (${mine.length} frames; first frame ${firstFrameMs.toFixed(0)} ms)`);
  await page.close();
}
await browser.close();
await server.close();
