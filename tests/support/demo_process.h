// The real program on a private X server, as a user runs it: started with
// options in a working directory, driven with synthetic keys, its standard
// output kept. Every wait polls a condition up to a deadline.
#pragma once
#include "support/xserver.h"

#include <sys/types.h>

#include <string>
#include <vector>

class DemoProcess {
public:
    // Starts `program` (the demo by default) with `options`, in `dir`, with
    // extra environment entries "NAME=value"; standard error is dropped.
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
    bool running();
    // Exit status once the program has ended, -1 if it still runs after
    // `seconds`, 1000 if it ended through a signal.
    int waitExit(double seconds);
    // Sends a signal.
    void signal(int number);
    std::string output() const;
    std::string display() const { return server_.display(); }
    // One line for assertion messages: display, state and output.
    std::string diagnose();

private:
    XServer server_;
    pid_t pid_ = -1;
    int raw_ = 0;
    int exitStatus_ = -1;
    std::string outPath_;
};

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
