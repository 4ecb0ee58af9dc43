// The one place that includes OpenGL. On the desktop: GLEW first, as it
// must precede gl.h, and GLU. In the browser: the same names on WebGL 2,
// from the web platform's fixed-function layer.
#pragma once
#ifdef __EMSCRIPTEN__
#include <show_gl.h>
#else
#include <GL/glew.h>
#include <GL/glu.h>
#endif
