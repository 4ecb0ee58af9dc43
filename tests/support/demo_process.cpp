#include "support/demo_process.h"

#include "support/files.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

DemoProcess::DemoProcess(const std::vector<std::string>& options, const std::string& dir,
                         const std::vector<std::string>& env, const std::string& program)
{
    if (server_.display().empty()) return;
    std::string pattern = ::testing::TempDir() + "vorne-out-XXXXXX";
    int fd = mkstemp(pattern.data());
    if (fd < 0) return;
    outPath_ = pattern;
    std::fflush(stdout);
    pid_ = fork();
    if (pid_ == 0) {
        setenv("DISPLAY", server_.display().c_str(), 1);
        for (const std::string& entry : env) putenv(const_cast<char*>(entry.c_str()));
        dup2(fd, STDOUT_FILENO);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, STDERR_FILENO);
        if (chdir(dir.c_str()) != 0) _exit(127);
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& o : options) argv.push_back(const_cast<char*>(o.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    close(fd);
}

DemoProcess::~DemoProcess()
{
    if (pid_ > 0 && running()) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (!outPath_.empty()) std::remove(outPath_.c_str());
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

std::string DemoProcess::diagnose()
{
    return "display '" + server_.display() + "', program " +
           (running() ? "running" : "ended with " + std::to_string(exitStatus_)) +
           ", output: " + output();
}
