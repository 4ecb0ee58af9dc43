#include "support/demo.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

int tempFile(std::string& path, const char* pattern)
{
    std::string name = pattern;
    int fd = mkstemp(name.data());
    path = name;
    return fd;
}

bool anythingButBlack(XImage* image)
{
    for (int y = 0; y < image->height; y++)
        for (int x = 0; x < image->width; x++)
            if (XGetPixel(image, x, y) & 0xffffff) return true;
    return false;
}

// A window partly off the screen (or a grab that races a resize) makes the
// server refuse the grab; that only means "nothing seen yet".
int ignoreXError(Display*, XErrorEvent*)
{
    return 0;
}

// Looks at up to 8 x 8 tiles of 16 x 16 pixels spread over the part of the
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
    int x1 = std::min(window.width, root.width - left), y1 = std::min(window.height, root.height - top);
    if (x1 <= x0 || y1 <= y0) return false;
    const int tile = 16;
    for (int j = 0; j < 8; j++) {
        for (int i = 0; i < 8; i++) {
            int w = std::min(tile, x1 - x0), h = std::min(tile, y1 - y0);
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

Demo::Demo() : Demo(Run{}) {}

Demo::Demo(const std::string& dir) : Demo([&] {
    Run run;
    run.dir = dir;
    return run;
}()) {}

Demo::Demo(Run run)
{
    display_ = run.display;
    if (display_.empty()) {
        server_ = std::make_unique<XServer>();
        display_ = server_->display();
    }
    if (!display_.empty()) start(run);
}

Demo::~Demo()
{
    if (pid_ > 0 && running()) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (!outPath_.empty()) std::remove(outPath_.c_str());
    if (!errPath_.empty()) std::remove(errPath_.c_str());
}

void Demo::start(const Run& run)
{
    // xdotool and our own X connection find the program on its display.
    setenv("DISPLAY", display_.c_str(), 1);
    int out = tempFile(outPath_, "/tmp/vorne-e2e-out-XXXXXX");
    int err = tempFile(errPath_, "/tmp/vorne-e2e-err-XXXXXX");
    std::fflush(stdout);
    pid_ = fork();
    if (pid_ == 0) {
        dup2(out, STDOUT_FILENO);
        dup2(err, STDERR_FILENO);
        if (chdir(run.dir.c_str()) != 0) _exit(127);
        for (const std::string& entry : run.env) putenv(const_cast<char*>(entry.c_str()));
        std::vector<char*> argv;
        for (const std::string& word : run.wrapper) argv.push_back(const_cast<char*>(word.c_str()));
        argv.push_back(const_cast<char*>(run.program.c_str()));
        for (const std::string& arg : run.args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    close(out);
    close(err);
}

unsigned long Demo::window()
{
    if (window_ || pid_ <= 0) return window_;
    std::string find = "timeout 30 xdotool search --sync --onlyvisible --name '^win$' 2>/dev/null";
    for (int attempt = 0; attempt < 5 && !window_; attempt++) {
        if (FILE* p = popen(find.c_str(), "r")) {
            unsigned long id = 0;
            if (std::fscanf(p, "%lu", &id) == 1) window_ = id;
            pclose(p);
        }
        if (!window_) usleep(200000);
    }
    return window_;
}

bool Demo::focusWindow()
{
    if (pid_ <= 0) return false;
    // Focus can only go to a mapped window; the search may see it earlier.
    std::string find =
        "timeout 30 xdotool search --sync --onlyvisible --name '^win$' windowfocus --sync "
        ">/dev/null 2>&1";
    for (int attempt = 0; attempt < 5; attempt++) {
        if (std::system(find.c_str()) == 0) return true;
        usleep(200000);
    }
    return false;
}

bool Demo::resize(int width, int height)
{
    Window id = window();
    if (!id) return false;
    std::string command = "xdotool windowsize " + std::to_string(id) + " " + std::to_string(width) +
                          " " + std::to_string(height) + " 2>/dev/null";
    if (std::system(command.c_str()) != 0) return false;
    Display* x = XOpenDisplay(display_.c_str());
    if (!x) return false;
    bool done = false;
    for (int i = 0; i < 300 && !done; i++) {
        XWindowAttributes attributes;
        done = XGetWindowAttributes(x, id, &attributes) && attributes.width == width &&
               attributes.height == height;
        if (!done) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    XCloseDisplay(x);
    return done;
}

bool Demo::key(const char* keys)
{
    std::string command = std::string("xdotool key ") + keys + " 2>/dev/null";
    return std::system(command.c_str()) == 0;
}

bool Demo::waitForPicture(double seconds)
{
    Window id = window();
    if (!id) return false;
    Display* x = XOpenDisplay(display_.c_str());
    if (!x) return false;
    XErrorHandler previous = XSetErrorHandler(ignoreXError);
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    bool seen = false;
    while (!seen && running() && std::chrono::steady_clock::now() < end) {
        seen = windowShowsAnything(x, id);
        if (!seen) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    XSync(x, False);
    XSetErrorHandler(previous);
    XCloseDisplay(x);
    return seen;
}

int Demo::poll()
{
    if (pid_ > 0 && exitStatus_ < 0 && waitpid(pid_, &raw_, WNOHANG) == pid_)
        exitStatus_ = WIFEXITED(raw_) ? WEXITSTATUS(raw_) : 128 + WTERMSIG(raw_);
    return exitStatus_;
}

bool Demo::running()
{
    return pid_ > 0 && poll() < 0;
}

int Demo::waitExit(double seconds)
{
    if (pid_ <= 0) return -1;
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (poll() < 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return exitStatus_;
}

int Demo::terminate(double seconds)
{
    if (running()) kill(pid_, SIGTERM);
    return waitExit(seconds);
}

std::string Demo::output() const
{
    return readFile(outPath_);
}

std::string Demo::errors() const
{
    return readFile(errPath_);
}

std::string Demo::diagnose()
{
    return "display '" + display_ + "', program " +
           (running() ? "running" : "ended with " + std::to_string(waitExit(0))) +
           ", output: " + output() + ", errors: " + errors();
}
