// VORNE's page: fetches the program, its data and the soundtrack, shows the
// start screen, runs the show on a click (at once for a still), plays the
// soundtrack through Web Audio and shows the program's errors on the page.
//
// Parameters: ?at=S starts at S seconds, ?nosound plays without music,
// ?still=S draws the one frame at S seconds (?size=WxH, ?fps=N set its size
// and the frame step it is reached on) and sets VORNE.done.
"use strict";

var VORNE = (function () {
  const params = new URLSearchParams(location.search);
  // A parameter that is no number counts as not given.
  const number = (name) => {
    const value = params.has(name) ? Number(params.get(name)) : NaN;
    return Number.isFinite(value) ? value : undefined;
  };
  const size = /^(\d+)x(\d+)$/.exec(params.get("size") || "");
  const still = number("still");
  const options = {
    sound: !params.has("nosound") && still === undefined,
    at: number("at"),
    still: still,
    fps: number("fps"),
    width: size ? Number(size[1]) : window.innerWidth,
    height: size ? Number(size[2]) : window.innerHeight,
  };

  const canvas = document.getElementById("canvas");
  const startPanel = document.getElementById("start");
  const status = document.getElementById("status");
  const output = [];  // the program's standard output, line by line
  let exitMessageStart = 0;  // where in it the exit message begins

  // The soundtrack: decoded before the click (an offline context needs no
  // gesture), played in a context made by the click. The clock is the
  // audio clock while it plays, the page's clock otherwise.
  const audio = {
    buffer: null,
    context: null,
    source: null,
    offset: 0,           // soundtrack seconds at contextStart / pageStart
    contextStart: 0,
    pageStart: null,
    start(seconds) {
      this.stop();
      this.offset = seconds;
      if (options.sound && this.context && this.buffer) {
        const source = this.context.createBufferSource();
        source.buffer = this.buffer;
        source.connect(this.context.destination);
        this.contextStart = this.context.currentTime;
        source.start(this.contextStart, seconds);
        this.source = source;
      } else {
        this.pageStart = performance.now();
      }
    },
    stop() {
      if (this.source) {
        this.source.stop();
        this.source.disconnect();
        this.source = null;
      }
      this.pageStart = null;
    },
    clock() {
      if (this.source) return this.offset + Math.max(0, this.context.currentTime - this.contextStart);
      if (this.pageStart !== null) return this.offset + (performance.now() - this.pageStart) / 1000;
      return this.offset;
    },
  };

  // What the program reports: every frame drawn (show time, timeline
  // function and its entry's time, page time), the still, and the time from
  // the click to the first frame.
  const report = {
    clickTime: null,
    firstFrameMs: null,
    frames: [],
    still: null,
    done: false,
  };

  function frameDrawn(seconds, entry, entryStart) {
    const now = performance.now();
    if (report.firstFrameMs === null && report.clickTime !== null) report.firstFrameMs = now - report.clickTime;
    report.frames.push({ t: seconds, entry: entry, start: entryStart, wall: now });
  }

  function stillDrawn(rgba, width, height, seconds) {
    report.still = { rgba: rgba, width: width, height: height, seconds: seconds };
    report.done = true;
    document.title = "VORNE still " + seconds + " done";
  }

  function showMessage(text, hint) {
    startPanel.hidden = true;
    document.getElementById("message-text").textContent = text;
    document.getElementById("message-hint").textContent = hint || "";
    document.getElementById("message").hidden = false;
    canvas.style.cursor = "auto";
  }

  // The program ended: Escape (status 0) or an error; either way it printed
  // its exit message, as the desktop's prints it on standard output.
  function programExited(code) {
    const status = code & 255;
    audio.stop();
    report.exitCode = status;
    if (status === 0 && options.still !== undefined) return;
    const text = output.slice(exitMessageStart).join("\n").trim();
    if (status === 0) showMessage(text, "Reload the page to play again.");
    else showMessage(text || "The show stopped with status " + status + ".", hintFor(text));
    report.done = true;
  }

  // Leaving the program from one of its event handlers (Escape) unwinds
  // the handler with the runtime's exit signal; that is no error.
  window.addEventListener("error", (event) => {
    if (typeof ExitStatus === "function" && event.error instanceof ExitStatus) event.preventDefault();
  });

  function hintFor(text) {
    if (/Missing GL version/.test(text)) return "This browser offers no WebGL 2.";
    return "";
  }

  async function fetchBytes(url) {
    const response = await fetch(url);
    if (!response.ok) return null;
    return new Uint8Array(await response.arrayBuffer());
  }

  // Every data file the build lists; one that cannot be fetched is left out,
  // and the program's loader reports it as on the desktop.
  async function fetchData() {
    const names = await (await fetch("data/files.json")).json();
    const files = await Promise.all(names.map(async (name) => [name, await fetchBytes("data/" + name)]));
    return files.filter((file) => file[1] !== null);
  }

  async function decodeSoundtrack() {
    if (!options.sound) return null;
    const bytes = await fetchBytes("soundtrack.ogg");
    if (!bytes) return null;
    const decoder = new OfflineAudioContext(2, 44100, 44100);
    return decoder.decodeAudioData(bytes.buffer);
  }

  function loadProgram() {
    return new Promise((resolve) => {
      window.Module = {
        canvas: canvas,
        noInitialRun: true,
        print: (line) => { output.push(line); console.log(line); },
        printErr: (line) => console.warn(line),
        onRuntimeInitialized: resolve,
        onExit: programExited,
        onAbort: (what) => showMessage("The show stopped: " + what),
      };
      const script = document.createElement("script");
      script.src = "vorne-show.js";
      document.body.appendChild(script);
    });
  }

  function run(files) {
    const FS = window.Module.FS;
    FS.mkdir("/data");
    for (const [name, bytes] of files) FS.writeFile("/data/" + name, bytes);
    startPanel.hidden = true;
    window.addEventListener("resize", () => {
      if (options.still === undefined) window.Module.setCanvasSize(window.innerWidth, window.innerHeight);
    });
    window.Module.callMain([]);
  }

  async function prepare() {
    if (options.still !== undefined) canvas.classList.add("still");
    else startPanel.hidden = false;
    startPanel.classList.add("waiting");
    const [files, soundtrack] = await Promise.all([fetchData(), decodeSoundtrack(), loadProgram()]);
    audio.buffer = soundtrack;
    if (options.still !== undefined) {
      run(files);
      return;
    }
    startPanel.classList.remove("waiting");
    status.textContent = "click to play";
    startPanel.addEventListener("click", () => {
      report.clickTime = performance.now();
      if (options.sound) audio.context = new AudioContext({ sampleRate: 44100 });
      run(files);
    }, { once: true });
  }

  prepare().catch((error) => showMessage(String(error)));

  return {
    options: options,
    audio: audio,
    report: report,
    frameDrawn: frameDrawn,
    stillDrawn: stillDrawn,
    exitMessageFollows: () => { exitMessageStart = output.length; },
  };
})();
