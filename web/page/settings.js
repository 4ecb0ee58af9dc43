// What the page can be asked through its address, its defaults and their
// limits, in one place: the page reads them here, and the program reads the
// options this module settles (web/platform/page.cpp takes every value from
// them and keeps no defaults of its own).
//
//   ?at=S        start playing at S seconds of show time
//   ?nosound     play without music, on the page's clock
//   ?still=S     draw the one frame at S seconds and show it
//   ?size=WxH    the still's size in pixels
//   ?fps=N       the frame step the show is played and reached on
//
// No DOM here: the tests import this module in node as well.

// The show's length in seconds, for checking the address before anything
// is downloaded; the page then plays to the program's own (pageShowLength),
// and the browser tests hold the two equal.
export const showLength = 170;

export const defaults = {
  at: 0,             // seconds
  fps: 60,           // frames a second
  stillWidth: 640,   // pixels
  stillHeight: 400,  // pixels
};

export const limits = {
  at: [0, showLength],         // seconds
  // A still past the show's end shows its last frame; a little past is
  // allowed, as the offline renderer allows it.
  still: [0, showLength + 10], // seconds
  fps: [1, 240],
  side: [16, 8192],            // pixels per side of a still
  stillPixels: 4096 * 4096,    // pixels of a still in all
};

const known = ["at", "nosound", "still", "size", "fps"];

// A number written plainly (digits, a point, no sign or exponent), or NaN.
function plainNumber(text) {
  return /^\d+(\.\d+)?$|^\.\d+$/.test(text) ? Number(text) : NaN;
}

function seconds(name, text, problems) {
  const [low, high] = limits[name];
  if (text === "") {
    problems.push(`?${name} needs a time in seconds, ${low} to ${high} (?${name}=20).`);
    return undefined;
  }
  const value = plainNumber(text);
  if (Number.isNaN(value) || value > high) {
    problems.push(`?${name}=${text}: the time must be a number of seconds from ${low} to ${high}.`);
    return undefined;
  }
  return value;
}

function framesPerSecond(text, problems) {
  const [low, high] = limits.fps;
  const value = /^\d+$/.test(text) ? Number(text) : NaN;
  if (!(value >= low && value <= high)) {
    problems.push(`?fps=${text}: the frame rate must be a whole number from ${low} to ${high}.`);
    return undefined;
  }
  return value;
}

function stillSize(text, problems) {
  const [low, high] = limits.side;
  const match = /^(\d+)x(\d+)$/.exec(text);
  if (!match) {
    problems.push(`?size=${text}: the size is written WIDTHxHEIGHT in pixels (?size=640x400).`);
    return undefined;
  }
  const width = Number(match[1]), height = Number(match[2]);
  if (width < low || width > high || height < low || height > high) {
    problems.push(`?size=${text}: each side must be from ${low} to ${high} pixels.`);
    return undefined;
  }
  if (width * height > limits.stillPixels) {
    problems.push(`?size=${text}: at most ${limits.stillPixels.toLocaleString("en")} pixels in all (4096x4096).`);
    return undefined;
  }
  return { width, height };
}

// Reads a query string ("?at=20&nosound"). Returns the options every part
// of the page and the program reads, each one given or its default, and
// one line for each thing the address asks that the page cannot do; with
// any problem the options are not to be used.
export function readParameters(search) {
  const params = new URLSearchParams(search);
  const problems = [];
  const given = new Map();
  for (const [name, value] of params) {
    if (!known.includes(name)) {
      problems.push(`?${name}: no such parameter; the page knows ${known.map((k) => "?" + k).join(", ")}.`);
    } else if (given.has(name)) {
      problems.push(`?${name} is given more than once.`);
    } else {
      given.set(name, value);
    }
  }
  const text = (name) => given.get(name);

  if (given.has("nosound") && text("nosound") !== "") problems.push(`?nosound takes no value (write ?nosound alone).`);
  const still = given.has("still") ? seconds("still", text("still"), problems) : undefined;
  const at = given.has("at") ? seconds("at", text("at"), problems) : defaults.at;
  const fps = given.has("fps") ? framesPerSecond(text("fps"), problems) : defaults.fps;
  let size = { width: defaults.stillWidth, height: defaults.stillHeight };
  if (given.has("size")) size = stillSize(text("size"), problems);
  if (given.has("still") && given.has("at")) problems.push("?at and ?still do not go together: a still is drawn at ?still's time.");
  if (given.has("size") && !given.has("still")) problems.push("?size sets a still's size; it goes with ?still (the show itself fills the window).");

  const isStill = given.has("still");
  return {
    problems,
    options: {
      still: isStill ? still : -1,       // negative: play the show
      sound: !given.has("nosound") && !isStill,
      at: isStill ? 0 : at,
      fps,
      width: size?.width ?? defaults.stillWidth,    // a still's size; the page
      height: size?.height ?? defaults.stillHeight, // sets the window's for play
    },
  };
}
