// The real program's window resized by the window system while the show
// plays: down to one pixel, far beyond the screen, and back.
#include "support/demo_process.h"

#include <gtest/gtest.h>

#include <regex>

namespace {

TEST(WindowEvents, ResizedToOnePixelToVeryLargeAndBackTheShowPlaysOn)
{
    DemoProcess demo;
    ASSERT_TRUE(demo.waitForPicture(120)) << demo.diagnose();
    ASSERT_TRUE(demo.resize(1, 1)) << demo.diagnose();
    ASSERT_TRUE(demo.resize(4096, 4096)) << demo.diagnose();
    // Frames of the full size reach the screen after the one-pixel ones.
    EXPECT_TRUE(demo.waitForPicture(60)) << demo.diagnose();
    ASSERT_TRUE(demo.resize(1, 1)) << demo.diagnose();
    ASSERT_TRUE(demo.resize(800, 600)) << demo.diagnose();
    EXPECT_TRUE(demo.waitForPicture(60)) << demo.diagnose();
    ASSERT_TRUE(demo.focusWindow()) << demo.diagnose();
    demo.key("Escape");
    ASSERT_EQ(demo.waitExit(60), 0) << demo.diagnose();
    EXPECT_TRUE(std::regex_search(demo.output(), std::regex("VORNE by DRUMVEX\\.\n\n$")))
        << demo.output();
    EXPECT_FALSE(sanitizerReport(demo.errors())) << demo.errors();
}

}  // namespace
