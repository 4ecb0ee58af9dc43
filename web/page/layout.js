// Where the picture goes on the screen and how many pixels it is drawn
// with. The show was made for windows of 4:3 (its 640x480, 800x600 and
// 1024x768 sizes) and of 16:10 (1280x800), and draws with the window's
// proportions; the page picks the one of the two nearer the screen's and
// fits it whole, centred, the rest black. It is drawn with as many pixels as
// the screen shows it with (CSS pixels times devicePixelRatio), within
// bounds. No DOM here: the tests import this module in node as well.

export const aspects = [
  { name: "4:3", ratio: 4 / 3 },
  { name: "16:10", ratio: 16 / 10 },
];

// The largest picture drawn, in pixels (a 4K screen's); beyond it the
// browser scales the picture up. The smallest picture is the narrowest
// window the show was made for: below it the title no longer fits.
export const maxPixels = 3840 * 2160;
export const minWidth = 640;

// The designed proportions nearest to a view of width x height.
export function aspectFor(width, height) {
  const view = Math.log(width / height);
  let best = aspects[0];
  for (const a of aspects) if (Math.abs(Math.log(a.ratio) - view) < Math.abs(Math.log(best.ratio) - view)) best = a;
  return best;
}

// For a view of viewWidth x viewHeight CSS pixels at devicePixelRatio
// `ratio`: the picture's box in CSS pixels ({ left, top, width, height },
// centred, whole device pixels wide and high) and its drawing size in
// pixels ({ width, height }), which is the box times `ratio` unless that
// lies outside [minWidth wide, maxPixels in all].
export function pictureLayout(viewWidth, viewHeight, ratio) {
  const aspect = aspectFor(Math.max(1, viewWidth), Math.max(1, viewHeight));
  const fitWidth = Math.min(viewWidth, viewHeight * aspect.ratio);
  let width = Math.max(1, Math.round(fitWidth * ratio));
  let height = Math.max(1, Math.round(width / aspect.ratio));
  const box = { width: width / ratio, height: height / ratio };
  box.left = Math.round(((viewWidth - box.width) / 2) * ratio) / ratio;
  box.top = Math.round(((viewHeight - box.height) / 2) * ratio) / ratio;
  if (width * height > maxPixels) {
    const scale = Math.sqrt(maxPixels / (width * height));
    width = Math.floor(width * scale);
    height = Math.floor(width / aspect.ratio);
  }
  if (width < minWidth) {
    width = minWidth;
    height = Math.round(minWidth / aspect.ratio);
  }
  return { aspect: aspect.name, box, drawing: { width, height } };
}
