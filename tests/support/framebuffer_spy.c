/* Preloaded into a program under test: notes which framebuffer objects it
 * makes and binds, and optionally runs its wall clock faster.
 *
 * VORNE_SPY_LOG=FILE     appends "made N" for every framebuffer object
 *                        made, "bound N" the first time one is bound (as a
 *                        render target's creation does), "used N" the
 *                        second time (as drawing into it does), and "shown"
 *                        at the first buffer swap after any such line.
 * VORNE_SPY_SPEED=F      gettimeofday runs F times as fast as the real clock
 *                        from its first call on.
 *
 * The GL entry points are reached the way GLEW reaches them, through
 * glXGetProcAddressARB, so that is where the spy steps in. It allocates
 * nothing and writes with write(2), so it is safe in any program. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

typedef unsigned int GLuint;
typedef unsigned int GLenum;
typedef int GLsizei;
typedef void (*Function)(void);
typedef void (*BindFramebuffer)(GLenum, GLuint);
typedef void (*GenFramebuffers)(GLsizei, GLuint*);

static BindFramebuffer realBind;
static GenFramebuffers realGen;
static struct {
    GLuint name;
    int binds;
} seen[64];
static int seenCount;
static int unshownNews;

static void note(const char* word, GLuint name)
{
    const char* path = getenv("VORNE_SPY_LOG");
    if (!path) return;
    char line[64];
    int length = name ? snprintf(line, sizeof line, "%s %u\n", word, name) : snprintf(line, sizeof line, "%s\n", word);
    int fd = open(path, O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (fd < 0) return;
    if (write(fd, line, (size_t)length) < 0) {}
    close(fd);
}

static void spyBind(GLenum target, GLuint framebuffer)
{
    int i = 0;
    while (i < seenCount && seen[i].name != framebuffer) i++;
    if (framebuffer && i == seenCount && seenCount < 64) seen[seenCount++].name = framebuffer;
    if (framebuffer && i < seenCount && ++seen[i].binds <= 2) {
        note(seen[i].binds == 1 ? "bound" : "used", framebuffer);
        unshownNews = 1;
    }
    realBind(target, framebuffer);
}

static void spyGen(GLsizei count, GLuint* names)
{
    realGen(count, names);
    for (GLsizei i = 0; i < count; i++) note("made", names[i]);
    unshownNews = 1;
}

static Function lookUp(const char* which, const unsigned char* name)
{
    Function (*real)(const unsigned char*) = (Function(*)(const unsigned char*))dlsym(RTLD_NEXT, which);
    Function f = real ? real(name) : NULL;
    if (!f) return f;
    const char* n = (const char*)name;
    if (!strcmp(n, "glBindFramebufferEXT") || !strcmp(n, "glBindFramebuffer")) {
        realBind = (BindFramebuffer)f;
        return (Function)spyBind;
    }
    if (!strcmp(n, "glGenFramebuffersEXT") || !strcmp(n, "glGenFramebuffers")) {
        realGen = (GenFramebuffers)f;
        return (Function)spyGen;
    }
    return f;
}

Function glXGetProcAddressARB(const unsigned char* name) { return lookUp("glXGetProcAddressARB", name); }
Function glXGetProcAddress(const unsigned char* name) { return lookUp("glXGetProcAddress", name); }

void glXSwapBuffers(void* display, unsigned long drawable)
{
    static void (*real)(void*, unsigned long);
    if (!real) real = (void (*)(void*, unsigned long))dlsym(RTLD_NEXT, "glXSwapBuffers");
    if (unshownNews) {
        unshownNews = 0;
        note("shown", 0);
    }
    real(display, drawable);
}

int gettimeofday(struct timeval* tv, void* tz)
{
    (void)tz;
    static double start = -1, speed = 0;
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    double t = now.tv_sec + now.tv_nsec * 1e-9;
    if (start < 0) {
        start = t;
        const char* f = getenv("VORNE_SPY_SPEED");
        speed = f ? atof(f) : 1;
    }
    t = start + (t - start) * speed;
    tv->tv_sec = (time_t)t;
    tv->tv_usec = (suseconds_t)((t - (double)tv->tv_sec) * 1e6);
    return 0;
}
