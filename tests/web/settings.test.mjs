// The page's address: what it accepts and its defaults (checked in node),
// and, in each browser, every parameter it cannot use shown on a live page
// in a clear line, before anything is downloaded and without an exception.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { serve, launch, open, stage, browsers } from "./support.mjs";
import { readParameters, defaults } from "../../web/page/settings.js";

test("the parameters the page accepts, and its defaults", () => {
  const cases = [
    // query, the options it gives (the rest as the defaults)
    ["", { still: -1, sound: true, antialias: true, calm: null, at: 0, fps: 60, width: 640, height: 400 }],
    ["?nosound", { sound: false }],
    ["?noantialias", { antialias: false }],
    ["?at=0", { at: 0 }],
    ["?at=170", { at: 170 }],
    ["?at=37.25&fps=30", { at: 37.25, fps: 30 }],
    ["?fps=1", { fps: 1 }],
    ["?fps=240", { fps: 240 }],
    // The calm version on or off whatever the system asks; without ?calm
    // the page asks the system (null).
    ["?calm", { calm: true }],
    ["?calm=1", { calm: true }],
    ["?calm=0", { calm: false }],
    ["?still=20&calm", { still: 20, sound: false, fps: 30, calm: true }],
    // A still is silent, 640x400 unless sized, and on vorne-capture's step
    // of 30 frames a second unless given one; past the end is allowed.
    ["?still=20", { still: 20, sound: false, fps: 30 }],
    ["?still=20&noantialias", { still: 20, sound: false, fps: 30, antialias: false }],
    ["?still=171&size=16x16", { still: 171, sound: false, width: 16, height: 16, fps: 30 }],
    ["?still=5&size=8192x2048&fps=15", { still: 5, sound: false, width: 8192, height: 2048, fps: 15 }],
  ];
  const base = { still: -1, sound: true, antialias: true, calm: null, at: defaults.at, fps: defaults.fps, width: defaults.stillWidth,
    height: defaults.stillHeight };
  assert.deepEqual(cases[0][1], base, "the defaults as the README gives them");
  for (const [query, expected] of cases) {
    const { options, problems } = readParameters(query);
    assert.deepEqual(problems, [], query);
    assert.deepEqual(options, { ...base, ...expected }, query);
  }
});

// Each address and the line the page shows for it.
const bad = [
  ["?at=-5", "?at=-5: the time must be a number of seconds from 0 to 170."],
  ["?at=200", "?at=200: the time must be a number of seconds from 0 to 170."],
  ["?at=1e9", "?at=1e9: the time must be a number of seconds from 0 to 170."],
  ["?at=", "?at needs a time in seconds, 0 to 170 (?at=20)."],
  ["?at=abc", "?at=abc: the time must be a number of seconds from 0 to 170."],
  ["?still=-1", "?still=-1: the time must be a number of seconds from 0 to 180."],
  ["?still", "?still needs a time in seconds, 0 to 180 (?still=20)."],
  ["?still=5&size=99999x99999", "?size=99999x99999: each side must be from 16 to 8192 pixels."],
  ["?still=5&size=0x0", "?size=0x0: each side must be from 16 to 8192 pixels."],
  ["?still=5&size=8192x8192", "?size=8192x8192: at most 16,777,216 pixels in all (4096x4096)."],
  ["?still=5&size=640", "?size=640: the size is written WIDTHxHEIGHT in pixels (?size=640x400)."],
  ["?size=640x400", "?size sets a still's size; it goes with ?still (the show itself fills the window)."],
  ["?at=55&fps=1e6", "?fps=1e6: the frame rate must be a whole number from 1 to 240."],
  ["?fps=0", "?fps=0: the frame rate must be a whole number from 1 to 240."],
  ["?fps=29.97", "?fps=29.97: the frame rate must be a whole number from 1 to 240."],
  ["?speed=2", "?speed: no such parameter; the page knows ?at, ?nosound, ?still, ?size, ?fps, ?noantialias, ?calm."],
  ["?at=1&at=2", "?at is given more than once."],
  ["?nosound=0", "?nosound takes no value (write ?nosound alone)."],
  ["?noantialias=yes", "?noantialias takes no value (write ?noantialias alone)."],
  ["?calm=yes", "?calm=yes: write ?calm for the calm version, or ?calm=0 for the show as made."],
  ["?calm=1&calm=0", "?calm is given more than once."],
  // Long and strange values: cut, with their length, and escaped.
  [`?at=${"9".repeat(10000)}`, `?at=${"9".repeat(40)}\u2026 (10,000 characters): the time must be a number of seconds from 0 to 170.`],
  ["?at=%00", "?at=\\x00: the time must be a number of seconds from 0 to 170."],
  ["?fps=6%E2%80%AE0%5C", "?fps=6\\u202E0\\\\: the frame rate must be a whole number from 1 to 240."],
  ["?%0Aat%09=%C2%A01", "?\\nat\\t: no such parameter; the page knows ?at, ?nosound, ?still, ?size, ?fps, ?noantialias, ?calm."],
  [`?size=${"%F0%9F%98%80".repeat(50)}&still=1`, `?size=${"\u{1F600}".repeat(40)}\u2026 (50 characters): the size is written WIDTHxHEIGHT in pixels (?size=640x400).`],
  ["?still=20&at=5", "?at and ?still do not go together: a still is drawn at ?still's time."],
];

for (const kind of browsers) {
  let server, browser;
  before(async () => { [server, browser] = await Promise.all([serve(), launch(kind)]); });
  after(async () => { await browser?.close(); await server?.close(); });

  test(`${kind}: every parameter the page cannot use gets its line, on a live page`, async () => {
    const page = await browser.newPage();
    const errors = [];
    page.on("console", (m) => { if (m.type() === "error") errors.push(m.text()); });
    page.on("pageerror", (e) => errors.push(String(e)));
    for (const [query, line] of bad) {
      await page.goto(server.url + query, { waitUntil: "load" });
      await stage(page, "message", 10000);
      const shown = await page.evaluate(() => ({
        text: document.getElementById("message-text").textContent,
        visible: document.getElementById("message").getBoundingClientRect().height > 0,
        link: document.querySelector("#message-hint a")?.getAttribute("href"),
        // Nothing wider than the window, nothing to scroll sideways.
        fits: document.getElementById("message-text").getBoundingClientRect().right <= innerWidth &&
          document.documentElement.scrollWidth <= innerWidth,
        downloads: performance.getEntriesByType("resource").map((r) => r.name).filter((n) => /vorne-show|data\//.test(n)),
      }));
      assert.ok(shown.text.split("\n").map((l) => l.trim()).includes(line), `${query}: shows\n${shown.text}`);
      assert.ok(shown.visible, `${query}: the message shows`);
      assert.ok(shown.fits, `${query}: the message fits the window's width`);
      assert.equal(shown.link, "/", `${query}: offers the page without parameters`);
      assert.deepEqual(shown.downloads, [], `${query}: nothing downloaded`);
      assert.deepEqual(errors, [], query);
    }
    await page.close();
  });
}
