// vorne-capture's flash report on the whole show: against the per-frame
// figures of an independent analyser run on a 720p30 export of the show
// (kept beside the repository, in ../shared/reference/), where data/ holds
// the files those figures were measured on, and against what the release's
// info file says of it.
#include "core/show.h"
#include "support/child.h"
#include "support/files.h"
#include "support/sha256.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <set>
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

std::string referenceText()
{
    const std::string path = std::string(VORNE_SOURCE_DIR) + "/../shared/reference/flash-reference-720p30.csv";
    const std::string text = readFile(path);
    EXPECT_FALSE(text.empty()) << "cannot read " << path;
    return text;
}

// The files of data/ that differ from those the reference's figures hold
// for, which its header names ("# data: NAME SHA256" lines): changed,
// missing, or not named at all. Empty when the reference names none.
std::vector<std::string> dataDifferingFrom(const std::string& reference, bool& named)
{
    const std::string data = std::string(VORNE_SOURCE_DIR) + "/data/";
    std::set<std::string> present;
    if (DIR* dir = opendir(data.c_str())) {
        while (const dirent* e = readdir(dir))
            if (e->d_name[0] != '.') present.insert(e->d_name);
        closedir(dir);
    }
    std::vector<std::string> differ;
    std::istringstream lines(reference);
    const std::regex entry(R"(^# data: (\S+) ([0-9a-f]{64})$)");
    std::smatch m;
    named = false;
    for (std::string line; std::getline(lines, line);) {
        if (!std::regex_match(line, m, entry)) continue;
        named = true;
        const std::string name = m[1];
        if (!present.erase(name))
            differ.push_back(name + " (missing)");
        else if (sha256Hex(readFile(data + name)) != m[2].str())
            differ.push_back(name);
    }
    for (const std::string& name : present) differ.push_back(name + " (not named)");
    return differ;
}

ChildResult flashReport()
{
    return runProgram(VORNE_SOURCE_DIR, {VORNE_CAPTURE_BINARY, "--flash-report", "--size", kSize, "--fps", "30"});
}

TEST(FlashReport, EverySecondOfTheShowAgreesWithTheReferenceAnalyser)
{
    const std::string reference = referenceText();
    ASSERT_FALSE(reference.empty());
    bool named = false;
    const std::vector<std::string> differ = dataDifferingFrom(reference, named);
    ASSERT_TRUE(named) << "the reference names none of the data files its figures hold for";
    if (!differ.empty()) {
        std::string list;
        for (const std::string& name : differ) list += (list.empty() ? "" : ", ") + name;
        GTEST_SKIP() << "the reference analyser's figures were measured on other data; data/ differs from it in "
                     << list << ". They need measuring again on this data.";
    }
    const std::vector<Second> expected = referenceSeconds(reference);

    ChildResult run = flashReport();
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
}

// The release's info file states the report's result on this data: the
// verdict, and the worst second's end and count.
TEST(FlashReport, TheInfoFileStatesTheVerdictAndTheWorstSecond)
{
    ChildResult run = flashReport();
    ASSERT_EQ(run.status, 0) << run.output;
    std::smatch verdict, worst;
    ASSERT_TRUE(std::regex_search(run.output, verdict, std::regex("\nverdict: (pass|pass with warning|fail)\n")))
        << run.output;
    ASSERT_TRUE(std::regex_search(run.output, worst,
                                  std::regex("worst second: ([0-9]+) transitions in the second up to ([0-9.]+) s")))
        << run.output;
    const std::string said = verdict[1] == "pass" ? "passes" : verdict[1] == "fail" ? "fails" : "passes with a warning";
    std::string info = readFile(std::string(VORNE_SOURCE_DIR) + "/release/vorne.nfo");
    info = std::regex_replace(info, std::regex("\\s+"), " ");
    char upTo[32];
    std::snprintf(upTo, sizeof upTo, "up to %.1f s", std::atof(worst[2].str().c_str()));
    for (const std::string& text : {std::string("PHOTOSENSITIVITY WARNING"), "it " + said + ":", std::string(upTo),
                                    "holds " + worst[1].str() + " luminance transitions"})
        EXPECT_NE(info.find(text), std::string::npos) << "the info file does not say \"" << text << "\"";
}

}  // namespace
