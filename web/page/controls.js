// The viewer's controls while the show plays, all of them on the show's
// clock: keys (the desktop preview's where it has them), the seek bar with
// the show's chapters, taps and double taps on a touch screen, full
// screen, and a pause while the tab is hidden.

const seekStep = 5;         // seconds, the arrows
const longSeekStep = 10;    // seconds, Page Up and Page Down
const barShownFor = 2500;   // ms after the pointer last moved
// A press on the bar this near a chapter's mark seeks to the chapter's
// start: within `snapPixels` CSS pixels and `snapSeconds` of show time, so
// that on a narrow bar the marks leave the times between them reachable.
const snapPixels = 4;
const snapSeconds = 1;
// A tap: a touch let go within `tapTime` ms, no more than `tapDistance`
// CSS pixels from where it began; two taps within `doubleTapTime` ms and
// `doubleTapDistance` pixels are a double tap.
const tapTime = 500;
const tapDistance = 12;
const doubleTapTime = 350;
const doubleTapDistance = 40;
const pauseIcon = "M3 2h4v12H3zM9 2h4v12H9z";  // SVG paths on a 16 x 16 grid
const playIcon = "M4 2l10 6-10 6z";

export function isFullScreen() {
  return !!(document.fullscreenElement || document.webkitFullscreenElement);
}

// Full screen on or off. Browsers allow it only in the handler of a click or
// a key; a refusal is shown as a notice, never thrown.
export function toggleFullScreen(notice) {
  const root = document.documentElement;
  const request = root.requestFullscreen || root.webkitRequestFullscreen;
  const exit = document.exitFullscreen || document.webkitExitFullscreen;
  if (isFullScreen()) return Promise.resolve(exit?.call(document)).catch(() => {});
  if (!request) {
    notice?.("This browser offers no full screen.");
    return Promise.resolve();
  }
  return Promise.resolve(request.call(root, { navigationUI: "hide" }))
    .catch(() => notice?.("The browser did not allow full screen."));
}

export function clockText(seconds) {
  const s = Math.floor(seconds);
  return `${Math.floor(s / 60)}:${String(s % 60).padStart(2, "0")}`;
}

export class Controls {
  // clock: the ShowClock; fps: the frame step; changed(): called after every
  // action so that the page can show what changed; notice(text): a line
  // for the viewer; toggleCalm(): switches Reduce flashing.
  constructor({ clock, fps, changed, notice, toggleCalm }) {
    this.clock = clock;
    this.fps = fps;
    this.changed = changed;
    this.notice = notice;
    this.toggleCalm = toggleCalm;
    this.chapters = [];
    this.active = false;
    this.pausedByHiding = false;
    this.hideTimer = null;
    this.shownFor = barShownFor;  // ms the bar stays after the pointer last moved
    this.dragging = false;
    this.touch = null;        // the touch on the picture under way: { id, x, y, time }
    this.lastTap = null;      // the last tap on the picture: { x, y, time }
    this.lastPointer = "mouse";
    this.bar = document.getElementById("bar");
    this.panel = document.getElementById("controls");
    this.canvas = document.getElementById("canvas");
    // Before the program's toolkit, which would take every key for itself,
    // and every touch on the canvas too: it turns touches into mouse
    // events the show has no use for, and cancels them in listeners that
    // browsers make passive, which they log as an error. The page reads
    // touches as pointer events instead.
    window.addEventListener("keydown", (e) => this.keyDown(e), true);
    window.addEventListener("keyup", (e) => this.keyUp(e), true);
    for (const type of ["touchstart", "touchmove", "touchend", "touchcancel"])
      window.addEventListener(type, (e) => { if (e.target === this.canvas) e.stopImmediatePropagation(); }, true);
    document.addEventListener("visibilitychange", () => this.visibilityChanged());
    window.addEventListener("pointermove", (e) => { if (e.pointerType !== "touch") this.showBar(); });
    window.addEventListener("pointerdown", (e) => this.pointerDown(e));
    window.addEventListener("pointerup", (e) => this.pointerUp(e));
    window.addEventListener("pointercancel", () => { this.touch = null; });
    window.addEventListener("dblclick", (e) => this.doubleClick(e));
    this.bar.addEventListener("pointerdown", (e) => this.barDown(e));
    this.bar.addEventListener("pointermove", (e) => this.barMove(e));
    this.bar.addEventListener("pointerup", (e) => this.barUp(e));
    document.getElementById("pause").addEventListener("click", () => this.togglePause());
    document.getElementById("full").addEventListener("click", () => toggleFullScreen(this.notice));
    document.getElementById("calm-button").addEventListener("click", () => this.toggleCalm());
  }

