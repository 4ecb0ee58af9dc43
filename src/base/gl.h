// The one place the show includes OpenGL. The build puts one floor of GL
// bindings on the include path: the desktop's (gl/desktop: GLEW and GLU) or
// the browser's (gl/webgl: the same names on WebGL 2).
#pragma once
#include <show_gl.h>
