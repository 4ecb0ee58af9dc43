// The toolkit calls the browser's platform makes, from Emscripten's GLUT.
// Declared here rather than taken from Emscripten's own header, which
// brings its GL headers along: the show sees GL through the fixed-function
// layer's names (gl/webgl/show_gl.h), which those would contradict.
#pragma once

#define GLUT_RGBA 0x0000
#define GLUT_DOUBLE 0x0002
#define GLUT_DEPTH 0x0010
#define GLUT_MULTISAMPLE 0x0080

extern "C" {
void glutInit(int* argc, char** argv);
void glutInitDisplayMode(unsigned int mode);
void glutInitWindowSize(int width, int height);
int glutCreateWindow(const char* title);
void glutDisplayFunc(void (*callback)());
void glutReshapeFunc(void (*callback)(int, int));
void glutKeyboardFunc(void (*callback)(unsigned char, int, int));
void glutKeyboardUpFunc(void (*callback)(unsigned char, int, int));
void glutSpecialFunc(void (*callback)(int, int, int));
void glutSpecialUpFunc(void (*callback)(int, int, int));
int glutGetModifiers();
void glutPostRedisplay();
void glutSwapBuffers();
void glutMainLoop();
}
