// What the show's sources see as OpenGL, GLU and GLEW on the desktop: the
// system's own, GLEW first, as it must precede gl.h.
#pragma once
#include <GL/glew.h>
#include <GL/glu.h>
