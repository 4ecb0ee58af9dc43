// VORNE's page: checks the address and the browser, shows the start screen
// while it downloads the program, its data and the soundtrack, starts the
// show on the viewer's click or key (at once for a still), keeps the
// picture in its proportions, and shows how the show ended or why it
// stopped. The program (web/platform) reaches the page through the global
// VORNE: its options, the show's clock and what it reports back.
import { readParameters, showLength } from "./settings.js";
import { pictureLayout } from "./layout.js";
import { ShowClock } from "./clock.js";
import { Controls, toggleFullScreen } from "./controls.js";

const element = (id) => document.getElementById(id);
const canvas = element("canvas");
const { options, problems } = readParameters(location.search);
const isStill = options.still >= 0;

// What the program reports: every frame drawn (show time, timeline function
// and its entry's time, page time), the still, the time from the click to
// the first frame, how it ended.
const report = {
  clickTime: null,
  firstFrameMs: null,
  frames: [],
  still: null,
  done: false,
  exitCode: undefined,
  error: null,
};

// The show's clock runs on the page's clock and, while the music plays, on
// the animation frames' times (the document timeline's, the same for every
// reading within a frame).
const clock = new ShowClock({
  length: showLength,
  fps: options.fps,
  now: () => performance.now() / 1000,
  frameTime: () => (document.timeline?.currentTime ?? performance.now()) / 1000,
  events: { ended: showEnd, silent: (on) => notice(on ? silentNotice : null) },
});
const silentNotice = "No sound: the browser has not started its audio, so the show plays silently. " +
  "The music joins if the browser allows it later.";

// ---- Reduce flashing -------------------------------------------------------

// The calm version is on when the address asks for it (?calm, ?calm=0 for
// off), else when the viewer's system asks for reduced motion, following
// that setting until the viewer switches it themselves.
const reducedMotion = matchMedia("(prefers-reduced-motion: reduce)");
let calmChosen = options.calm !== null;
options.calm = options.calm ?? reducedMotion.matches;

// Shows the switch on the start screen and in the bar as `options.calm`
// says, and tells a running program.
function showCalm() {
  element("calm").checked = options.calm;
  element("calm-button").setAttribute("aria-pressed", String(options.calm));
  if (programRuns) window.Module._pageSetCalm(options.calm ? 1 : 0);
}

function setCalm(on) {
  calmChosen = true;
  options.calm = on;
  showCalm();
}

const output = [];            // the program's standard output, line by line
let exitMessageStart = 0;     // where in it the exit message begins
let controls = null;

// ---- Messages --------------------------------------------------------------

// `kind`: "error" (red), or "end" and "problem" (plain); hint: text, or
// [text, link text, address].
function showMessage(text, hint, kind = "error") {
  for (const id of ["start", "end", "controls"]) element(id).hidden = true;
  canvas.classList.remove("quiet");
  element("message").classList.toggle("error", kind === "error");
  element("message-text").textContent = text;
  const hintElement = element("message-hint");
  hintElement.textContent = "";
  if (Array.isArray(hint)) {
    hintElement.append(hint[0] + " ");
    const link = document.createElement("a");
    link.textContent = hint[1];
    link.href = hint[2];
    hintElement.append(link);
  } else if (hint) {
    hintElement.textContent = hint;
  }
  element("message").hidden = false;
  document.body.dataset.stage = kind === "end" ? "exited" : "message";
}

// One line over the picture (null: none).
function notice(text) {
  element("notice").textContent = text || "";
  element("notice").hidden = !text;
}

function fail(text, hint) {
  report.error = text;
  report.done = true;
  clock.close();
  controls?.stop();
  showMessage(text, hint);
}

// ---- What the browser offers ---------------------------------------------

// A module of one function that makes a SIMD value: it validates only where
// WebAssembly has SIMD, which the program is built with.
const simdModule = new Uint8Array([0, 0x61, 0x73, 0x6d, 1, 0, 0, 0, 1, 5, 1, 0x60, 0, 1, 0x7b,
  3, 2, 1, 0, 10, 8, 1, 6, 0, 0x41, 0, 0xfd, 0x0f, 0x0b]);

function missingFeatures() {
  const missing = [];
  const probe = document.createElement("canvas").getContext("webgl2");
  if (!probe) missing.push("WebGL 2");
  else probe.getExtension("WEBGL_lose_context")?.loseContext();
  if (typeof WebAssembly !== "object") missing.push("WebAssembly");
  else if (!WebAssembly.validate(simdModule)) missing.push("WebAssembly SIMD");
  return missing;
}

