#include "support/xserver.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

XServer::XServer()
{
    // Display numbers from the process id, so that tests running at the same
    // time rarely meet; a taken number makes the server exit, and the next
    // one is tried.
    for (int attempt = 0; attempt < 10 && display_.empty(); attempt++)
        start(":" + std::to_string(200 + (getpid() * 7 + attempt * 31) % 700));
}

XServer::~XServer()
{
    stop();
}

void XServer::start(const std::string& display)
{
    pid_ = fork();
    if (pid_ == 0) {
        int null = open("/dev/null", O_WRONLY);
        dup2(null, STDERR_FILENO);
        // -noreset: by default the server resets whenever its last client
        // leaves, and drops the connections that arrive meanwhile.
        execlp("Xvfb", "Xvfb", display.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
               "-noreset", static_cast<char*>(nullptr));
        _exit(127);
    }
    // Ready once a client can talk to it.
    std::string probe = "DISPLAY=" + display + " xdotool getdisplaygeometry >/dev/null 2>&1";
    for (int i = 0; i < 100; i++) {
        if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
            pid_ = -1;
            return;
        }
        if (std::system(probe.c_str()) == 0) {
            display_ = display;
            return;
        }
        usleep(50000);
    }
    stop();
}

void XServer::stop()
{
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    pid_ = -1;
}
