// The option values the tools share, read strictly: every bad value ends
// the program with status 2, a message that names the program and says what
// was expected, and the program's usage; each tool reads its values through
// them.
#include "options/option_values.h"

#include "support/child.h"
#include "support/files.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

const OptionValues values("vorne-test", "usage: vorne-test [--n N]\n");

TEST(OptionValues, AcceptsEveryValueWithinItsBounds)
{
    EXPECT_EQ(values.integer("1", 1, 1000, "n"), 1);
    EXPECT_EQ(values.integer("1000", 1, 1000, "n"), 1000);
    EXPECT_EQ(values.integer("+7", 1, 1000, "n"), 7);
    EXPECT_EQ(values.seconds("0", 170), 0.0);
    EXPECT_EQ(values.seconds("170", 170), 170.0);
    EXPECT_EQ(values.seconds("7.25", 170), 7.25);
    EXPECT_EQ(values.seconds("1e2", 170), 100.0);
    EXPECT_EQ(values.secondsList("7,44.5,0", 999), (std::vector<double>{7.0, 44.5, 0.0}));
    EXPECT_EQ(values.secondsList("3", 999), std::vector<double>{3.0});
    int w = 0, h = 0;
    values.size("16x8192", w, h);
    EXPECT_EQ(w, smallestSide);
    EXPECT_EQ(h, largestSide);
    EXPECT_EQ(values.choice("fast", {"fast", "slow"}, "speed"), 0u);
    EXPECT_EQ(values.choice("slow", {"fast", "slow"}, "speed"), 1u);
}

struct Bad {
    const char* kind;      // which reader
    const char* text;
    const char* message;   // what follows "vorne-test: ", as a regular expression
};

void read(const Bad& bad)
{
    const std::string kind = bad.kind;
    int w, h;
    if (kind == "integer") values.integer(bad.text, 1, 1000, "frame rate");
    else if (kind == "seconds") values.seconds(bad.text, 170);
    else if (kind == "list") values.secondsList(bad.text, 999);
    else if (kind == "choice") values.choice(bad.text, {"fast", "medium", "slow"}, "speed");
    else values.size(bad.text, w, h);
}

TEST(OptionValues, RejectsAnyOtherTextSayingWhatWasExpected)
{
    // Each case runs in a fresh process, free of whatever earlier tests of
    // this one left (an X connection that closes badly at exit).
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    const Bad cases[] = {
        {"integer", "", "bad frame rate '' \\(expected 1 to 1000\\)"},
        {"integer", "0", "bad frame rate '0' \\(expected 1 to 1000\\)"},
        {"integer", "1001", "bad frame rate '1001'"},
        {"integer", "30x", "bad frame rate '30x'"},
        {"integer", "3.5", "bad frame rate '3.5'"},
        {"integer", "99999999999999999999", "bad frame rate '9+'"},
        {"seconds", "", "bad time '' \\(expected seconds from 0 to 170\\)"},
        {"seconds", "-1", "bad time '-1'"},
        {"seconds", "-0.001", "bad time '-0.001'"},
        {"seconds", "170.001", "bad time '170.001' \\(expected seconds from 0 to 170\\)"},
        {"seconds", "abc", "bad time 'abc'"},
        {"seconds", "5s", "bad time '5s'"},
        {"seconds", "nan", "bad time 'nan'"},
        {"seconds", "inf", "bad time 'inf'"},
        {"list", "1,,2", "bad time '' \\(expected seconds from 0 to 999\\)"},
        {"list", "1,", "bad time ''"},
        {"list", ",1", "bad time ''"},
        {"list", "1,1000", "bad time '1000'"},
        {"size", "640", "bad size '640' \\(expected WxH"},
        {"size", "0x400", "bad width '0' \\(expected 16 to 8192\\)"},
        {"size", "640x8193", "bad height '8193' \\(expected 16 to 8192\\)"},
        {"size", "15x400", "bad width '15'"},
        {"size", "640x", "bad height ''"},
        {"size", "640x400x2", "bad height '400x2'"},
        {"choice", "", "unknown speed '' \\(expected fast, medium or slow\\)"},
        {"choice", "Fast", "unknown speed 'Fast' \\(expected fast, medium or slow\\)"},
        {"choice", "fast ", "unknown speed 'fast '"},
        {"choice", "slo", "unknown speed 'slo'"},
    };
    for (const Bad& bad : cases)
        EXPECT_EXIT(read(bad), ::testing::ExitedWithCode(2),
                    std::string("^vorne-test: ") + bad.message + ".*\nusage: vorne-test")
            << bad.kind << " '" << bad.text << "'";
}

