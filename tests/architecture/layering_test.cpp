// The folders under src/ depend one way: each may include its own headers
// and those of the folders below it, never those above; and no source files
// depend on one another in a circle. The show knows no platform: the
// toolkit, the browser and the sound device belong to desktop/ and
// web/platform/ above it, and the GL bindings (gl/) lie below it.
#include "support/files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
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

// Source files by unit: a .cpp and its own header are one unit, named by
// their path under the root without the extension ("offscreen/blur"). Each
// unit lists the units its files include; an include that names no file
// under the root (a system header, a header of another tree) is left out,
// and so is a unit's own header.
using IncludeGraph = std::map<std::string, std::set<std::string>>;

IncludeGraph includeGraph(const fs::path& root)
{
    IncludeGraph graph;
    const std::regex include(R"re(^\s*#\s*include\s+"([^"]+)")re");
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const fs::path& path = entry.path();
        if (!entry.is_regular_file() || (path.extension() != ".cpp" && path.extension() != ".h")) continue;
        const fs::path relative = fs::relative(path, root);
        const std::string unit = (relative.parent_path() / relative.stem()).generic_string();
        std::set<std::string>& targets = graph[unit];
        std::ifstream in(path);
        for (std::string line; std::getline(in, line);) {
            std::smatch m;
            if (!std::regex_search(line, m, include)) continue;
            // Beside the including file first, then from the root, as the
            // compiler looks.
            fs::path target = relative.parent_path() / m[1].str();
            if (!fs::is_regular_file(root / target)) target = m[1].str();
            if (!fs::is_regular_file(root / target)) continue;
            target = target.lexically_normal();
            const std::string targetUnit = (target.parent_path() / target.stem()).generic_string();
            if (targetUnit != unit) targets.insert(targetUnit);
        }
    }
    return graph;
}

// Every circle of includes, one per set of units that reach one another:
// a shortest path from the set's first unit by name back to itself,
// "a -> b -> a".
std::vector<std::string> includeCycles(const IncludeGraph& graph)
{
    // Tarjan's strongly connected components.
    std::map<std::string, int> index, low;
    std::vector<std::string> stack;
    std::set<std::string> onStack;
    std::vector<std::set<std::string>> components;
    std::function<void(const std::string&)> visit = [&](const std::string& unit) {
        const int n = static_cast<int>(index.size());
        index[unit] = low[unit] = n;
        stack.push_back(unit);
        onStack.insert(unit);
        const auto found = graph.find(unit);
        if (found != graph.end())
            for (const std::string& next : found->second) {
                if (!index.count(next)) {
                    visit(next);
                    low[unit] = std::min(low[unit], low[next]);
                } else if (onStack.count(next)) {
                    low[unit] = std::min(low[unit], index[next]);
                }
            }
        if (low[unit] != index[unit]) return;
        std::set<std::string> component;
        std::string member;
        do {
            member = stack.back();
            stack.pop_back();
            onStack.erase(member);
            component.insert(member);
        } while (member != unit);
        if (component.size() > 1) components.push_back(component);
    };
    for (const auto& [unit, targets] : graph)
        if (!index.count(unit)) visit(unit);

    std::vector<std::string> cycles;
    for (const std::set<std::string>& component : components) {
        // Breadth first from the first unit, within the component, back to it.
        const std::string& start = *component.begin();
        std::map<std::string, std::string> cameFrom;
        std::vector<std::string> frontier = {start};
        std::string last;
        for (size_t k = 0; k < frontier.size() && last.empty(); k++)
            for (const std::string& next : graph.at(frontier[k])) {
                if (!component.count(next)) continue;
                if (next == start) {
                    last = frontier[k];
                    break;
                }
                if (cameFrom.emplace(next, frontier[k]).second) frontier.push_back(next);
            }
        std::vector<std::string> path = {start};
        for (std::string u = last; u != start; u = cameFrom.at(u)) path.insert(path.begin() + 1, u);
        std::string text;
        for (const std::string& u : path) text += u + " -> ";
        cycles.push_back(text + start);
    }
    std::sort(cycles.begin(), cycles.end());
    return cycles;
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

// The cycle finder on small trees written for the purpose: circles through
// sources, through headers alone and over three units are found, a unit's
// own header and includes of files elsewhere are not circles.
TEST(Layering, IncludeCyclesAreFoundInSmallTrees)
{
    const struct {
        const char* name;
        std::map<std::string, std::string> files;
        std::vector<std::string> cycles;
    } cases[] = {
        {"two sources include each other's headers",
         {{"a/one.cpp", "#include \"a/one.h\"\n#include \"a/two.h\"\n"},
          {"a/one.h", ""},
          {"a/two.cpp", "#include \"a/two.h\"\n  #  include \"a/one.h\"\n"},
          {"a/two.h", ""}},
         {"a/one -> a/two -> a/one"}},
        {"three headers in a circle, one through its folder",
         {{"x/p.h", "#include \"x/q.h\"\n"}, {"x/q.h", "#include \"r.h\"\n"}, {"x/r.h", "#include \"x/p.h\"\n"}},
         {"x/p -> x/q -> x/r -> x/p"}},
        {"a chain, own headers and a header of another tree",
         {{"a/one.cpp", "#include \"a/one.h\"\n#include \"b/two.h\"\n#include \"gl/show_gl.h\"\n"},
          {"a/one.h", "#include <vector>\n"},
          {"b/two.cpp", "#include \"b/two.h\"\n"},
          {"b/two.h", "// #include \"a/one.h\" is only a comment\n"}},
         {}},
        {"two separate circles, each named once",
         {{"a/a.h", "#include \"a/b.h\"\n"}, {"a/b.h", "#include \"a/a.h\"\n"},
          {"c/c.cpp", "#include \"c/d.h\"\n"}, {"c/d.cpp", "#include \"c/c.h\"\n"},
          {"c/c.h", ""}, {"c/d.h", ""}},
         {"a/a -> a/b -> a/a", "c/c -> c/d -> c/c"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir root("vorne-includes");
        for (const auto& [path, text] : c.files) {
            fs::create_directories(fs::path(root / path).parent_path());
            ASSERT_TRUE(writeFile(root / path, text));
        }
        EXPECT_EQ(includeCycles(includeGraph(root.path())), c.cycles);
    }
}

// No source files under src/ reach one another through their includes: a
// change to one would otherwise need the other, both ways.
TEST(Layering, NoIncludeCycleBetweenSourceFiles)
{
    const IncludeGraph graph = includeGraph(fs::path(VORNE_SOURCE_DIR) / "src");
    ASSERT_GT(graph.size(), 25u) << "the sources under src/ were not found";
    ASSERT_TRUE(graph.count("core/show") && graph.at("core/show").count("scenes/metaballs"))
        << "the includes were not read";
    for (const std::string& cycle : includeCycles(graph)) ADD_FAILURE() << "src/ includes in a circle: " << cycle;
}

namespace {

// The lines of every source file under `folder` (a path from the root)
// that match `pattern`, as "path:line: text".
std::vector<std::string> linesMatching(const std::string& folder, const std::regex& pattern, size_t& files)
{
    std::vector<std::string> found;
    files = 0;
    const fs::path root(VORNE_SOURCE_DIR);
    for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
        const fs::path& path = entry.path();
        if (!entry.is_regular_file() || (path.extension() != ".cpp" && path.extension() != ".h")) continue;
        files++;
        std::ifstream in(path);
        int number = 0;
        for (std::string line; std::getline(in, line);) {
            number++;
            if (std::regex_search(line, pattern))
                found.push_back(fs::relative(path, root).string() + ":" + std::to_string(number) + ": " + line);
        }
    }
    return found;
}

}  // namespace

TEST(Layering, TheShowIncludesNoToolkitBrowserOrSoundDevice)
{
    const std::regex platform(
        R"(^\s*#\s*include\s*[<"](GL/(free)?glut|emscripten|SDL2?/|SDL\.h|libopenmpt/|sndfile)|__EMSCRIPTEN__)");
    size_t files = 0;
    for (const std::string& line : linesMatching("src", platform, files))
        ADD_FAILURE() << "the show reaches into a platform: " << line;
    EXPECT_GT(files, 50u) << "the sources under src/ were not found";

    // The pattern itself, on lines of each kind.
    for (const char* line : {"#include <GL/freeglut.h>", "  #  include <GL/glut.h>", "#include <emscripten/html5.h>",
                             "#include <emscripten.h>", "#include <SDL2/SDL.h>", "#include <SDL.h>",
                             "#include <libopenmpt/libopenmpt.h>", "#include <sndfile.h>", "#ifdef __EMSCRIPTEN__"})
        EXPECT_TRUE(std::regex_search(std::string(line), platform)) << line;
    for (const char* line : {"#include <GL/glew.h>", "#include <show_gl.h>", "// drawn by the toolkit (GLUT)"})
        EXPECT_FALSE(std::regex_search(std::string(line), platform)) << line;
}

// The GL bindings lie below the show: they include none of its headers.
TEST(Layering, TheGlBindingsIncludeNothingOfTheShow)
{
    std::string folders;
    for (const std::string& layer : layers) folders += (folders.empty() ? "" : "|") + layer;
    const std::regex show("^\\s*#\\s*include\\s*[<\"](" + folders + ")/");
    size_t files = 0;
    for (const std::string& line : linesMatching("gl", show, files))
        ADD_FAILURE() << "a GL binding reaches up into the show: " << line;
    EXPECT_GE(files, 8u) << "the GL bindings under gl/ were not found";
}
