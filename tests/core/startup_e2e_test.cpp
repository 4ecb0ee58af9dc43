// The real program under the test's X server, driven with synthetic keys.
#include "support/child.h"
#include "support/demo_process.h"
#include "support/files.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <regex>
#include <string>

namespace {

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
    DemoProcess demo;
    ASSERT_TRUE(demo.focusWindow()) << demo.diagnose();
    demo.key("Escape");
    // Keys are handled once loading is over, which a busy machine may take
    // a while to get through.
    ASSERT_EQ(demo.waitExit(120), 0) << demo.diagnose();
    expectCleanExit(demo.output());
}

TEST(Startup, AltF4EndsTheShowButNotF4AloneOrWithShift)
{
    DemoProcess demo;
    ASSERT_TRUE(demo.focusWindow()) << demo.diagnose();
    // The show is running, so the keys below are handled as they arrive.
    ASSERT_TRUE(demo.waitForPicture(120)) << demo.diagnose();
    demo.key("F4");
    demo.key("alt+shift+F4");
    demo.key("ctrl+alt+F4");
    EXPECT_EQ(demo.waitExit(3), -1) << "quit on F4 with other modifiers";
    demo.key("alt+F4");
    ASSERT_EQ(demo.waitExit(120), 0) << demo.diagnose();
    expectCleanExit(demo.output());
}

TEST(Startup, MissingDataEndsWithTheLoadersMessageAlone)
{
    TempDir empty("vorne-empty");
    ASSERT_FALSE(empty.path().empty());
    DemoProcess demo({"-win", "-nosound"}, empty.path());
    int status = demo.waitExit(60);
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
