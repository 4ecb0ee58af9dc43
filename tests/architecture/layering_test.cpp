// The folders under src/ depend one way: each may include its own headers
// and those of the folders below it, never those above.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Bottom first: the published frame values and the exit channel, the mesh
// model and its readers, assets and render state, offscreen drawing and
// screen quads, the scenes, and the runtime that plays them.
const std::vector<std::string> layers = {"base", "mesh", "assets", "offscreen", "scenes", "core"};

int rankOf(const std::string& folder)
{
    auto it = std::find(layers.begin(), layers.end(), folder);
    return it == layers.end() ? -1 : static_cast<int>(it - layers.begin());
}

struct Include {
    std::string file;
    std::string target;
};

std::vector<Include> includesBetweenFolders()
{
    std::vector<Include> found;
    const std::regex include(R"(^\s*#\s*include\s+"([a-z_]+)/[^"]+")");
    for (const auto& entry : fs::recursive_directory_iterator(fs::path(VORNE_SOURCE_DIR) / "src")) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path());
        std::string line;
        while (std::getline(in, line)) {
            std::smatch m;
            if (std::regex_search(line, m, include))
                found.push_back({fs::relative(entry.path(), fs::path(VORNE_SOURCE_DIR) / "src").string(), m[1]});
        }
    }
    return found;
}

}  // namespace

TEST(Layering, EveryFolderIncludesOnlyItselfAndTheFoldersBelow)
{
    std::vector<Include> includes = includesBetweenFolders();
    ASSERT_GT(includes.size(), 20u) << "no includes found under src/";
    for (const Include& inc : includes) {
        std::string folder = inc.file.substr(0, inc.file.find('/'));
        ASSERT_GE(rankOf(folder), 0) << "src/" << folder << " is not in the layer list";
        ASSERT_GE(rankOf(inc.target), 0) << inc.file << " includes unknown folder " << inc.target;
        EXPECT_LE(rankOf(inc.target), rankOf(folder))
            << "src/" << inc.file << " reaches up into src/" << inc.target;
    }
}
