#include "core/startup.h"

#include "support/child.h"

#include <GL/freeglut.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(ExitMessage, NormalEndPrintsTheTitleAndAnEmptyLine)
{
    ChildResult run = runInChild([] {});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, "VORNE by DRUMVEX.\n\n");
}

TEST(ExitMessage, FailReplacesTheTitleAndEndsWithStatus255)
{
    ChildResult run = runInChild([] { FAIL("Error loading %s: %d.\n", "thing", 42); });
    EXPECT_EQ(run.status, 255);
    EXPECT_EQ(run.output, "Error loading thing: 42.\n\n");
}

TEST(ExitMessage, LongMessagesAreCutTo1023Characters)
{
    ChildResult run = runInChild([] { FAIL("%s", std::string(5000, 'x').c_str()); });
    EXPECT_EQ(run.status, 255);
    EXPECT_EQ(run.output, std::string(1023, 'x') + "\n");
}

TEST(Keys, OrdinaryAndSpecialKeysShareOneTable)
{
    std::memset(kbdBuffer, 0, sizeof kbdBuffer);
    specialfunc(GLUT_KEY_LEFT, 0, 0);
    EXPECT_EQ(kbdBuffer[100], 1);
    specialupfunc(GLUT_KEY_LEFT, 0, 0);
    EXPECT_EQ(kbdBuffer[100], 0);
    kbdfunc('d', 0, 0);  // 'd' is 100 too
    EXPECT_EQ(kbdBuffer[100], 1);
    kbdupfunc('d', 0, 0);
    EXPECT_EQ(kbdBuffer[100], 0);

    kbdfunc(255, 0, 0);
    EXPECT_EQ(kbdBuffer[255], 1);
    // Special codes outside the table are ignored by both callbacks.
    unsigned char before[256];
    std::memcpy(before, kbdBuffer, sizeof before);
    specialfunc(256, 0, 0);
    specialfunc(-1, 0, 0);
    specialupfunc(1000, 0, 0);
    EXPECT_EQ(std::memcmp(before, kbdBuffer, sizeof before), 0);
}

TEST(Keys, EscapeEndsTheProgramWithStatus0)
{
    ChildResult run = runInChild([] {
        kbdfunc(27, 0, 0);
        FAIL("not reached\n");
    });
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, "VORNE by DRUMVEX.\n\n");
}

}  // namespace
