// vorne-gl-scenes DIR: draws the small GL scenes with desktop OpenGL in a
// 64 x 64 window and writes each picture as DIR/<name>.rgba (RGBA, rows
// bottom-up), the references the browser's layer is compared with.
#include "base/gl.h"
#include "desktop/window.h"
#include "gl_scenes/scenes.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: vorne-gl-scenes DIR\n");
        return 2;
    }
    openOfflineWindow("vorne-gl-scenes", sceneSize, sceneSize);
    std::vector<unsigned char> rgba(sceneSize * sceneSize * 4);
    for (const GlScene& scene : glScenes) {
        scene.draw();
        glFinish();
        glReadPixels(0, 0, sceneSize, sceneSize, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        std::string path = std::string(argv[1]) + "/" + scene.name + ".rgba";
        FILE* out = std::fopen(path.c_str(), "wb");
        if (!out || std::fwrite(rgba.data(), 1, rgba.size(), out) != rgba.size()) {
            std::fprintf(stderr, "vorne-gl-scenes: cannot write '%s'\n", path.c_str());
            return 1;
        }
        std::fclose(out);
    }
    return 0;
}