struct BadRun {
    const char* program;
    std::vector<std::string> args;
};

// Each tool, run as its user runs it, stops at a bad argument before it
// opens a window: status 2, its name, and its own usage.
TEST(ToolArguments, EveryToolRejectsBadArgumentsWithStatus2AndItsUsage)
{
    const std::vector<BadRun> runs = {
        {VORNE_CAPTURE_BINARY, {}},
        {VORNE_CAPTURE_BINARY, {"--out", "/tmp"}},
        {VORNE_CAPTURE_BINARY, {"--at", "1"}},
        {VORNE_CAPTURE_BINARY, {"--at", "abc", "--out", "/tmp"}},
        {VORNE_CAPTURE_BINARY, {"--at", "-1", "--out", "/tmp"}},
        {VORNE_CAPTURE_BINARY, {"--at", "1,,2", "--out", "/tmp"}},
        {VORNE_CAPTURE_BINARY, {"--size", "640", "--at", "1", "--out", "/tmp"}},
        {VORNE_CAPTURE_BINARY, {"--size", "0x400", "--at", "1", "--out", "/tmp"}},
        {VORNE_CAPTURE_BINARY, {"--fps", "0", "--at", "1", "--out", "/tmp"}},
        {VORNE_CAPTURE_BINARY, {"--fps", "30x", "--at", "1", "--out", "/tmp"}},
        {VORNE_CAPTURE_BINARY, {"--frobnicate", "1", "--at", "1", "--out", "/tmp"}},
        {VORNE_CAPTURE_BINARY, {"--at"}},
        {VORNE_CAPTURE_BINARY, {"--from", "1", "--at", "1", "--out", "/tmp"}},
        {VORNE_CAPTURE_BINARY, {"--profile", "--at", "1"}},
        {VORNE_CAPTURE_BINARY, {"--profile", "--from", "5", "--to", "5"}},
        {VORNE_CAPTURE_BINARY, {"--flash-report", "--profile"}},
        {VORNE_CAPTURE_BINARY, {"--flash-report", "--video", "out.mp4"}},
        {VORNE_CAPTURE_BINARY, {"--flash-report", "--at", "1", "--out", "/tmp"}},
        {VORNE_CAPTURE_BINARY, {"--flash-report", "--from", "5", "--to", "5"}},
        {VORNE_CAPTURE_BINARY, {"--print-timeline", "--at", "1", "--out", "/tmp"}},
        {VORNE_CAPTURE_BINARY, {"--exact-blur", "--print-timeline"}},
        {VORNE_CAPTURE_BINARY, {"--calm", "--print-timeline"}},
        {VORNE_CAPTURE_BINARY, {"--calm=1", "--at", "1", "--out", "/tmp"}},
        {VORNE_CAPTURE_BINARY, {"--preset", "720p30", "--profile"}},
        {VORNE_CAPTURE_BINARY, {"--video", "out.mp4", "--preset", "480p"}},
        {VORNE_CAPTURE_BINARY, {"--raw-frames", "raw", "--at", "1", "--out", "/tmp"}},
        {VORNE_CAPTURE_BINARY, {"--video", "out.mp4", "--x264-preset", "turbo"}},
        {VORNE_CAPTURE_BINARY, {"--video", "out.mp4", "--crf", "52"}},
        {VORNE_CAPTURE_BINARY, {"--crf", "20", "--profile"}},
        {VORNE_CAPTURE_BINARY, {"--part", "--at", "1", "--out", "stills"}},
        {VORNE_CAPTURE_BINARY, {"--join", "a.mp4", "--profile"}},
        {VORNE_CAPTURE_BINARY, {"--video", "out.mp4", "--join", "a.mp4", "--crf", "20"}},
        {VORNE_CAPTURE_BINARY, {"--video", "out.mp4", "--join", "a.mp4", "--part"}},
        {VORNE_CAPTURE_BINARY, {"--video", "out.mp4", "--join", "a.mp4", "--exact-blur"}},
        {VORNE_CAPTURE_BINARY, {"--video", "out.mp4", "--join", "a.mp4", "--calm"}},
        {VORNE_CAPTURE_BINARY, {"--print-parts", "0"}},
        {VORNE_CAPTURE_BINARY, {"--print-parts", "3", "--fps", "10", "--from", "41", "--to", "41.2"}},
        {VORNE_CAPTURE_BINARY, {"--print-parts", "3", "--video", "out.mp4"}},
        {VORNE_CAPTURE_BINARY, {"--print-parts", "3", "--at", "1", "--out", "stills"}},
        {VORNE_CAPTURE_BINARY, {"--print-parts", "3", "--crf", "52"}},
        {VORNE_PREVIEW_BINARY, {"--at", "171"}},
        {VORNE_PREVIEW_BINARY, {"--at", "7,8"}},
        {VORNE_PREVIEW_BINARY, {"--fps", "60fps"}},
        {VORNE_PREVIEW_BINARY, {"--size", "640x9000"}},
        {VORNE_PREVIEW_BINARY, {"--paused", "--at"}},
        {VORNE_PREVIEW_BINARY, {"--frobnicate"}},
        {VORNE_PREVIEW_BINARY, {"--calm=0"}},
        {VORNE_SOAK_BINARY, {"--until", "5x"}},
        {VORNE_SOAK_BINARY, {"--until", "-1"}},
        {VORNE_SOAK_BINARY, {"--fps", "30.5"}},
        {VORNE_SOAK_BINARY, {"--passes", "2x"}},
        {VORNE_SOAK_BINARY, {"--passes", "0"}},
        {VORNE_SOAK_BINARY, {"--at", "60,,230"}},
        {VORNE_SOAK_BINARY, {"--at", "sixty"}},
        {VORNE_SOAK_BINARY, {"--size", "160x100junk"}},
        {VORNE_SOAK_BINARY, {"--size", "8193x100"}},
        {VORNE_SOAK_BINARY, {"--passes"}},
        {VORNE_SOAK_BINARY, {"--frobnicate", "1"}},
    };
    for (const BadRun& run : runs) {
        std::vector<std::string> argv = {run.program};
        argv.insert(argv.end(), run.args.begin(), run.args.end());
        ChildResult result = runProgram(VORNE_SOURCE_DIR, argv, {}, true);
        const std::string program = std::string(run.program).substr(std::string(run.program).rfind('/') + 1);
        std::string shown = program;
        for (const std::string& a : run.args) shown += " " + a;
        EXPECT_EQ(result.status, 2) << shown << "\n" << result.output;
        EXPECT_EQ(result.output.rfind(program + ": ", 0), 0u) << shown << "\n" << result.output;
        EXPECT_NE(result.output.find("usage: " + program + " "), std::string::npos) << shown << "\n" << result.output;
    }
}

