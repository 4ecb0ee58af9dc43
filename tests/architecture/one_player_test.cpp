// Time has one owner: the programs that play the show frame by frame (the
// tools and the browser's platform layer) drive the core's player and keep
// no frame clock of their own. Read from their sources.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Finding {
    std::string file;
    std::string what;
};

// What only the player may do: install the show's time source, compute a
// frame's clock reading, call the frame loop's entry points, or define a
// frame-number conversion of its own.
const struct {
    const char* what;
    const char* pattern;
} forbidden[] = {
    {"installs a time source", R"(\bsetTimeSource\s*\()"},
    {"computes a frame's clock reading", R"(\bframeReading\s*\()"},
    {"plays frames itself", R"(\bdemo_(loop|draw|skip)\s*\()"},
    {"defines its own frameAt", R"(\blong\s+frameAt\s*\()"},
    {"defines its own fixed-step reading", R"(\bvoid\s+\w*[Rr]eading\s*\(\s*long\b)"},
};

std::vector<Finding> findings(const std::vector<std::string>& folders)
{
    std::vector<Finding> found;
    for (const std::string& folder : folders) {
        const fs::path root = fs::path(VORNE_SOURCE_DIR) / folder;
        for (const auto& entry : fs::recursive_directory_iterator(root)) {
            const std::string ext = entry.path().extension().string();
            if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
            std::ifstream in(entry.path());
            std::stringstream text;
            text << in.rdbuf();
            const std::string source = text.str();
            for (const auto& rule : forbidden)
                if (std::regex_search(source, std::regex(rule.pattern)))
                    found.push_back({fs::relative(entry.path(), VORNE_SOURCE_DIR).string(), rule.what});
        }
    }
    std::sort(found.begin(), found.end(), [](const Finding& a, const Finding& b) { return a.file < b.file; });
    return found;
}

}  // namespace

TEST(OnePlayer, NoToolNorTheBrowserKeepsAFrameClockOfItsOwn)
{
    for (const Finding& f : findings({"tools", "web/platform"}))
        ADD_FAILURE() << f.file << " " << f.what << ": the core's player does that";
}

// The rules find what they look for: the core's player does all of it.
TEST(OnePlayer, TheRulesFindTheCoresOwnClock)
{
    const std::vector<Finding> found = findings({"src/core"});
    for (const char* what : {"installs a time source", "computes a frame's clock reading", "plays frames itself",
                             "defines its own frameAt"}) {
        EXPECT_TRUE(std::any_of(found.begin(), found.end(), [&](const Finding& f) { return f.what == what; }))
            << "no file under src/core " << what;
    }
}
