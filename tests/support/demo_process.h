// The real program on a private X server, as a user runs it: started with
// options in a working directory, driven with synthetic keys and window
// sizes, its standard output and standard error kept. Every wait polls a
// condition up to a deadline.
#pragma once
#include "support/xserver.h"

#include <sys/types.h>

#include <string>
#include <vector>

class DemoProcess {
public:
    // Starts `program` (the demo by default) with `options`, in `dir`, with
    // extra environment entries "NAME=value". A program that runs the demo
    // (strace, setpriv) takes the demo's path among its options.
    explicit DemoProcess(const std::vector<std::string>& options = {"-win", "-nosound"},
                         const std::string& dir = VORNE_SOURCE_DIR,
                         const std::vector<std::string>& env = {},
                         const std::string& program = VORNE_BINARY);
    ~DemoProcess();
    DemoProcess(const DemoProcess&) = delete;
    DemoProcess& operator=(const DemoProcess&) = delete;

    // Waits for the window and gives it the keyboard focus.
    bool focusWindow();
    // Sends keys as xdotool names them ("Escape", "alt+F4").
    void key(const char* keys);
    // The X window id of the program's window once it is mapped, else 0.
    unsigned long window();
    // Waits until the part of the window on the screen shows anything but
    // black: a frame of the show has been swapped.
    bool waitForPicture(double seconds);
    // Resizes the window through the window system and waits until the
    // server reports the new size.
    bool resize(int width, int height);
    bool running();
    // Exit status once the program has ended, -1 if it still runs after
    // `seconds`, 1000 if it ended through a signal.
    int waitExit(double seconds);
    // Sends a signal.
    void signal(int number);
    std::string output() const;
    std::string errors() const;
    std::string display() const { return server_.display(); }
    // One line for assertion messages: display, state, output and errors.
    std::string diagnose();

private:
    XServer server_;
    pid_t pid_ = -1;
    int raw_ = 0;
    int exitStatus_ = -1;
    unsigned long window_ = 0;
    std::string outPath_, errPath_;
};

// True if a sanitizer wrote a report into this standard error.
bool sanitizerReport(const std::string& errors);

// Polls `condition` every 20 ms until it holds or `seconds` have passed;
// returns whether it held.
template <typename Condition>
bool waitFor(double seconds, Condition condition);

#include <chrono>
#include <thread>

template <typename Condition>
bool waitFor(double seconds, Condition condition)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}
