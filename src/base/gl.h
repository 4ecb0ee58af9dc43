// The one place that includes OpenGL: GLEW first, as it must precede gl.h.
#pragma once
#include <GL/glew.h>
#include <GL/glu.h>
