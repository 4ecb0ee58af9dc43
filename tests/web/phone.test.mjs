// The page on a phone and in a small window, in each browser: the start
// screen shows the title, the warning and Play without scrolling, in
// portrait and landscape from 390 x 390 up, and names the keys only where
// there is a keyboard; the seek bar takes a finger (32 CSS px and more) and
// a tap on it lands where it is tapped, a chapter's mark taking it only
// within a few pixels; a tap on the picture shows or hides the controls, a
// double tap asks for full screen; and no touch logs an error.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { serve, launch, open, stage, browsers, spyFullScreen, finger } from "./support.mjs";

// Width, height and whether the screen is a phone's (touch, 3 device pixels
// to a CSS pixel).
const screens = [[390, 844, true], [844, 390, true], [390, 390, true], [640, 400, false]];

// What the start screen shows: boxes of its parts (CSS pixels), whether the
// page or the screen scrolls, which element a press in Play's middle meets,
// and whether the keys and the taps are named.
const startScreen = (page) => page.evaluate(() => {
  const box = (selector) => {
    const r = document.querySelector(selector).getBoundingClientRect();
    return { top: r.top, bottom: r.bottom, left: r.left, right: r.right, height: r.height };
  };
  const play = document.getElementById("play").getBoundingClientRect();
  const start = document.getElementById("start");
  const text = document.getElementById("warning-text");
  const shown = (selector) => getComputedStyle(document.querySelector(selector)).display !== "none";
  return {
    view: { width: innerWidth, height: innerHeight },
    parts: { title: box("h1"), heading: box("#warning .heading"), warning: box("#warning"), play: box("#play"),
      full: box("#play-full"), details: box("#flash-details summary") },
    scrolls: document.scrollingElement.scrollHeight > innerHeight || start.scrollHeight > start.clientHeight,
    textLines: text.clientHeight / parseFloat(getComputedStyle(text).lineHeight),
    pressed: document.elementFromPoint((play.left + play.right) / 2, (play.top + play.bottom) / 2)?.id,
    keys: shown(".keys"),
    taps: shown(".taps"),
  };
});

// The seek bar's box and the chapters' marks, as fractions of its width.
const barOf = (page) => page.evaluate(() => {
  const r = document.getElementById("bar").getBoundingClientRect();
  const marks = [...document.querySelectorAll("#chapters span")].map((m) => parseFloat(m.style.left) / 100);
  return { left: r.left, top: r.top, width: r.width, height: r.height, marks };
});

const controlsAway = (page) => page.evaluate(() => document.getElementById("controls").classList.contains("away"));
const waitAway = (page, away) => page.waitForFunction((a) => document.getElementById("controls").classList.contains("away") === a,
  { timeout: 10000, polling: 50 }, away);

