#include "support/demo.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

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
    for (int y = 0; y < image->height; y += 2)
        for (int x = 0; x < image->width; x += 2)
            if (XGetPixel(image, x, y) & 0xffffff) return true;
    return false;
}

}  // namespace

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
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    bool seen = false;
    while (!seen && running() && std::chrono::steady_clock::now() < end) {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(x, id, &attributes) && attributes.map_state == IsViewable) {
            XImage* image = XGetImage(x, id, 0, 0, attributes.width, attributes.height,
                                      AllPlanes, ZPixmap);
            if (image) {
                seen = anythingButBlack(image);
                XDestroyImage(image);
            }
        }
        if (!seen) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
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
