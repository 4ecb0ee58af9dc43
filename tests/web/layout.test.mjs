// The picture on the page: in the proportions the show was made for,
// centred on black, drawn with as many pixels as the screen shows it with,
// and full screen on F and a double click. The layout's arithmetic is
// checked in node; the page in each browser.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { serve, launch, open, stage, browsers, clickToPlay, pageBytes, readPngBuffer, spyFullScreen,
  fullScreenSettles, fullScreenStory } from "./support.mjs";
import { pictureLayout, aspects, maxPixels, minWidth } from "../../web/page/layout.js";

test("the layout fits the nearer designed proportions whole, centred, at the screen's pixels", () => {
  const cases = [
    // view width, height, devicePixelRatio, proportions expected
    [1280, 800, 1, "16:10"], [1024, 768, 1, "4:3"], [1920, 1080, 1, "16:10"], [1280, 720, 1.5, "16:10"],
    [450, 800, 1, "4:3"], [412, 915, 3, "4:3"], [800, 500, 2, "16:10"], [2560, 1080, 1, "16:10"],
    [3840, 2160, 2, "16:10"], [300, 200, 1, "16:10"], [1366, 768, 1.25, "16:10"],
  ];
  for (const [width, height, ratio, expected] of cases) {
    const name = `${width}x${height} at ${ratio}`;
    const { aspect, box, drawing } = pictureLayout(width, height, ratio);
    const designed = aspects.find((a) => a.name === aspect).ratio;
    assert.equal(aspect, expected, name);
    // Whole and centred: touches two opposite sides, equal bars.
    assert.ok(box.width <= width + 1 / ratio && box.height <= height + 1 / ratio, `${name}: fits`);
    assert.ok(Math.abs(box.width - width) < 1 || Math.abs(box.height - height) < 1, `${name}: fills one way`);
    assert.ok(Math.abs(2 * box.left + box.width - width) <= 1 && Math.abs(2 * box.top + box.height - height) <= 1,
      `${name}: centred`);
    // The box in whole device pixels, in the designed proportions.
    for (const side of [box.width, box.height, box.left, box.top])
      assert.ok(Math.abs(side * ratio - Math.round(side * ratio)) < 1e-6, `${name}: whole device pixels`);
    assert.ok(Math.abs(box.width / box.height - designed) < 2 / Math.min(box.width, box.height), `${name}: box proportions`);
    assert.ok(Math.abs(drawing.width / drawing.height - designed) < 2 / drawing.height, `${name}: drawing proportions`);
    // Drawn at the box's device pixels, unless too many or too few.
    const device = { width: Math.round(box.width * ratio), height: Math.round(box.height * ratio) };
    if (device.width * device.height > maxPixels) {
      assert.ok(drawing.width * drawing.height <= maxPixels, `${name}: capped`);
      assert.ok(drawing.width * drawing.height > maxPixels * 0.99, `${name}: capped no lower than needed`);
    } else if (device.width < minWidth) {
      assert.equal(drawing.width, minWidth, `${name}: no narrower than the show's smallest window`);
    } else {
      assert.deepEqual(drawing, device, name);
    }
  }
});

// What the page shows: the canvas's box (CSS pixels), its drawing buffer,
// and the devicePixelRatio.
const canvasState = (page) => page.evaluate(() => {
  const canvas = document.getElementById("canvas");
  const box = canvas.getBoundingClientRect();
  return { left: box.left, top: box.top, width: box.width, height: box.height, drawingWidth: canvas.width,
    drawingHeight: canvas.height, ratio: devicePixelRatio, aspect: canvas.dataset.aspect };
});

// Keeps a copy of the drawing buffer of each frame the program draws while
// window.__grab is set (RGBA, rows bottom-up): the picture the program
// made, before the browser shows it.
const grabFrames = (page) => page.evaluateOnNewDocument(() => {
  window.__grab = false;
  const watch = setInterval(() => {
    if (!window.VORNE || window.VORNE.__watched) return;
    const drawn = window.VORNE.frameDrawn;
    window.VORNE.frameDrawn = (...args) => {
      drawn(...args);
      if (!window.__grab) return;
      const gl = window.Module.ctx;
      const pixels = new Uint8Array(gl.drawingBufferWidth * gl.drawingBufferHeight * 4);
      gl.readPixels(0, 0, gl.drawingBufferWidth, gl.drawingBufferHeight, gl.RGBA, gl.UNSIGNED_BYTE, pixels);
      window.__picture = { width: gl.drawingBufferWidth, height: gl.drawingBufferHeight, pixels };
    };
    window.VORNE.__watched = true;
    clearInterval(watch);
  }, 1);
});