for (const kind of browsers) {
  let server, browser, touchBrowser;
  before(async () => {
    [server, browser] = await Promise.all([serve(), launch(kind)]);
    // Firefox takes its pointer for a finger for the whole browser.
    touchBrowser = kind === "firefox" ? await launch(kind, { touch: true }) : browser;
  });
  after(async () => {
    if (touchBrowser !== browser) await touchBrowser?.close();
    await browser?.close();
    await server?.close();
  });

  // Plays on a phone's screen from its start screen, without music, and
  // gives the finger that taps it. Once the bar has hidden itself the
  // first time, it stays until a tap hides it, so that on a slow machine its
  // timer cannot hide it between two of the test's taps.
  const playOnPhone = async (width, height, beforeLoad = null) => {
    const opened = await open(touchBrowser, `${server.url}?nosound`, width, height, beforeLoad, 3, true);
    const touch = finger(opened.page);
    await stage(opened.page, "ready");
    await touch.tapOn("#play");
    await stage(opened.page, "playing");
    await waitAway(opened.page, true);
    await opened.page.evaluate(() => { VORNE.controls.shownFor = 1e9; });
    return { ...opened, touch };
  };

  test(`${kind}: the start screen shows the title, the warning and Play without scrolling`, async (t) => {
    for (const [width, height, touch] of screens) {
      const what = `${width}x${height}${touch ? " touch" : ""}`;
      const { page, errors } = await open(touch ? touchBrowser : browser, server.url, width, height, null,
        touch ? 3 : 1, touch);
      await stage(page, "ready");
      const s = await startScreen(page);
      for (const [name, b] of Object.entries(s.parts))
        assert.ok(b.top >= 0 && b.bottom <= s.view.height && b.left >= 0 && b.right <= s.view.width,
          `${what}: the ${name} lies within the screen (${JSON.stringify(b)})`);
      assert.equal(s.scrolls, false, `${what}: nothing to scroll`);
      assert.ok(s.textLines >= 3, `${what}: ${s.textLines.toFixed(1)} lines of the warning show`);
      assert.equal(s.pressed, "play", `${what}: a press in Play's middle meets Play`);
      assert.equal(s.keys, !touch, `${what}: the keys are named where there is a keyboard`);
      assert.equal(s.taps, touch, `${what}: the taps are named on a touch screen`);
      t.diagnostic(`${what}: ${s.textLines.toFixed(1)} lines of the warning's text show`);
      assert.deepEqual(errors, []);
      await page.close();
    }
  });

  test(`${kind}: on a touch screen the seek bar takes a finger, and taps along it land where they are tapped`, async (t) => {
    const { page, errors, touch } = await playOnPhone(390, 844);
    await touch.tap(195, 300);
    await waitAway(page, false);
    const bar = await barOf(page);
    assert.ok(bar.height >= 32, `the bar takes ${bar.height} CSS px of height`);
    // Paused, so that each reading is the time the tap sought.
    await touch.tapOn("#pause");
    assert.equal(await page.evaluate(() => VORNE.clock.state), "paused");
    const y = bar.top + bar.height / 2;
    let near = 0, worst = 0;
    for (let k = 0; k < 20; k++) {
      const fraction = (k + 0.5) / 20;
      await touch.tap(bar.left + fraction * bar.width, y);
      const off = Math.abs((await page.evaluate(() => VORNE.audio.clock())) - fraction * 170);
      if (off <= 2) near++;
      worst = Math.max(worst, off);
    }
    t.diagnostic(`${near} of 20 taps within 2 s of their place on a bar ${bar.width} CSS px wide; the worst ${worst.toFixed(2)} s off`);
    assert.ok(near >= 16, `${near} of 20 taps land within 2 s of where they were tapped`);
    // A tap on a mark takes its chapter's start.
    const mark = bar.marks[Math.floor(bar.marks.length / 2)];
    await touch.tap(bar.left + mark * bar.width, y);
    const landed = await page.evaluate(() => VORNE.audio.clock());
    assert.ok(Math.abs(landed - mark * 170) < 0.02, `a tap on the mark at ${(mark * 170).toFixed(2)} s lands at ${landed}`);
    assert.deepEqual(errors, [], "no touch logs an error");
    await page.close();
  });

  test(`${kind}: a tap on the picture shows or hides the controls, after a seek too; a double tap asks for full screen`, async () => {
    const { page, errors, touch } = await playOnPhone(844, 390, spyFullScreen);
    // Taps far enough apart not to make a double tap.
    let spot = 0;
    const tapPicture = () => touch.tap(spot++ % 2 ? 200 : 422, 150);
    await tapPicture();
    assert.equal(await controlsAway(page), false, "a tap shows the controls");
    await tapPicture();
    assert.equal(await controlsAway(page), true, "another hides them");
    await tapPicture();
    const bar = await barOf(page);
    // The show plays on after the seek, for as long as the reading takes.
    const tapped = Date.now();
    await touch.tap(bar.left + bar.width * 0.3, bar.top + bar.height / 2);
    const clock = await page.evaluate(() => VORNE.audio.clock());
    const since = (Date.now() - tapped) / 1000;
    assert.ok(clock > 50 && clock < 52 + since, `the tap on the bar seeks to 51 s: the clock reads ${clock} s ${since} s later`);
    await tapPicture();
    assert.equal(await controlsAway(page), true, "after a seek a tap on the picture hides the controls");
    // Two taps in quick succession (away from the last one): full screen,
    // the controls as they were.
    await touch.doubleTap(650, 250);
    await page.waitForFunction(() => window.__requests.length > 0, { timeout: 10000, polling: 50 });
    assert.deepEqual(await page.evaluate(() => window.__requests), ["enter"]);
    assert.equal(await controlsAway(page), true, "the controls as before the double tap");
    assert.deepEqual(errors, [], "no touch logs an error");
    await page.close();
  });
}
