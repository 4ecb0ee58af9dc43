// VORNE: start-up. Opens the window, loads the show, starts the music and
// hands over to the toolkit's loop, which plays the timeline frame by frame.
#include "core/startup.h"
#include "core/timeline.h"
#include "desktop/window.h"

#include <GL/freeglut.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    beginStartUp();
    // The demo writes nothing on the machine it plays on: Mesa's shader
    // cache in the user's home stays off unless the user asks for it.
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);

    openLiveWindow("test.exe", argc, argv);
    glutSetCursor(GLUT_CURSOR_NONE);
    loadExtensionsAndSayWhich();

    glutDisplayFunc(demo_loop);
    glutSetKeyRepeat(GLUT_KEY_REPEAT_OFF);
    glutKeyboardFunc(kbdfunc);
    glutSpecialFunc(specialfunc);
    glutKeyboardUpFunc(kbdupfunc);
    glutSpecialUpFunc(specialupfunc);
    glutReshapeFunc(reshape);
    glutIdleFunc(idlefunc);

    initWindowState();
    demo_init();
    glutMainLoop();

    demo_shutdown();
    return 0;
}