  // From the show's first frame until it ends for good (Escape, an error).
  start() {
    this.active = true;
    this.panel.hidden = false;
    this.hideBarSoon();
  }

  stop() {
    this.active = false;
    this.panel.hidden = true;
    this.canvas.classList.remove("quiet");
  }

  // The chapters as the program lists them: [{ time, name }], in order.
  setChapters(chapters) {
    this.chapters = chapters;
    const marks = document.getElementById("chapters");
    marks.textContent = "";
    for (const c of chapters) {
      const mark = document.createElement("span");
      mark.style.left = `${(100 * c.time) / this.clock.length}%`;
      mark.title = `${clockText(c.time)} ${c.name}`;
      marks.appendChild(mark);
    }
  }

  // Shows the clock on the bar; `seconds` while the bar is dragged.
  update(seconds = this.clock.read()) {
    const length = this.clock.length;
    document.getElementById("bar-played").style.width = `${(100 * seconds) / length}%`;
    document.getElementById("time").textContent = `${clockText(seconds)} / ${clockText(length)}`;
    this.bar.setAttribute("aria-valuenow", seconds.toFixed(1));
    const playing = this.clock.state === "playing";
    document.getElementById("pause-icon").setAttribute("d", playing ? pauseIcon : playIcon);
    document.getElementById("pause").setAttribute("aria-label", playing ? "Pause" : "Play");
  }

  togglePause() {
    if (this.clock.state === "playing") this.clock.pause();
    else if (this.clock.state === "paused") this.clock.resume();
    else if (this.clock.state === "ended") this.clock.seek(0);
    this.pausedByHiding = false;
    this.changed();
  }

  seekTo(seconds) {
    this.clock.seek(seconds);
    this.changed();
  }

  // Space, the arrows, Page Up/Down, Home, ".", F and C are the page's, and
  // Escape in full screen, which leaves it; a key the browser has a use for
  // (F5, F11, Ctrl+R, ...) goes to the browser; the rest (Escape when not in
  // full screen ends the show) to the program. Browsers that leave full
  // screen on Escape themselves do not pass the key on.
  keyDown(e) {
    if (!this.active) return;
    const browsers = e.ctrlKey || e.altKey || e.metaKey || /^F\d+$/.test(e.key);
    const action = browsers ? null : this.actionFor(e.key);
    if (browsers || action) e.stopImmediatePropagation();
    if (!action) return;
    e.preventDefault();
    if (!e.repeat || e.key !== " ") action();
    this.showBar();
  }

  keyUp(e) {
    if (this.active && (e.ctrlKey || e.altKey || e.metaKey || /^F\d+$/.test(e.key) || this.actionFor(e.key)))
      e.stopImmediatePropagation();
  }

  actionFor(key) {
    const at = () => this.clock.read();
    switch (key) {
      case " ": return () => this.togglePause();
      case "ArrowLeft": return () => this.seekTo(at() - seekStep);
      case "ArrowRight": return () => this.seekTo(at() + seekStep);
      case "PageUp": return () => this.seekTo(at() - longSeekStep);
      case "PageDown": return () => this.seekTo(at() + longSeekStep);
      case "Home": return () => this.restart();
      case ".": return () => this.nextFrame();
      case "f": case "F": return () => toggleFullScreen(this.notice);
      case "c": case "C": return () => this.toggleCalm();
      case "Escape": return isFullScreen() ? () => toggleFullScreen(this.notice) : null;
      default: return null;
    }
  }

  restart() {
    this.clock.seek(0);
    if (this.clock.state === "paused") this.clock.resume();
    this.changed();
  }

