// Small scenes drawn with the fixed-function calls the show makes, once by
// desktop OpenGL and once by the browser's layer on WebGL 2, to compare the
// two pictures. Each draws a whole 64 x 64 frame from the state a new
// window starts with (initWindowState) and leaves that state behind.
#pragma once

constexpr int sceneSize = 64;  // pixels, square

struct GlScene {
    const char* name;
    void (*draw)();
};

constexpr int glSceneCount = 4;
extern const GlScene glScenes[glSceneCount];
