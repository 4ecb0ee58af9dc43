// The page's window: the canvas, through Emscripten's GLUT.
#pragma once

// Opens the canvas as the show's window of width x height pixels (no full
// screen: the page decides how it is shown), anti-aliased if `antialias`
// and the browser's WebGL can, and installs the toolkit's swap as
// frameSwap. The caller loads the GL layer (the extensions), gives the
// show the size (reshape) and sets the window state next.
void openPageWindow(int width, int height, bool antialias);