  // Pauses, and shows the frame after the one on screen.
  nextFrame() {
    this.clock.pause();
    const frame = Math.floor(this.clock.read() * this.fps + 1e-9);
    // Half a frame in, so that no rounding puts it back on the frame before.
    this.seekTo((frame + 1.5) / this.fps);
  }

  visibilityChanged() {
    if (!this.active) return;
    if (document.hidden && this.clock.state === "playing") {
      this.clock.pause();
      this.pausedByHiding = true;
    } else if (!document.hidden && this.pausedByHiding) {
      this.pausedByHiding = false;
      this.clock.resume();
    }
    this.changed();
  }

  // On the picture: a tap shows the controls or, when they show, hides
  // them; a double tap switches full screen (and leaves the controls as
  // they were). Taps are read where the finger is let go, where browsers
  // allow full screen.
  pointerDown(e) {
    this.lastPointer = e.pointerType;
    if (e.pointerType !== "touch" || !this.onPicture(e.target)) return;
    this.touch = { id: e.pointerId, x: e.clientX, y: e.clientY, time: e.timeStamp };
  }

  pointerUp(e) {
    const touch = this.touch;
    if (!touch || e.pointerId !== touch.id) return;
    this.touch = null;
    if (!this.active || e.timeStamp - touch.time > tapTime ||
        Math.hypot(e.clientX - touch.x, e.clientY - touch.y) > tapDistance) return;
    const last = this.lastTap;
    const double = last && e.timeStamp - last.time <= doubleTapTime &&
      Math.hypot(e.clientX - last.x, e.clientY - last.y) <= doubleTapDistance;
    this.lastTap = double ? null : { x: e.clientX, y: e.clientY, time: e.timeStamp };
    this.toggleBar();
    if (double) toggleFullScreen(this.notice);
  }

  // A double click of the mouse; a browser may make one of a double tap,
  // which the taps have handled.
  doubleClick(e) {
    if (this.active && this.lastPointer !== "touch" && this.onPicture(e.target)) toggleFullScreen(this.notice);
  }

  // The picture, or the black around it.
  onPicture(target) {
    return target === this.canvas || target === document.body || target === document.documentElement;
  }

  toggleBar() {
    if (this.panel.classList.contains("away")) this.showBar();
    else this.hideBar(true);
  }

  showBar() {
    if (!this.active) return;
    this.panel.classList.remove("away");
    this.canvas.classList.remove("quiet");
    this.hideBarSoon();
  }

  // The bar stays while the pointer is on it or the show is paused, unless
  // the viewer hides it (`asked`).
  hideBar(asked = false) {
    if (this.dragging) return this.hideBarSoon();
    if (!asked && (this.panel.matches(":hover") || this.clock.state === "paused")) return this.hideBarSoon();
    clearTimeout(this.hideTimer);
    this.panel.classList.add("away");
    this.canvas.classList.add("quiet");
  }

  hideBarSoon() {
    clearTimeout(this.hideTimer);
    this.hideTimer = setTimeout(() => this.hideBar(), this.shownFor);
  }

  // Show time under the pointer; near a chapter's mark, the start of the
  // nearest chapter.
  barTime(e) {
    const box = this.bar.getBoundingClientRect();
    const x = Math.min(box.width, Math.max(0, e.clientX - box.left));
    const length = this.clock.length;
    const time = (x / box.width) * length;
    const reach = Math.min(snapPixels * (length / box.width), snapSeconds);
    let nearest = null;
    for (const c of this.chapters) {
      const off = Math.abs(c.time - time);
      if (off <= reach && (nearest === null || off < Math.abs(nearest - time))) nearest = c.time;
    }
    return nearest ?? time;
  }

  barDown(e) {
    if (!this.active) return;
    this.dragging = true;
    this.bar.setPointerCapture(e.pointerId);
    this.update(this.barTime(e));
  }

  barMove(e) {
    if (this.dragging) this.update(this.barTime(e));
  }

  // The seek happens where the pointer is let go: one seek, however long
  // the drag.
  barUp(e) {
    if (!this.dragging) return;
    this.dragging = false;
    this.seekTo(this.barTime(e));
    this.hideBarSoon();
  }
}
