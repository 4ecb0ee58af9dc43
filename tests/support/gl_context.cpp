#include "support/gl_context.h"

#include "assets/render_state.h"
#include "core/startup.h"

#include <GL/freeglut.h>

#include <unistd.h>

#include <cstdlib>

namespace testgl {

void ensureContext()
{
    static bool created = false;
    if (!created) {
        if (!std::getenv("DISPLAY")) {
            ADD_FAILURE() << "drawing tests need an X display (run them under xvfb-run)";
            std::exit(1);
        }
        char name[] = "vorne_tests";
        char* argv[] = {name, nullptr};
        int argc = 1;
        glutInit(&argc, argv);
        glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE | GLUT_DEPTH);
        glutInitWindowSize(windowWidth, windowHeight);
        glutCreateWindow("vorne test");
        glutSetOption(GLUT_ACTION_ON_WINDOW_CLOSE, GLUT_ACTION_CONTINUE_EXECUTION);
        glutDisplayFunc([] {});
        frameSwap = glutSwapBuffers;
        GLenum result = glewInit();
        if (result != GLEW_OK) {
            ADD_FAILURE() << "glewInit: " << glewGetErrorString(result);
            std::exit(1);
        }
        // Wait until the window is mapped: before that its framebuffer may
        // not keep what is drawn.
        static bool visible = false;
        glutWindowStatusFunc([](int state) { visible = state != GLUT_HIDDEN; });
        for (int i = 0; i < 500 && !visible; i++) {
            glutMainLoopEvent();
            usleep(10000);
        }
        glutWindowStatusFunc(nullptr);
        created = true;
    }
    screenWidth = windowWidth;
    screenHeight = windowHeight;
    glViewport(0, 0, windowWidth, windowHeight);
    glReadBuffer(GL_BACK);
    glDrawBuffer(GL_BACK);
}

std::array<uint8_t, 4> pixel(int x, int y)
{
    std::array<uint8_t, 4> rgba{};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return rgba;
}

std::vector<uint8_t> readBack()
{
    return readBack(windowWidth, windowHeight);
}

std::vector<uint8_t> readBack(int width, int height)
{
    std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return rgba;
}

void resizeWindow(int width, int height)
{
    ensureContext();
    glutReshapeWindow(width, height);
    for (int i = 0; i < 1000; i++) {  // up to 10 s
        glutMainLoopEvent();
        if (glutGet(GLUT_WINDOW_WIDTH) == width && glutGet(GLUT_WINDOW_HEIGHT) == height) break;
        usleep(10000);
    }
    EXPECT_EQ(glutGet(GLUT_WINDOW_WIDTH), width);
    EXPECT_EQ(glutGet(GLUT_WINDOW_HEIGHT), height);
    reshape(width, height);
}

int litPixels(int threshold)
{
    std::vector<uint8_t> rgba = readBack();
    int lit = 0;
    for (size_t n = 0; n < rgba.size(); n += 4) lit += rgba[n] + rgba[n + 1] + rgba[n + 2] > threshold;
    return lit;
}

bool isEnabled(GLenum cap)
{
    return glIsEnabled(cap) == GL_TRUE;
}

GLint getInt(GLenum name)
{
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

}  // namespace testgl

void GLTest::SetUp()
{
    testgl::ensureContext();
    initWindowState();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    SR::clear(0, 0, 0, 1);
}
