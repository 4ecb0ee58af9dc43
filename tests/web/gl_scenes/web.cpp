// The small GL scenes in the browser, on the fixed-function layer: each
// picture goes to the page (window.glScenes) as the desktop program writes
// it, RGBA with rows bottom-up.
#include "base/gl.h"
#include "core/startup.h"
#include "gl_scenes/scenes.h"
#include "platform/window.h"

#include <emscripten.h>

#include <vector>

EM_JS(void, reportScene, (const char* name, const unsigned char* rgba, int bytes), {
    window.glScenes = window.glScenes || {};
    window.glScenes[UTF8ToString(name)] = Array.from(HEAPU8.subarray(rgba, rgba + bytes));
});

EM_JS(void, reportDone, (), { window.glScenesDone = true; });

int main()
{
    openPageWindow(sceneSize, sceneSize, false);
    loadExtensions();
    reshape(sceneSize, sceneSize);
    initWindowState();
    std::vector<unsigned char> rgba(sceneSize * sceneSize * 4);
    for (const GlScene& scene : glScenes) {
        scene.draw();
        glReadPixels(0, 0, sceneSize, sceneSize, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        reportScene(scene.name, rgba.data(), static_cast<int>(rgba.size()));
    }
    reportDone();
    return 0;
}
