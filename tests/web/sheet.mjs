// The browser's stills of some moments side by side, four to a row, each
// at half of 640 x 400, for people to look at beside vorne-capture's sheet:
//   node tests/web/sheet.mjs OUT.png 2.5 37 44 ...   (after scripts/web.sh)
import { serve, launch, open, writePng } from "./support.mjs";

const [out, ...times] = process.argv.slice(2);
if (!out || times.length === 0) {
  console.error("usage: node tests/web/sheet.mjs OUT.png SECONDS...");
  process.exit(2);
}
const columns = Math.min(4, times.length), width = 320, height = 200;
const rows = Math.ceil(times.length / columns);
const sheet = new Uint8Array(columns * width * rows * height * 4);
const server = await serve();
const browser = await launch();
for (const [i, t] of times.entries()) {
  const { page } = await open(browser, `${server.url}?still=${t}&size=640x400&fps=15&noantialias`);
  await page.waitForFunction(() => VORNE.report.done, { timeout: 120000, polling: 50 });
  const still = await page.evaluate(() => Array.from(VORNE.report.still.rgba));
  // Rows bottom-up, as the stills come; every other pixel of every other row.
  const column = i % columns, row = rows - 1 - Math.floor(i / columns);
  for (let y = 0; y < height; y++)
    for (let x = 0; x < width; x++)
      for (let c = 0; c < 4; c++)
        sheet[((row * height + y) * columns * width + column * width + x) * 4 + c] = still[(2 * y * 640 + 2 * x) * 4 + c];
  await page.close();
}
await writePng(out, sheet, columns * width, rows * height);
await browser.close();
await server.close();