const hasWebAudio = () => typeof window.AudioContext === "function" && typeof window.OfflineAudioContext === "function";

// ---- Downloads -------------------------------------------------------------

// The build's list of files with their sizes, for the progress.
async function fileList() {
  const response = await fetch("files.json");
  if (!response.ok) throw new Error(`The page could not download its file list (files.json: ${response.status}).`);
  return response.json();
}

const progress = { received: 0, total: 1 };

function showProgress() {
  const mb = (bytes) => (bytes / 1e6).toFixed(1);
  element("progress").value = Math.min(1, progress.received / progress.total);
  // Once the viewer has asked to play, the status says it will start.
  if (document.body.dataset.stage === "loading" && !wish)
    element("status").textContent = `Loading ${mb(progress.received)} of ${mb(progress.total)} MB`;
}

// The bytes of `path`, counted into the progress as they arrive; null if
// the server has no such file.
async function download(path) {
  const response = await fetch(path);
  if (!response.ok) return null;
  if (!response.body) {
    const bytes = new Uint8Array(await response.arrayBuffer());
    progress.received += bytes.length;
    showProgress();
    return bytes;
  }
  const parts = [];
  let length = 0;
  const reader = response.body.getReader();
  for (;;) {
    const { done, value } = await reader.read();
    if (done) break;
    parts.push(value);
    length += value.length;
    progress.received += value.length;
    showProgress();
  }
  const bytes = new Uint8Array(length);
  let offset = 0;
  for (const part of parts) bytes.set(part, offset), offset += part.length;
  return bytes;
}

async function required(path) {
  const bytes = await download(path);
  if (!bytes) throw new Error(`The page could not download ${path}.`);
  return bytes;
}

// The program's script and its WebAssembly, run up to main.
async function loadProgram() {
  const [script, wasm] = await Promise.all([required("vorne-show.js"), required("vorne-show.wasm")]);
  return new Promise((resolve) => {
    window.Module = {
      canvas: canvas,
      wasmBinary: wasm,
      noInitialRun: true,
      print: (line) => { output.push(line); console.log(line); },
      printErr: (line) => console.warn(line),
      onRuntimeInitialized: resolve,
      onExit: programExited,
      onAbort: (what) => fail("The show stopped: " + what),
    };
    const tag = document.createElement("script");
    tag.textContent = new TextDecoder().decode(script);
    document.body.appendChild(tag);
  });
}

// Every data file the build lists; one that cannot be downloaded is left
// out, and the program's loader reports it as on the desktop.
async function loadData(files) {
  const data = files.filter((f) => f.path.startsWith("data/"));
  const loaded = await Promise.all(data.map(async (f) => [f.path, await download(f.path)]));
  return loaded.filter((f) => f[1] !== null);
}

// Decoded before the click (an offline context needs no gesture); a
// soundtrack that cannot be had leaves the show silent, with a notice.
async function loadSoundtrack() {
  if (!options.sound) return null;
  try {
    const bytes = await download("soundtrack.ogg");
    if (!bytes) throw new Error("not found");
    return await new OfflineAudioContext(2, 44100, 44100).decodeAudioData(bytes.buffer);
  } catch {
    notice("The soundtrack could not be loaded or decoded: the show plays without music.");
    return null;
  }
}

// ---- The picture's place ---------------------------------------------------

let drawing = { width: 0, height: 0 };
let programRuns = false;  // from main until the program exits

// Puts the picture in its proportions, centred, and gives the program as
// many pixels as the screen shows it with.
function layOut() {
  if (isStill) return;
  const layout = pictureLayout(window.innerWidth, window.innerHeight, window.devicePixelRatio || 1);
  for (const side of ["left", "top", "width", "height"]) canvas.style.setProperty(`--${side}`, layout.box[side] + "px");
  canvas.dataset.aspect = layout.aspect;
  if (layout.drawing.width === drawing.width && layout.drawing.height === drawing.height) return;
  drawing = layout.drawing;
  if (!programRuns) return;
  // The program's toolkit passes the size on to the show; a canvas that
  // changes size is cleared, so the frame on screen is drawn again.
  window.Module.setCanvasSize(drawing.width, drawing.height);
  window.Module._pageCanvasResized();
}

