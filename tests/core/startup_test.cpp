#include "core/startup.h"

#include "support/child.h"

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
    const int left = 100;  // the toolkit's code of the Left arrow
    specialKeyDown(left, 0);
    EXPECT_EQ(kbdBuffer[100], 1);
    specialupfunc(left, 0, 0);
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
    specialKeyDown(256, 0);
    specialKeyDown(-1, 0);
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

// Only Alt+F4 with no other modifier ends the program; F4 alone, or with
// Shift or Ctrl beside Alt, is held in the table like any other key.
TEST(Keys, AltF4AloneEndsTheProgramWithStatus0)
{
    const int shift = 1, ctrl = 2;  // the toolkit's modifier bits beside Alt's
    const struct {
        const char* name;
        int modifiers;
        bool ends;
    } cases[] = {
        {"Alt", modifierAlt, true},
        {"none", 0, false},
        {"Shift+Alt", shift | modifierAlt, false},
        {"Ctrl+Alt", ctrl | modifierAlt, false},
        {"Ctrl", ctrl, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ChildResult run = runInChild([&] {
            std::memset(kbdBuffer, 0, sizeof kbdBuffer);
            specialKeyDown(keyF4, c.modifiers);
            if (kbdBuffer[keyF4] == 1) FAIL("held\n");
            FAIL("neither held nor ended\n");
        });
        EXPECT_EQ(run.status, c.ends ? 0 : 255);
        EXPECT_EQ(run.output, c.ends ? "VORNE by DRUMVEX.\n\n" : "held\n\n");
    }
}

}  // namespace
