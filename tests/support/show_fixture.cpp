#include "support/show_fixture.h"

#include "core/startup.h"
#include "core/timeline.h"

#include <GL/freeglut.h>

#include <cmath>

namespace {

long long fakeMicros = 0;  // virtual time past an arbitrary origin
int swapCount = 0;

void fakeClock(long& seconds, long& microseconds)
{
    const long long base = 1700000000LL * 1000000 + 123456;  // not on a whole second
    long long t = base + fakeMicros;
    seconds = static_cast<long>(t / 1000000);
    microseconds = static_cast<long>(t % 1000000);
}

void countSwap() { swapCount++; }

}  // namespace

void ShowTest::SetUp()
{
    GLTest::SetUp();
    NOSOUND = true;
    fakeMicros = 0;
    setTimeSource(fakeClock);
    frameSwap = countSwap;
    swapCount = 0;
    demo_init();
    while (glGetError() != GL_NO_ERROR) {}
}

void ShowTest::TearDown()
{
    reshape(testgl::windowWidth, testgl::windowHeight);
    setTimeSource(nullptr);
    frameSwap = glutSwapBuffers;
}

void ShowTest::playFrameAt(double seconds)
{
    fakeMicros = std::llround(seconds * 1e6);
    demo_loop();
}

void ShowTest::passOverFrameAt(double seconds)
{
    fakeMicros = std::llround(seconds * 1e6);
    demo_skip();
}

int ShowTest::swaps() const
{
    return swapCount;
}
