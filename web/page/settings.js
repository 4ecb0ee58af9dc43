// What the page can be asked through its address, its defaults and their
// limits, in one place: the page reads them here, and the program reads the
// options this module settles (web/platform/page.cpp takes every value from
// them and keeps no defaults of its own).
//
//   ?at=S           start playing at S seconds of show time
//   ?nosound        play without music, on the page's clock
//   ?still=S        draw the one frame at S seconds and show it
//   ?size=WxH       the still's size in pixels
//   ?fps=N          the frame step the show is played, reached and drawn on
//   ?noantialias    draw without the canvas's anti-aliasing
//   ?calm           the calm version (?calm=0: as made), whatever the
//                   viewer's system asks; without it the page follows the
//                   system's wish for reduced motion
//
// No DOM here: the tests import this module in node as well.

// The show's length in seconds, for checking the address before anything
// is downloaded; the page then plays to the program's own (pageShowLength),
// and the browser tests hold the two equal.
export const showLength = 170;

export const defaults = {
  at: 0,             // seconds
  fps: 60,           // frames a second, while the show plays
  stillFps: 30,      // frames a second, for a still: vorne-capture's step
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

const known = ["at", "nosound", "still", "size", "fps", "noantialias", "calm"];
const flags = ["nosound", "noantialias"];

// A name or value from the address as a message shows it: a long one cut
// to its first `shownLength` characters with its length said, and every
// character that would not show or would mislead (controls, invisible
// marks, spaces other than the plain one, a backslash) written as an
// escape: \n, \t, \r, \xNN, \uNNNN or \u{NNNNN}.
export const shownLength = 40;
const strange = /[\p{C}\p{Z}\\]/u;
export function shown(text) {
  const characters = [...text];
  const escaped = (c) => {
    if (c === " " || !strange.test(c)) return c;
    if (c === "\\") return "\\\\";
    const named = { "\n": "\\n", "\t": "\\t", "\r": "\\r" }[c];
    if (named) return named;
    const code = c.codePointAt(0);
    if (code < 0x100) return "\\x" + code.toString(16).toUpperCase().padStart(2, "0");
    if (code < 0x10000) return "\\u" + code.toString(16).toUpperCase().padStart(4, "0");
    return `\\u{${code.toString(16).toUpperCase()}}`;
  };
  const kept = characters.slice(0, shownLength).map(escaped).join("");
  return characters.length > shownLength ? `${kept}\u2026 (${characters.length.toLocaleString("en")} characters)` : kept;
}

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
    problems.push(`?${name}=${shown(text)}: the time must be a number of seconds from ${low} to ${high}.`);
    return undefined;
  }
  return value;
}

function framesPerSecond(text, problems) {
  const [low, high] = limits.fps;
  const value = /^\d+$/.test(text) ? Number(text) : NaN;
  if (!(value >= low && value <= high)) {
    problems.push(`?fps=${shown(text)}: the frame rate must be a whole number from ${low} to ${high}.`);
    return undefined;
  }
  return value;
}

// ?calm or ?calm=1: the calm version; ?calm=0: the show as made.
function calmVersion(text, problems) {
  if (text === "" || text === "1") return true;
  if (text === "0") return false;
  problems.push(`?calm=${shown(text)}: write ?calm for the calm version, or ?calm=0 for the show as made.`);
  return undefined;
}

function stillSize(text, problems) {
  const [low, high] = limits.side;
  const match = /^(\d+)x(\d+)$/.exec(text);
  if (!match) {
    problems.push(`?size=${shown(text)}: the size is written WIDTHxHEIGHT in pixels (?size=640x400).`);
    return undefined;
  }
  const width = Number(match[1]), height = Number(match[2]);
  if (width < low || width > high || height < low || height > high) {
    problems.push(`?size=${shown(text)}: each side must be from ${low} to ${high} pixels.`);
    return undefined;
  }
  if (width * height > limits.stillPixels) {
    problems.push(`?size=${shown(text)}: at most ${limits.stillPixels.toLocaleString("en")} pixels in all (4096x4096).`);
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
      problems.push(`?${shown(name)}: no such parameter; the page knows ${known.map((k) => "?" + k).join(", ")}.`);
    } else if (given.has(name)) {
      problems.push(`?${name} is given more than once.`);
    } else {
      given.set(name, value);
    }
  }
  const text = (name) => given.get(name);

  for (const flag of flags)
    if (given.has(flag) && text(flag) !== "") problems.push(`?${flag} takes no value (write ?${flag} alone).`);
  const still = given.has("still") ? seconds("still", text("still"), problems) : undefined;
  const at = given.has("at") ? seconds("at", text("at"), problems) : defaults.at;
  const isStill = given.has("still");
  const fps = given.has("fps") ? framesPerSecond(text("fps"), problems) : isStill ? defaults.stillFps : defaults.fps;
  let size = { width: defaults.stillWidth, height: defaults.stillHeight };
  if (given.has("size")) size = stillSize(text("size"), problems);
  const calm = given.has("calm") ? calmVersion(text("calm"), problems) : null;
  if (given.has("still") && given.has("at")) problems.push("?at and ?still do not go together: a still is drawn at ?still's time.");
  if (given.has("size") && !given.has("still")) problems.push("?size sets a still's size; it goes with ?still (the show itself fills the window).");

  return {
    problems,
    options: {
      still: isStill ? still : -1,       // negative: play the show
      sound: !given.has("nosound") && !isStill,
      antialias: !given.has("noantialias"),
      calm,                              // true, false, or null: as the system asks (reduced motion)
      at: isStill ? 0 : at,
      fps,
      width: size?.width ?? defaults.stillWidth,    // a still's size; the page
      height: size?.height ?? defaults.stillHeight, // sets the window's for play
    },
  };
}
