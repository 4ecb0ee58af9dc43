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
    const char* name;
    std::vector<std::string> args;
    bool fullScreen;
    bool nosound;
    float width, height;
};

void PrintTo(const OptionCase& c, std::ostream* os)
{
    for (const std::string& a : c.args) *os << '"' << a << "\" ";
}

std::string caseName(const ::testing::TestParamInfo<OptionCase>& info)
{
    return info.param.name;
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
        OptionCase{"None", {}, true, false, 800, 600},
        OptionCase{"Win", {"-win"}, false, false, 800, 600},
        OptionCase{"NoSound", {"-nosound"}, true, true, 800, 600},
        OptionCase{"Lores", {"-lores"}, true, false, 640, 480},
        OptionCase{"Medres", {"-medres"}, true, false, 800, 600},
        OptionCase{"Hires", {"-hires"}, true, false, 1024, 768},
        OptionCase{"Wide", {"-wide"}, true, false, 1280, 800},
        // The last size option wins; the others combine freely.
        OptionCase{"LastSizeWins", {"-win", "-lores", "-hires"}, false, false, 1024, 768},
        OptionCase{"AllCombine", {"-wide", "-nosound", "-lores", "-win"}, false, true, 640, 480},
        // Near misses match nothing and are ignored silently.
        OptionCase{"NearMissesIgnored", {"-Win", "--win", "-win ", "-nosounds", "-NOSOUND", "-hire", "wide", ""},
                   true, false, 800, 600}),
    caseName);

TEST(Options, DebugIsOnBeforeAndAfterItsOption)
{
    EXPECT_TRUE(DEBUG);
    parse({"-debug"});
    EXPECT_TRUE(DEBUG);
}

}  // namespace
