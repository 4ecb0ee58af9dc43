// The real program under the test's X server, driven with synthetic keys.
#include "support/child.h"
#include "support/xserver.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>

namespace {

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// One run of `vorne -win -nosound` on a private X server, standard output
// kept in a file.
class Demo {
public:
    explicit Demo(const std::string& dir = VORNE_SOURCE_DIR)
    {
        if (server_.display().empty()) return;
        setenv("DISPLAY", server_.display().c_str(), 1);
        char name[] = "/tmp/vorne-e2e-XXXXXX";
        int fd = mkstemp(name);
        outPath_ = name;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(fd, STDOUT_FILENO);
            if (chdir(dir.c_str()) != 0) _exit(127);
            execl(VORNE_BINARY, VORNE_BINARY, "-win", "-nosound", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fd);
    }
    ~Demo()
    {
        if (pid_ > 0 && running()) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        std::remove(outPath_.c_str());
    }

    // Waits for the window and gives it the keyboard focus.
    bool focusWindow()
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
    void key(const char* keys)
    {
        std::string command = std::string("xdotool key ") + keys + " 2>/dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }
    bool running()
    {
        return exitStatus_ < 0 && waitpid(pid_, &raw_, WNOHANG) == 0;
    }
    // Exit status once the program has ended, or -1 if it is still running
    // after `seconds`.
    int waitExit(double seconds)
    {
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (exitStatus_ < 0 && std::chrono::steady_clock::now() < end) {
            if (waitpid(pid_, &raw_, WNOHANG) == pid_)
                exitStatus_ = WIFEXITED(raw_) ? WEXITSTATUS(raw_) : 1000;
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return exitStatus_;
    }
    std::string output() const { return readFile(outPath_); }
    std::string diagnose()
    {
        return "display '" + server_.display() + "', program " +
               (running() ? "running" : "ended with " + std::to_string(waitExit(0))) +
               ", output: " + output();
    }

private:
    XServer server_;
    pid_t pid_ = -1;
    int raw_ = 0;
    int exitStatus_ = -1;
    std::string outPath_;
};

void expectCleanExit(const std::string& out)
{
    const std::string glew =
        std::string("Using GLEW ") + reinterpret_cast<const char*>(glewGetString(GLEW_VERSION)) + "\n";
    EXPECT_EQ(out.substr(0, glew.size()), glew);
    const std::string title = "VORNE by DRUMVEX.\n\n";
    ASSERT_GE(out.size(), title.size());
    EXPECT_EQ(out.substr(out.size() - title.size()), title);
}

TEST(Startup, EscapeEndsTheShowWithTheTitleLine)
{
    Demo demo;
    ASSERT_TRUE(demo.focusWindow()) << demo.diagnose();
    demo.key("Escape");
    ASSERT_EQ(demo.waitExit(20), 0);
    expectCleanExit(demo.output());
}

TEST(Startup, AltF4EndsTheShowButNotF4AloneOrWithShift)
{
    Demo demo;
    ASSERT_TRUE(demo.focusWindow()) << demo.diagnose();
    demo.key("F4");
    demo.key("alt+shift+F4");
    demo.key("ctrl+alt+F4");
    EXPECT_EQ(demo.waitExit(1.5), -1) << "quit on F4 with other modifiers";
    demo.key("alt+F4");
    ASSERT_EQ(demo.waitExit(20), 0);
    expectCleanExit(demo.output());
}

TEST(Startup, MissingDataEndsWithTheLoadersMessageAlone)
{
    char dir[] = "/tmp/vorne-empty-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    Demo demo(dir);
    int status = demo.waitExit(60);
    rmdir(dir);
    EXPECT_EQ(status, 255);
    EXPECT_TRUE(std::regex_match(
        demo.output(),
        std::regex("Using GLEW [0-9.]+\nFile loading failed: 'data/[a-z0-9]+\\.(tga|3ds)'\\.\n\n")))
        << demo.output();
}

TEST(Startup, NoDisplayEndsWithTheToolkitsMessage)
{
    ChildResult run = runProgram(VORNE_SOURCE_DIR, {VORNE_BINARY, "-win", "-nosound"},
                                 {"DISPLAY=:4321"});
    EXPECT_EQ(run.status, 255);
    EXPECT_EQ(run.output, "GLUT Error: failed to open display ':4321'\n\n");
}

}  // namespace