// Plays from the start without music until the title shows, and pauses
// there with the controls out of the way; returns once the program has had
// two animation frames to draw the frame due at the paused clock. Every
// frame is grabbed from the start, so the last one grabbed is the one on
// screen, also when the paused clock's frame was drawn before the pause.
async function pauseOnTitle(page) {
  await page.addStyleTag({ content: "#controls { display: none !important; }" });
  await page.evaluate(() => { window.__grab = true; });
  await clickToPlay(page);
  await page.waitForFunction(() => VORNE.audio.clock() >= 3.5, { timeout: 60000, polling: 50 });
  await page.keyboard.press(" ");
  await page.waitForFunction(() => VORNE.clock.state === "paused", { timeout: 10000, polling: 50 });
  await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
  await page.waitForFunction(() => window.__picture, { timeout: 60000, polling: 50 });
}

for (const kind of browsers) {
  let server, browser;
  before(async () => { [server, browser] = await Promise.all([serve(), launch(kind)]); });
  after(async () => { await browser?.close(); await server?.close(); });

  for (const [width, height, ratio] of [[800, 500, 2], [412, 915, 3]]) {
    test(`${kind}: at devicePixelRatio ${ratio} the picture has ${ratio}x${ratio} pixels per CSS pixel`, async () => {
      const { page, errors } = await open(browser, `${server.url}?nosound`, width, height, null, ratio);
      await clickToPlay(page);
      await page.waitForFunction(() => VORNE.report.frames.length > 0, { timeout: 60000, polling: 50 });
      const s = await canvasState(page);
      assert.equal(s.ratio, ratio);
      assert.ok(Math.abs(s.drawingWidth - s.width * ratio) <= 1, `drawing ${s.drawingWidth} wide, box ${s.width} CSS px`);
      assert.ok(Math.abs(s.drawingHeight - s.height * ratio) <= 1, `drawing ${s.drawingHeight} high, box ${s.height} CSS px`);
      // The program draws at that size.
      assert.deepEqual(await page.evaluate(() => [Module.ctx.drawingBufferWidth, Module.ctx.drawingBufferHeight]),
        [s.drawingWidth, s.drawingHeight]);
      assert.deepEqual(errors, []);
      await page.close();
    });
  }

  // 4:3, 16:9 and 9:16 screens: the picture at 4:3, 16:10 and 4:3.
  for (const [width, height, aspect] of [[1024, 768, "4:3"], [1280, 720, "16:10"], [450, 800, "4:3"]]) {
    test(`${kind}: a ${width}x${height} screen shows the picture at ${aspect}, undistorted between black bars`, async (t) => {
      const { page, errors } = await open(browser, `${server.url}?nosound`, width, height, grabFrames);
      await pauseOnTitle(page);
      const s = await canvasState(page);
      assert.equal(s.aspect, aspect);
      const [w, h] = aspect.split(":").map(Number);
      assert.ok(Math.abs(s.drawingWidth / s.drawingHeight - w / h) < 2 / s.drawingHeight, "drawn in the designed proportions");
      assert.ok(Math.abs(s.width / s.height - s.drawingWidth / s.drawingHeight) < 2 / s.height, "shown in the same");
      const screen = readPngBuffer(await page.screenshot({ type: "png" }));
      const picture = await page.evaluate(() => ({ width: window.__picture.width, height: window.__picture.height }));
      const drawn = await pageBytes(page, () => window.__picture.pixels);
      // Every screen pixel inside the box against the drawn pixel it shows
      // (the box's own scale both ways); outside, black.
      let sum = 0, count = 0, lit = 0, barLight = 0;
      for (let y = 0; y < screen.height; y++) {
        for (let x = 0; x < screen.width; x++) {
          const at = (y * screen.width + x) * screen.channels;
          const inX = x + 0.5 - s.left, inY = y + 0.5 - s.top;
          if (inX < 1 || inY < 1 || inX > s.width - 1 || inY > s.height - 1) {
            if (inX < -1 || inY < -1 || inX > s.width + 1 || inY > s.height + 1)
              barLight = Math.max(barLight, screen.pixels[at], screen.pixels[at + 1], screen.pixels[at + 2]);
            continue;
          }
          const px = Math.floor((inX / s.width) * picture.width), py = picture.height - 1 - Math.floor((inY / s.height) * picture.height);
          const from = (py * picture.width + px) * 4;
          for (let c = 0; c < 3; c++) {
            const d = screen.pixels[at + c] - drawn[from + c];
            sum += d * d;
            if (screen.pixels[at + c] > 40) lit++;
          }
          count += 3;
        }
      }
      const figure = 10 * Math.log10((255 * 255) / (sum / count));
      t.diagnostic(`${s.drawingWidth}x${s.drawingHeight} shown at ${s.width}x${s.height}+${s.left}+${s.top}: ${figure.toFixed(1)} dB`);
      assert.equal(barLight, 0, "the bars are black");
      assert.ok(lit > 1000, "the picture shows");
      assert.ok(figure >= 24, `the screen shows the drawn picture at ${figure.toFixed(1)} dB`);
      assert.deepEqual(errors, []);
      await page.close();
    });
  }

  test(`${kind}: a new window size while paused redraws the paused frame at the new size`, async () => {
    const { page, errors } = await open(browser, `${server.url}?nosound`, 800, 500);
    await page.addStyleTag({ content: "#controls { display: none !important; }" });
    await clickToPlay(page);
    await page.waitForFunction(() => VORNE.audio.clock() >= 3, { timeout: 60000, polling: 50 });
    await page.keyboard.press(" ");
    await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
    const paused = await page.evaluate(() => VORNE.report.frames.at(-1).t);
    await page.setViewport({ width: 640, height: 480 });
    await page.waitForFunction(() => Module.ctx.drawingBufferWidth === 640 && Module.ctx.drawingBufferHeight === 480,
      { timeout: 10000, polling: 50 });
    await page.waitForFunction((t) => VORNE.report.frames.at(-1).t === t && VORNE.report.frames.at(-2).t === t,
      { timeout: 10000, polling: 50 }, paused);
    const screen = readPngBuffer(await page.screenshot({ type: "png" }));
    let lit = 0;
    for (let p = 0; p < screen.width * screen.height; p++) if (screen.pixels[p * screen.channels] > 40) lit++;
    assert.ok(lit > 1000, `the picture shows (${lit} pixels lit)`);
    assert.equal(await page.evaluate(() => VORNE.clock.state), "paused");
    assert.deepEqual(errors, []);
    await page.close();
  });

  test(`${kind}: Play full screen, F and a double click ask for full screen; F leaves it`, async (t) => {
    const { page, errors } = await open(browser, `${server.url}?nosound`, 640, 400, spyFullScreen);
    await stage(page, "ready");
    await page.click("#play-full");
    await stage(page, "playing");
    await page.waitForFunction(() => window.__requests.length === 1, { timeout: 10000, polling: 50 });
    const entered = await fullScreenSettles(page, true);
    t.diagnostic(entered ? "full screen entered" : "the headless browser did not enter full screen");
    // The browser leaves full screen in its own time; give it a generous deadline.
    const leaves = async () => assert.ok(await fullScreenSettles(page, false),
      `the browser leaves full screen: ${await fullScreenStory(page)}`);
    await page.keyboard.press("f");
    await page.waitForFunction(() => window.__requests.length === 2, { timeout: 10000, polling: 50 });
    if (entered) await leaves();
    // Out of full screen F asks for it again.
    await page.keyboard.press("f");
    await page.waitForFunction(() => window.__requests.length === 3, { timeout: 10000, polling: 50 });
    assert.deepEqual(await page.evaluate(() => window.__requests), entered ? ["enter", "exit", "enter"] : ["enter", "enter", "enter"]);
    if (entered) {
      assert.ok(await fullScreenSettles(page, true), `the browser enters full screen again: ${await fullScreenStory(page)}`);
      await page.keyboard.press("f");
      await leaves();
    }
    await page.evaluate(() => { window.__requests = []; });
    await page.mouse.click(320, 200, { count: 2 });
    await page.waitForFunction(() => window.__requests.length >= 1, { timeout: 10000, polling: 50 });
    assert.equal(await page.evaluate(() => window.__requests[0]), "enter");
    assert.deepEqual(errors, []);
    await page.close();
  });
}
