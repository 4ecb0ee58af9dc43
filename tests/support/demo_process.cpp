#include "support/demo_process.h"

#include "support/files.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

// A window partly off the screen (or a grab that races a resize) makes the
// server refuse a grab; that only means "nothing seen yet".
int ignoreXError(Display*, XErrorEvent*)
{
    return 0;
}

bool anythingButBlack(XImage* image)
{
    for (int y = 0; y < image->height; y++)
        for (int x = 0; x < image->width; x++)
            if (XGetPixel(image, x, y) & 0xffffff) return true;
    return false;
}

// Looks at 8 x 8 tiles of up to 16 x 16 pixels spread over the part of the
// window that is on the screen.
bool windowShowsAnything(Display* x, Window id)
{
    XWindowAttributes window, root;
    if (!XGetWindowAttributes(x, id, &window) || window.map_state != IsViewable) return false;
    XGetWindowAttributes(x, window.root, &root);
    int left = 0, top = 0;
    Window child;
    XTranslateCoordinates(x, id, window.root, 0, 0, &left, &top, &child);
    int x0 = std::max(0, -left), y0 = std::max(0, -top);
    int x1 = std::min(window.width, root.width - left);
    int y1 = std::min(window.height, root.height - top);
    if (x1 <= x0 || y1 <= y0) return false;
    int w = std::min(16, x1 - x0), h = std::min(16, y1 - y0);
    for (int j = 0; j < 8; j++) {
        for (int i = 0; i < 8; i++) {
            int tx = x0 + (x1 - x0 - w) * i / 7, ty = y0 + (y1 - y0 - h) * j / 7;
            XImage* image = XGetImage(x, id, tx, ty, w, h, AllPlanes, ZPixmap);
            if (!image) continue;
            bool seen = anythingButBlack(image);
            XDestroyImage(image);
            if (seen) return true;
        }
    }
    return false;
}

}  // namespace

bool sanitizerReport(const std::string& errors)
{
    return errors.find("Sanitizer") != std::string::npos ||
           errors.find("runtime error:") != std::string::npos;
}

DemoProcess::DemoProcess(const std::vector<std::string>& options, const std::string& dir,
                         const std::vector<std::string>& env, const std::string& program)
{
    if (server_.display().empty()) return;
    std::string pattern = ::testing::TempDir() + "vorne-out-XXXXXX";
    int fd = mkstemp(pattern.data());
    if (fd < 0) return;
    outPath_ = pattern;
    pattern = ::testing::TempDir() + "vorne-err-XXXXXX";
    int errFd = mkstemp(pattern.data());
    if (errFd < 0) return;
    errPath_ = pattern;
    std::fflush(stdout);
    pid_ = fork();
    if (pid_ == 0) {
        setenv("DISPLAY", server_.display().c_str(), 1);
        for (const std::string& entry : env) putenv(const_cast<char*>(entry.c_str()));
        dup2(fd, STDOUT_FILENO);
        dup2(errFd, STDERR_FILENO);
        if (chdir(dir.c_str()) != 0) _exit(127);
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& o : options) argv.push_back(const_cast<char*>(o.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    close(fd);
    close(errFd);
}

DemoProcess::~DemoProcess()
{
    if (pid_ > 0 && running()) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (!outPath_.empty()) std::remove(outPath_.c_str());
    if (!errPath_.empty()) std::remove(errPath_.c_str());
}

bool DemoProcess::focusWindow()
{
    if (pid_ <= 0) return false;
    // Focus can only go to a mapped window; the search may see it earlier.
    std::string find = "DISPLAY=" + server_.display() +
                       " timeout 60 xdotool search --sync --onlyvisible --name '^win$' "
                       "windowfocus --sync >/dev/null 2>&1";
    for (int attempt = 0; attempt < 5; attempt++) {
        if (std::system(find.c_str()) == 0) return true;
        if (!running()) return false;
    }
    return false;
}

void DemoProcess::key(const char* keys)
{
    std::string command = "DISPLAY=" + server_.display() + " xdotool key " + keys + " 2>/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
}

unsigned long DemoProcess::window()
{
    if (window_ || pid_ <= 0) return window_;
    std::string find = "DISPLAY=" + server_.display() +
                       " timeout 60 xdotool search --sync --onlyvisible --name '^win$' 2>/dev/null";
    for (int attempt = 0; attempt < 5 && !window_ && running(); attempt++) {
        if (FILE* p = popen(find.c_str(), "r")) {
            unsigned long id = 0;
            if (std::fscanf(p, "%lu", &id) == 1) window_ = id;
            pclose(p);
        }
    }
    return window_;
}

bool DemoProcess::waitForPicture(double seconds)
{
    Window id = window();
    if (!id) return false;
    Display* x = XOpenDisplay(server_.display().c_str());
    if (!x) return false;
    XErrorHandler previous = XSetErrorHandler(ignoreXError);
    bool seen = waitFor(seconds, [&] { return !running() || windowShowsAnything(x, id); });
    XSync(x, False);
    XSetErrorHandler(previous);
    XCloseDisplay(x);
    return seen && running();
}

bool DemoProcess::resize(int width, int height)
{
    Window id = window();
    if (!id) return false;
    std::string command = "DISPLAY=" + server_.display() + " xdotool windowsize " +
                          std::to_string(id) + " " + std::to_string(width) + " " +
                          std::to_string(height) + " 2>/dev/null";
    if (std::system(command.c_str()) != 0) return false;
    Display* x = XOpenDisplay(server_.display().c_str());
    if (!x) return false;
    bool done = waitFor(10, [&] {
        XWindowAttributes attributes;
        return XGetWindowAttributes(x, id, &attributes) && attributes.width == width &&
               attributes.height == height;
    });
    XCloseDisplay(x);
    return done;
}

bool DemoProcess::running()
{
    if (pid_ <= 0 || exitStatus_ >= 0) return false;
    if (waitpid(pid_, &raw_, WNOHANG) != pid_) return true;
    exitStatus_ = WIFEXITED(raw_) ? WEXITSTATUS(raw_) : 1000;
    return false;
}

int DemoProcess::waitExit(double seconds)
{
    waitFor(seconds, [this] { return !running(); });
    return exitStatus_;
}

void DemoProcess::signal(int number)
{
    if (pid_ > 0 && running()) kill(pid_, number);
}

std::string DemoProcess::output() const
{
    return readFile(outPath_);
}

std::string DemoProcess::errors() const
{
    return readFile(errPath_);
}

std::string DemoProcess::diagnose()
{
    return "display '" + server_.display() + "', program " +
           (running() ? "running" : "ended with " + std::to_string(exitStatus_)) +
           ", output: " + output() + ", errors: " + errors();
}
