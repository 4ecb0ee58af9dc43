// vorne-capture's flash report on the whole show, against the per-frame
// figures of an independent analyser run on a 720p30 export of the show
// (kept beside the repository, in ../shared/reference/).
#include "core/show.h"
#include "support/child.h"
#include "support/files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

const int kFps = 30;
const int kShowSeconds = int(showLength);
const char* const kSize = "320x180";  // the reference's 1280x720 scaled down: the same counts, quicker

// One second of the show: the most transitions in a trailing second that
// ends in it, and its result (0 pass, 1 warning, 2 failure).
struct Second {
    int transitions = -1;
    int result = -1;
};

// The reference file's rows (time_s, avg_luminance, flash_area_pct,
// transitions_1s, result) folded into seconds.
std::vector<Second> referenceSeconds(const std::string& text)
{
    std::vector<Second> seconds(kShowSeconds);
    std::istringstream lines(text);
    std::string line;
    long frame = 0;
    while (std::getline(lines, line)) {
        if (line.empty() || line[0] == '#' || line.compare(0, 6, "time_s") == 0) continue;
        double time = 0, luminance = 0, area = 0;
        int transitions = 0, result = 0;
        if (std::sscanf(line.c_str(), "%lf,%lf,%lf,%d,%d", &time, &luminance, &area, &transitions, &result) != 5)
            ADD_FAILURE() << "unreadable reference row: " << line;
        EXPECT_NEAR(time, static_cast<double>(frame) / kFps, 0.001) << "the rows are frames at 30 fps";
        Second& s = seconds.at(frame / kFps);
        s.transitions = std::max(s.transitions, transitions);
        s.result = std::max(s.result, result);
        frame++;
    }
    EXPECT_EQ(frame, kShowSeconds * kFps) << "the reference covers the whole show";
    return seconds;
}

int resultOf(const std::string& name) { return name == "pass" ? 0 : name == "warning" ? 1 : 2; }

// The report's table: "second transitions result" rows.
std::vector<Second> reportSeconds(const std::string& report)
{
    std::vector<Second> seconds(kShowSeconds);
    const std::regex row(R"(^ *(\d+) +(\d+) (pass|warning|failure)$)");
    std::istringstream lines(report);
    std::string line;
    std::smatch m;
    while (std::getline(lines, line)) {
        if (!std::regex_match(line, m, row)) continue;
        size_t second = std::stoul(m[1]);
        if (second >= seconds.size()) {
            ADD_FAILURE() << "a second after the show: " << line;
            continue;
        }
        seconds[second] = {std::stoi(m[2]), resultOf(m[3])};
    }
    return seconds;
}

TEST(FlashReport, EverySecondOfTheShowAgreesWithTheReferenceAnalyser)
{
    const std::string referencePath = std::string(VORNE_SOURCE_DIR) + "/../shared/reference/flash-reference-720p30.csv";
    const std::string referenceText = readFile(referencePath);
    ASSERT_FALSE(referenceText.empty()) << "cannot read " << referencePath;
    const std::vector<Second> expected = referenceSeconds(referenceText);

    ChildResult run = runProgram(VORNE_SOURCE_DIR,
                                 {VORNE_CAPTURE_BINARY, "--flash-report", "--size", kSize, "--fps", "30"});
    ASSERT_EQ(run.status, 0) << run.output;
    const std::vector<Second> measured = reportSeconds(run.output);

    std::string differences;
    for (int s = 0; s < kShowSeconds; s++) {
        EXPECT_GE(measured[s].transitions, 0) << "second " << s << " is missing from the report";
        EXPECT_LE(std::abs(measured[s].transitions - expected[s].transitions), 1)
            << "second " << s << ": " << measured[s].transitions << " transitions, the reference "
            << expected[s].transitions;
        EXPECT_EQ(measured[s].result, expected[s].result) << "second " << s;
        if (measured[s].transitions != expected[s].transitions)
            differences += " " + std::to_string(s) + " (" + std::to_string(measured[s].transitions) + " against " +
                           std::to_string(expected[s].transitions) + ")";
    }
    std::printf("seconds that differ by one:%s\n", differences.empty() ? " none" : differences.c_str());
    EXPECT_NE(run.output.find("\nverdict: pass with warning\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("below the flash area, so no red flash is possible"), std::string::npos) << run.output;

    // The release's info file states this result: the verdict, and the
    // worst second's end and count.
    std::smatch worst;
    ASSERT_TRUE(std::regex_search(run.output, worst,
                                  std::regex("worst second: ([0-9]+) transitions in the second up to ([0-9.]+) s")))
        << run.output;
    std::string info = readFile(std::string(VORNE_SOURCE_DIR) + "/release/vorne.nfo");
    info = std::regex_replace(info, std::regex("\\s+"), " ");
    char upTo[32];
    std::snprintf(upTo, sizeof upTo, "up to %.1f s", std::atof(worst[2].str().c_str()));
    for (const std::string& text : {std::string("PHOTOSENSITIVITY WARNING"), std::string("passes with a warning"),
                                    std::string(upTo), "holds " + worst[1].str() + " luminance transitions"})
        EXPECT_NE(info.find(text), std::string::npos) << "the info file does not say \"" << text << "\"";
}

}  // namespace
