// The real program, started as a user would start it, on an X server of its
// own (or a given one), with its standard output and standard error kept.
#pragma once
#include "support/xserver.h"

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

// True if a sanitizer wrote a report into this standard error.
bool sanitizerReport(const std::string& errors);

class Demo {
public:
    struct Run {
        std::string dir = VORNE_SOURCE_DIR;                  // working directory
        std::string program = VORNE_BINARY;
        std::vector<std::string> wrapper;  // a command that runs the program (strace, setpriv)
        std::vector<std::string> args = {"-win", "-nosound"};  // after the program name
        std::vector<std::string> env;                        // extra "NAME=value" entries
        std::string display;  // ":N" of a running server; empty: a server of its own
    };

    Demo();
    explicit Demo(const std::string& dir);
    explicit Demo(Run run);
    ~Demo();
    Demo(const Demo&) = delete;
    Demo& operator=(const Demo&) = delete;

    const std::string& display() const { return display_; }
    // Waits for the window to be mapped and gives it the keyboard focus.
    bool focusWindow();
    // The X window id of the program's window once it is mapped, else 0.
    unsigned long window();
    // Resizes the window through the window system and waits until the
    // server reports the new size.
    bool resize(int width, int height);
    // Sends keys with xdotool ("Escape", "alt+F4").
    bool key(const char* keys);
    // Waits until the window shows anything but black (a frame of the show
    // has been swapped); false after `seconds`.
    bool waitForPicture(double seconds);
    bool running();
    // Exit status once the program has ended (128 + the signal number if a
    // signal ended it), or
    // -1 if it is still running after `seconds`.
    int waitExit(double seconds);
    // SIGTERM, then the exit status as waitExit gives it.
    int terminate(double seconds = 30);
    std::string output() const;
    std::string errors() const;
    std::string diagnose();

private:
    void start(const Run& run);
    // Reaps the program if it has ended; its exit status, or -1.
    int poll();

    std::unique_ptr<XServer> server_;
    std::string display_;
    pid_t pid_ = -1;
    int raw_ = 0;
    int exitStatus_ = -1;
    unsigned long window_ = 0;
    std::string outPath_, errPath_;
};
