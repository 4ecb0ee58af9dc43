#include "capture/supersample.h"

#include "base/gl.h"
#include "capture/options.h"
#include "core/startup.h"

#include <GL/freeglut.h>

#include <cmath>
#include <string>

namespace {

// The window holds the large frame; its copy in a texture is averaged
// into a framebuffer of the output's size, from which the frame is read.
struct Supersampling {
    GLuint copy = 0;                       // RGBA8 texture of the large frame
    GLuint averaged = 0, averagedPixels = 0;  // framebuffer and its RGBA8 renderbuffer, output size
    GLuint program = 0;                    // the averaging pass
    int width = 0, height = 0;             // the output's pixels
    int factor = 1;                        // drawn pixels per output pixel, each direction
};
Supersampling state;

// The averaging is done in linear light: each stored level is decoded with
// the sRGB curve, the N x N values are added as integers (2^20 for full
// light) and the sum is encoded to the nearest level. Integers make the
// result exact and the same on every driver.
constexpr double fullLight = 1 << 20;

double toLinear(double level)
{
    const double c = level / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

const char* vertexShader = R"(#version 130
void main() { gl_Position = gl_Vertex; }
)";

// One window pixel: the sum of its block's linear values per channel, and
// the number of levels whose upper halfway point (halfwayUp) the mean
// reaches, found by halving the 256 levels eight times.
const char* fragmentShader = R"(#version 130
uniform sampler2D picture;
uniform int factor;
uniform int lightOf[256];
uniform int halfwayUp[256];
int encode(int sum, int blockSize)
{
    int level = 0;
    for (int step = 128; step > 0; step /= 2)
        if (sum >= blockSize * halfwayUp[level + step - 1]) level += step;
    return level;
}
void main()
{
    ivec2 origin = ivec2(gl_FragCoord.xy) * factor;
    ivec3 sum = ivec3(0);
    for (int y = 0; y < factor; y++)
        for (int x = 0; x < factor; x++) {
            ivec3 level = ivec3(texelFetch(picture, origin + ivec2(x, y), 0).rgb * 255.0 + 0.5);
            sum += ivec3(lightOf[level.r], lightOf[level.g], lightOf[level.b]);
        }
    int blockSize = factor * factor;
    gl_FragColor = vec4(encode(sum.r, blockSize), encode(sum.g, blockSize), encode(sum.b, blockSize), 255.0) / 255.0;
}
)";

GLuint compile(GLenum kind, const char* source)
{
    GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint compiled = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (!compiled) {
        char log[1024] = "";
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        fatal(std::string("cannot compile the supersampling pass: ") + log);
    }
    return shader;
}

GLuint makeProgram(int factor)
{
    GLuint program = glCreateProgram();
    glAttachShader(program, compile(GL_VERTEX_SHADER, vertexShader));
    glAttachShader(program, compile(GL_FRAGMENT_SHADER, fragmentShader));
    glLinkProgram(program);
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (!linked) fatal("cannot link the supersampling pass");
    GLint linear[256], halfwayUp[256];
    for (int level = 0; level < 256; level++) {
        linear[level] = static_cast<GLint>(std::lround(fullLight * toLinear(level)));
        // Past the last level: a mean never reaches it.
        halfwayUp[level] = level < 255 ? static_cast<GLint>(std::lround(fullLight * toLinear(level + 0.5)))
                                       : static_cast<GLint>(2 * fullLight);
    }
    glUseProgram(program);
    glUniform1i(glGetUniformLocation(program, "picture"), 0);
    glUniform1i(glGetUniformLocation(program, "factor"), factor);
    glUniform1iv(glGetUniformLocation(program, "lightOf"), 256, linear);
    glUniform1iv(glGetUniformLocation(program, "halfwayUp"), 256, halfwayUp);
    glUseProgram(0);
    return program;
}

int driverLargestSide()
{
    GLint viewport[2] = {0, 0}, renderbuffer = 0, texture = 0;
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &renderbuffer);
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &texture);
    GLint largest = viewport[0];
    for (GLint side : {viewport[1], renderbuffer, texture})
        if (side < largest) largest = side;
    return largest;
}

// Makes the window `factor` times larger and waits until the window
// system has resized it, then gives the show its size.
void enlargeWindow(int width, int height)
{
    glutReshapeWindow(width, height);
    for (int i = 0; i < 1000 && (glutGet(GLUT_WINDOW_WIDTH) != width || glutGet(GLUT_WINDOW_HEIGHT) != height); i++)
        glutMainLoopEvent();
    if (glutGet(GLUT_WINDOW_WIDTH) != width || glutGet(GLUT_WINDOW_HEIGHT) != height)
        fatal("the window system did not make the window " + std::to_string(width) + "x" + std::to_string(height) +
              " for --supersample");
    reshape(width, height);
    // Black, as the window is when the show starts.
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void makeTargets(int width, int height, int factor)
{
    while (glGetError() != GL_NO_ERROR) {}
    glGenTextures(1, &state.copy);
    glBindTexture(GL_TEXTURE_2D, state.copy);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width * factor, height * factor, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glBindTexture(GL_TEXTURE_2D, 0);
    glGenFramebuffers(1, &state.averaged);
    glGenRenderbuffers(1, &state.averagedPixels);
    glBindFramebuffer(GL_FRAMEBUFFER, state.averaged);
    glBindRenderbuffer(GL_RENDERBUFFER, state.averagedPixels);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, state.averagedPixels);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (glGetError() == GL_OUT_OF_MEMORY || !complete)
        fatal("not enough memory to draw " + std::to_string(width * factor) + "x" + std::to_string(height * factor) +
              " for --supersample");
}

}  // namespace

std::string supersampleLimit(int width, int height, int factor, int largestSide)
{
    const long largeWidth = static_cast<long>(width) * factor, largeHeight = static_cast<long>(height) * factor;
    if (largeWidth <= largestSide && largeHeight <= largestSide) return "";
    return "--supersample " + std::to_string(factor) + " draws " + std::to_string(width) + "x" +
           std::to_string(height) + " at " + std::to_string(largeWidth) + "x" + std::to_string(largeHeight) +
           ", but the OpenGL driver draws at most " + std::to_string(largestSide) + " pixels a side";
}

void openSupersampling(int width, int height, int factor)
{
    const std::string limit = supersampleLimit(width, height, factor, driverLargestSide());
    if (!limit.empty()) fatal(limit);
    state.width = width, state.height = height, state.factor = factor;
    makeTargets(width, height, factor);
    state.program = makeProgram(factor);
    enlargeWindow(width * factor, height * factor);
}

void readAveraged(unsigned int format, unsigned char* pixels)
{
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, state.copy);
    glReadBuffer(GL_BACK);
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, state.width * state.factor, state.height * state.factor);
    glBindFramebuffer(GL_FRAMEBUFFER, state.averaged);
    glViewport(0, 0, state.width, state.height);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_ALPHA_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glUseProgram(state.program);
    glBegin(GL_QUADS);
    glVertex2f(-1.0f, -1.0f);
    glVertex2f(1.0f, -1.0f);
    glVertex2f(1.0f, 1.0f);
    glVertex2f(-1.0f, 1.0f);
    glEnd();
    glUseProgram(0);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, state.width, state.height, format, GL_UNSIGNED_BYTE, pixels);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glPopAttrib();
}
