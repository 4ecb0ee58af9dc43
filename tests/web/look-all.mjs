import { serve, launch, open, writePng } from "./support.mjs";
const server = await serve();
const browser = await launch();
const times = process.argv.slice(3);
const cols = 4, W = 320, H = 200, rows = Math.ceil(times.length / cols);
const sheet = new Uint8Array(cols * W * rows * H * 4);
let i = 0;
for (const t of times) {
  const { page, errors } = await open(browser, server.url + `?still=${t}&size=640x400&fps=15`, 800, 500);
  await page.waitForFunction(() => VORNE.report.done, { timeout: 60000 });
  const s = await page.evaluate(() => ({ w: VORNE.report.still.width, h: VORNE.report.still.height, b: Array.from(VORNE.report.still.rgba) }));
  const col = i % cols, row = rows - 1 - Math.floor(i / cols);
  for (let y = 0; y < H; y++) for (let x = 0; x < W; x++) for (let c = 0; c < 4; c++)
    sheet[((row * H + y) * cols * W + col * W + x) * 4 + c] = s.b[((2 * y) * s.w + 2 * x) * 4 + c];
  if (errors.length) console.log(t, errors);
  await page.close(); i++;
}
await writePng(process.argv[2], sheet, cols * W, rows * H);
await browser.close(); await server.close();