// The device pixel ratio changes with the zoom and between screens.
function watchPixelRatio() {
  const query = matchMedia(`(resolution: ${window.devicePixelRatio || 1}dppx)`);
  query.addEventListener("change", () => { layOut(); watchPixelRatio(); }, { once: true });
}

// ---- The show --------------------------------------------------------------

function frameDrawn(seconds, entry, entryStart) {
  const now = performance.now();
  if (report.firstFrameMs === null && report.clickTime !== null) report.firstFrameMs = now - report.clickTime;
  report.frames.push({ t: seconds, entry: entry, start: entryStart, wall: now });
}

// The still, rows bottom-up as GL reads them, shown on the page as taken.
function stillDrawn(rgba, width, height, seconds) {
  const gl = window.Module?.ctx;
  if (width !== options.width || height !== options.height ||
      (gl && (gl.drawingBufferWidth !== options.width || gl.drawingBufferHeight !== options.height))) {
    const given = gl ? `${gl.drawingBufferWidth}x${gl.drawingBufferHeight}` : `${width}x${height}`;
    fail(`The browser drew the still at ${given} pixels, not at the ${options.width}x${options.height} asked for.`,
      "Its WebGL allows no larger picture; ask for a smaller ?size.");
    return;
  }
  const still = element("still");
  still.width = width;
  still.height = height;
  const image = new ImageData(width, height);
  const row = width * 4;
  for (let y = 0; y < height; y++) image.data.set(rgba.subarray((height - 1 - y) * row, (height - y) * row), y * row);
  still.getContext("2d").putImageData(image, 0, 0);
  still.hidden = false;
  canvas.hidden = true;
  report.still = { rgba: rgba, width: width, height: height, seconds: seconds };
  report.done = true;
  document.title = "VORNE still " + seconds + " done";
}

// The program ended: Escape (status 0) or an error; either way it printed
// its exit message, as the desktop's prints it on standard output.
function programExited(code) {
  const status = code & 255;
  programRuns = false;
  clock.close();
  controls?.stop();
  report.exitCode = status;
  if (status === 0 && isStill) return;
  const text = output.slice(exitMessageStart).join("\n").trim();
  if (status === 0) showMessage(text, ["The show has ended.", "Play it again", location.href], "end");
  else fail(text || "The show stopped with status " + status + ".", hintFor(text));
  report.done = true;
}

function hintFor(text) {
  if (/Missing GL version/.test(text)) return "This browser offers no WebGL 2.";
  return "";
}

// Leaving the program from one of its event handlers (Escape) unwinds the
// handler with the runtime's exit signal; that is no error.
window.addEventListener("error", (event) => {
  if (typeof ExitStatus === "function" && event.error instanceof ExitStatus) event.preventDefault();
});

// At the show's end: the end screen, the picture held on the last frame.
function showEnd() {
  if (clock.state !== "ended") return;
  element("end").hidden = false;
  element("controls").classList.add("away");
  document.body.dataset.stage = "ended";
}

function refresh() {
  if (clock.state !== "ended" && !element("end").hidden) {
    element("end").hidden = true;
    document.body.dataset.stage = "playing";
  }
  controls?.update();
}

// The show's chapters from the program: where each scene begins on the
// frame step, half a frame in so that a seek there lands on that frame.
function programChapters() {
  const chapters = [];
  window.VORNE.chapter = (frame, name) => chapters.push({ time: (frame + 0.5) / options.fps, name: name });
  window.Module._pageChapters(options.fps);
  return chapters;
}

function run(files) {
  const FS = window.Module.FS;
  FS.mkdir("/data");
  for (const [path, bytes] of files) FS.writeFile("/" + path, bytes);
  if (!isStill) {
    canvas.hidden = false;
    layOut();
    options.width = drawing.width;
    options.height = drawing.height;
    // The show's length is the program's own (the address was checked
    // against the settings' copy of it before the program arrived).
    clock.length = window.Module._pageShowLength();
    controls.setChapters(programChapters());
    element("start").hidden = true;
    document.body.dataset.stage = "playing";
    controls.start();
    setInterval(refresh, 100);
  }
  canvas.focus();
  programRuns = true;
  window.Module.callMain([]);
  // The program hides the cursor for good, as the desktop does; the page
  // hides it only while the pointer rests (controls.js).
  if (!isStill) canvas.style.removeProperty("cursor");
}

// ---- Start -----------------------------------------------------------------

