#include "core/startup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Parsed {
    bool fullScreen;
    bool nosound;
    float width, height;
};

Parsed parse(std::vector<std::string> args)
{
    defaultWidth = 800.0f;
    defaultHeight = 600.0f;
    NOSOUND = false;
    args.insert(args.begin(), "vorne");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    bool fullScreen = true;
    readOptions(static_cast<int>(argv.size()), argv.data(), fullScreen);
    return {fullScreen, NOSOUND, defaultWidth, defaultHeight};
}

struct OptionCase {
    std::vector<std::string> args;
    bool fullScreen;
    bool nosound;
    float width, height;
};

void PrintTo(const OptionCase& c, std::ostream* os)
{
    for (const std::string& a : c.args) *os << '"' << a << "\" ";
}

class OptionsTable : public ::testing::TestWithParam<OptionCase> {};

TEST_P(OptionsTable, SetsExactlyWhatTheArgumentsSay)
{
    const OptionCase& c = GetParam();
    Parsed p = parse(c.args);
    EXPECT_EQ(p.fullScreen, c.fullScreen);
    EXPECT_EQ(p.nosound, c.nosound);
    EXPECT_EQ(p.width, c.width);
    EXPECT_EQ(p.height, c.height);
}

INSTANTIATE_TEST_SUITE_P(
    Options, OptionsTable,
    ::testing::Values(
        OptionCase{{}, true, false, 800, 600},
        OptionCase{{"-win"}, false, false, 800, 600},
        OptionCase{{"-nosound"}, true, true, 800, 600},
        OptionCase{{"-lores"}, true, false, 640, 480},
        OptionCase{{"-medres"}, true, false, 800, 600},
        OptionCase{{"-hires"}, true, false, 1024, 768},
        OptionCase{{"-wide"}, true, false, 1280, 800},
        // The last size option wins; the others combine freely.
        OptionCase{{"-win", "-lores", "-hires"}, false, false, 1024, 768},
        OptionCase{{"-wide", "-nosound", "-lores", "-win"}, false, true, 640, 480},
        // Near misses match nothing and are ignored silently.
        OptionCase{{"-Win", "--win", "-win ", "-nosounds", "-NOSOUND", "-hire", "wide", ""},
                   true, false, 800, 600}));

TEST(Options, DebugIsOnBeforeAndAfterItsOption)
{
    EXPECT_TRUE(DEBUG);
    parse({"-debug"});
    EXPECT_TRUE(DEBUG);
}

}  // namespace
