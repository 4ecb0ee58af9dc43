// A private X server (Xvfb) for one test: programs started with its display
// share it with no other test's windows, and it is stopped with the object.
#pragma once
#include <string>
#include <sys/types.h>

class XServer {
public:
    XServer();
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    // ":N", or empty if no server could be started.
    const std::string& display() const { return display_; }

private:
    void start();
    void stop();

    pid_t pid_ = -1;
    std::string display_;
};