// The message names what is wrong where the command line ends: an option
// that does not exist is unknown, a known one has its value left off.
TEST(ToolArguments, TheLastArgumentIsNamedAsUnknownOrAsMissingItsValue)
{
    struct Case {
        const char* program;
        std::vector<std::string> args;
        std::string message;
    };
    const std::vector<Case> cases = {
        {VORNE_CAPTURE_BINARY, {"--bogus"}, "unknown option '--bogus'"},
        {VORNE_CAPTURE_BINARY, {"--at", "1", "--out", "/tmp", "--bogus"}, "unknown option '--bogus'"},
        {VORNE_CAPTURE_BINARY, {"--at", "1", "--out"}, "missing value after '--out'"},
        {VORNE_CAPTURE_BINARY, {"--video", "out.mp4", "--join"}, "missing value after '--join'"},
        {VORNE_PREVIEW_BINARY, {"--bogus"}, "unknown option '--bogus'"},
        {VORNE_PREVIEW_BINARY, {"--fps"}, "--fps needs a value"},
        {VORNE_SOAK_BINARY, {"--bogus"}, "unknown option '--bogus'"},
        {VORNE_SOAK_BINARY, {"--fps", "30", "--bogus"}, "unknown option '--bogus'"},
        {VORNE_SOAK_BINARY, {"--until"}, "missing value after '--until'"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> argv = {c.program};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        const ChildResult result = runProgram(VORNE_SOURCE_DIR, argv, {}, true);
        const std::string program = std::string(c.program).substr(std::string(c.program).rfind('/') + 1);
        EXPECT_EQ(result.status, 2) << program << "\n" << result.output;
        EXPECT_EQ(result.output.rfind(program + ": " + c.message + "\n", 0), 0u) << result.output;
    }
}

// The scripts a user runs: every script in scripts/.
std::vector<std::string> scripts()
{
    std::vector<std::string> names;
    if (DIR* dir = opendir(VORNE_SOURCE_DIR "/scripts")) {
        while (dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name.size() > 3 && name.compare(name.size() - 3, 3, ".sh") == 0) names.push_back(name);
        }
        closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Every program and script a user runs answers --help and -h with its usage
// on standard output, nothing on standard error and status 0, and does
// nothing else (no window, no build, no install); the README shows that
// usage word for word.
TEST(ToolArguments, EveryProgramAndScriptAnswersHelpWithItsUsage)
{
    struct Runnable {
        std::string path;
        std::string usage;  // what its usage must hold
    };
    std::vector<Runnable> runnables;
    for (const char* program : {VORNE_CAPTURE_BINARY, VORNE_PREVIEW_BINARY, VORNE_SOAK_BINARY,
                                VORNE_SOUNDTRACK_BINARY, VORNE_ASSETGEN_BINARY}) {
        const std::string path = program;
        runnables.push_back({path, "usage: " + path.substr(path.rfind('/') + 1) + " "});
    }
    const std::vector<std::string> names = scripts();
    ASSERT_GE(names.size(), 9u);
    for (const std::string& name : names)
        runnables.push_back({std::string(VORNE_SOURCE_DIR) + "/scripts/" + name, "scripts/" + name});
    const std::string readme = readFile(VORNE_SOURCE_DIR "/README.md");

    for (const Runnable& runnable : runnables) {
        std::string help;
        for (const char* ask : {"--help", "-h"}) {
            SCOPED_TRACE(runnable.path + " " + ask);
            const ChildResult run = runProgramApart(VORNE_SOURCE_DIR, {runnable.path, ask});
            EXPECT_EQ(run.status, 0) << run.output << run.errors;
            EXPECT_EQ(run.errors, "");
            EXPECT_NE(run.output.find(runnable.usage), std::string::npos) << run.output;
            if (!help.empty()) {
                EXPECT_EQ(run.output, help);
            }
            help = run.output;
        }
        EXPECT_NE(readme.find("```text\n" + help + "```\n"), std::string::npos)
            << "the README does not show the usage of " << runnable.path << ":\n" << help;
    }
}

}  // namespace