// Whether the viewer has a keyboard, as far as a page can tell: not where
// the one pointer is a finger, until a key is pressed. The start screen
// names the keys or the taps by it (vorne.css).
function watchInput() {
  const finger = matchMedia("(pointer: coarse)");
  let keyPressed = false;
  const say = () => { document.documentElement.dataset.input = finger.matches && !keyPressed ? "touch" : "keys"; };
  finger.addEventListener("change", say);
  window.addEventListener("keydown", () => { keyPressed = true; say(); }, { capture: true, once: true });
  say();
}

// The viewer's wish to play, from a click or a key, kept until everything
// is loaded. The audio context is made in the gesture, as browsers ask.
let wish = null;
let ready = null;

function wantToPlay(fullScreen) {
  if (wish) return;
  wish = { fullScreen };
  report.clickTime = performance.now();
  if (fullScreen) toggleFullScreen(notice);
  if (options.sound) wish.context = new AudioContext({ sampleRate: 44100 });
  element(fullScreen ? "play-full" : "play").classList.add("chosen");
  if (ready) ready();
  else element("status").textContent = "The show starts as soon as it is loaded.";
}

function startKey(e) {
  if (wish || document.body.dataset.stage !== "loading" && document.body.dataset.stage !== "ready") return;
  if (e.ctrlKey || e.altKey || e.metaKey) return;
  if (e.key === "Enter" || e.key === " ") wantToPlay(false);
  else if (e.key === "f" || e.key === "F") wantToPlay(true);
  else return;
  e.preventDefault();
}

async function prepare() {
  if (problems.length) {
    showMessage("The page's address asks for what it cannot do:\n" + problems.map((p) => "  " + p).join("\n"),
      ["Remove the parameters above, or", "play the show from the start", location.pathname], "problem");
    report.done = true;
    return;
  }
  const missing = missingFeatures();
  if (missing.length) {
    fail(`This browser cannot play VORNE: it offers no ${missing.join(", no ")}.`,
      "The show needs WebGL 2, WebAssembly with SIMD and Web Audio: a recent Chromium, Firefox or Safari.");
    return;
  }
  if (!hasWebAudio()) {
    options.sound = false;
    notice("This browser offers no Web Audio: the show plays without music.");
  }
  document.body.dataset.stage = "loading";
  if (isStill) {
    element("start").hidden = true;
  } else {
    controls = new Controls({ clock, fps: options.fps, changed: refresh, notice,
      toggleCalm: () => setCalm(!options.calm) });
    element("calm").addEventListener("change", () => setCalm(element("calm").checked));
    reducedMotion.addEventListener("change", () => {
      if (calmChosen) return;
      options.calm = reducedMotion.matches;
      showCalm();
    });
    showCalm();
    element("play").addEventListener("click", () => wantToPlay(false));
    element("play-full").addEventListener("click", () => wantToPlay(true));
    element("again").addEventListener("click", () => controls.restart());
    window.addEventListener("keydown", startKey);
    window.addEventListener("resize", layOut);
    document.addEventListener("fullscreenchange", layOut);
    watchPixelRatio();
  }
  const files = await fileList();
  progress.total = files.filter((f) => options.sound || f.path !== "soundtrack.ogg").reduce((sum, f) => sum + f.bytes, 0);
  showProgress();
  const [data, soundtrack] = await Promise.all([loadData(files), loadSoundtrack(), loadProgram()]);
  if (isStill) return run(data);
  element("loading").hidden = true;
  document.body.dataset.stage = "ready";
  if (!wish) element("status").textContent = "";
  await new Promise((resolve) => { ready = resolve; if (wish) resolve(); });
  window.removeEventListener("keydown", startKey);
  clock.attach(wish.context || null, soundtrack);
  run(data);
}

// What the program calls (web/platform/page.cpp).
window.VORNE = {
  options: options,
  report: report,
  clock: clock,
  // The music and the clock as the program sees them: it starts the show
  // at a time, stops it at its end, and reads the clock for every frame.
  audio: {
    start: (seconds) => clock.start(seconds),
    stop: () => clock.pause(),
    clock: () => clock.read(),
    get source() { return clock.source; },
  },
  // The controls (none for a still), for a test to look at.
  get controls() { return controls; },
  frameDrawn: frameDrawn,
  stillDrawn: stillDrawn,
  exitMessageFollows: () => { exitMessageStart = output.length; },
};

watchInput();
prepare().catch((error) => fail(error.message || String(error)));
