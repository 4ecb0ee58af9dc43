// Every data file of the show, missing or damaged in turn, through the real
// program: an image or a missing file ends the program with the loader's
// message alone and status 255; a damaged but readable mesh or module
// plays on (a mesh without the object is empty, a module that does not load
// is silent). Never a crash, never a sanitizer report.
#include "support/demo_process.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

enum class Kind { image, mesh, music };

struct DataFile {
    const char* name;
    Kind kind;
};

void PrintTo(const DataFile& f, std::ostream* os) { *os << f.name; }

Bytes readBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A working directory whose data/ links to the real files, with one of them
// replaced by `content` (or left out); removed with the object.
class DataVariant {
public:
    DataVariant(const std::string& name, const std::optional<Bytes>& content)
    {
        char pattern[] = "/tmp/vorne-data-XXXXXX";
        if (!mkdtemp(pattern)) return;
        root = pattern;
        fs::create_directory(root / "data");
        for (const auto& file : fs::directory_iterator(fs::path(VORNE_SOURCE_DIR) / "data")) {
            if (file.path().filename() != name)
                fs::create_symlink(file.path(), root / "data" / file.path().filename());
        }
        if (content) {
            std::ofstream out(root / "data" / name, std::ios::binary);
            out.write(reinterpret_cast<const char*>(content->data()), content->size());
        }
    }
    ~DataVariant()
    {
        if (!root.empty()) fs::remove_all(root);
    }
    fs::path root;
};

struct Damage {
    std::string label;
    std::optional<Bytes> content;  // none: the file is missing
    std::string message;           // the loader's message; empty: the show plays on
    bool messageIsPattern = false;
};

Bytes firstBytes(const Bytes& b, size_t n) { return Bytes(b.begin(), b.begin() + std::min(n, b.size())); }

Bytes garbage(size_t n, unsigned seed)
{
    Bytes b(n);
    for (uint8_t& byte : b) byte = static_cast<uint8_t>((seed = seed * 1103515245u + 12345u) >> 16);
    return b;
}

unsigned readU16(const Bytes& b, size_t at) { return b[at] | (b[at + 1] << 8); }

// The damages tried on one file, each with what must come of it.
std::vector<Damage> damagesOf(const DataFile& file)
{
    const std::string path = std::string("data/") + file.name;
    const Bytes original = readBytes(fs::path(VORNE_SOURCE_DIR) / path);
    const std::string fileFailed = "File loading failed: '" + path + "'.\n";
    const size_t size = original.size();
    std::vector<Damage> damages = {{"missing", std::nullopt, fileFailed},
                                   {"empty", Bytes{}, fileFailed}};
    // A module or a mesh that reads wrong still plays: silence, or no object.
    const std::string playsOn;
    switch (file.kind) {
    case Kind::image: {
        size_t needed = 18 + size_t(readU16(original, 12)) * readU16(original, 14) * original[16] / 8;
        Bytes depth16 = original;
        depth16[16] = 16;
        damages.push_back({"cutInHeader", firstBytes(original, 10),
                           "Error loading TGA: File too short for its header (10 bytes, 18 needed).\n"});
        damages.push_back({"headerOnly", firstBytes(original, 18),
                           "Error loading TGA: File too short (18 bytes, " + std::to_string(needed) +
                               " needed).\n"});
        damages.push_back({"lastByteMissing", firstBytes(original, size - 1),
                           "Error loading TGA: File too short (" + std::to_string(size - 1) +
                               " bytes, " + std::to_string(needed) + " needed).\n"});
        damages.push_back({"garbage", garbage(size, 7), "Error loading TGA: [^\n]*\n", true});
        damages.push_back({"depth16", depth16, "Error loading TGA: Unsupported format 16 bpp.\n"});
        break;
    }
    case Kind::mesh:
        damages.push_back({"cutInFirstHeader", firstBytes(original, 3), playsOn});
        damages.push_back({"cutInHalf", firstBytes(original, size / 2), playsOn});
        damages.push_back({"lastByteMissing", firstBytes(original, size - 1), playsOn});
        damages.push_back({"garbage", garbage(size, 11), playsOn});
        break;
    case Kind::music:
        damages = {{"missing", std::nullopt, playsOn},
                   {"empty", Bytes{}, playsOn},
                   {"cutInHeader", firstBytes(original, 40), playsOn},
                   {"cutInHalf", firstBytes(original, size / 2), playsOn},
                   {"garbage", garbage(size, 13), playsOn}};
        break;
    }
    return damages;
}

std::string glewLine()
{
    return std::string("Using GLEW ") + reinterpret_cast<const char*>(glewGetString(GLEW_VERSION)) +
           "\n";
}

// Lines that loading prints before a later file fails: the adjacency
// report of the meshes.
bool onlyLoadingReport(const std::string& lines)
{
    std::istringstream in(lines);
    std::string line;
    static const std::regex report(
        "calculating polygon adjacency|"
        "edges [0-9]+ interior edges [0-9]+ boundary edges [0-9]+|"
        "edges shared by more than 2 triangles: [0-9]+");
    while (std::getline(in, line))
        if (!std::regex_match(line, report)) return false;
    return true;
}

class BadData : public ::testing::TestWithParam<DataFile> {};

TEST_P(BadData, EndsWithTheLoadersMessageAloneOrPlaysOn)
{
    const DataFile& file = GetParam();
    for (const Damage& damage : damagesOf(file)) {
        SCOPED_TRACE(damage.label);
        DataVariant variant(file.name, damage.content);
        ASSERT_FALSE(variant.root.empty());
        std::vector<std::string> options = {"-win", "-nosound"}, env;
        if (file.kind == Kind::music) {
            options = {"-win"};
            env = {"SDL_AUDIODRIVER=dummy"};
        }
        DemoProcess demo(options, variant.root, env);
        if (damage.message.empty()) {
            ASSERT_TRUE(demo.waitForPicture(120)) << demo.diagnose();
            ASSERT_TRUE(demo.focusWindow()) << demo.diagnose();
            demo.key("Escape");
            EXPECT_EQ(demo.waitExit(60), 0) << demo.diagnose();
            EXPECT_TRUE(std::regex_search(demo.output(), std::regex("VORNE by DRUMVEX\\.\n\n$")))
                << demo.output();
        } else {
            ASSERT_EQ(demo.waitExit(120), 255) << demo.diagnose();
            std::string out = demo.output();
            std::string glew = glewLine();
            ASSERT_EQ(out.substr(0, glew.size()), glew) << out;
            std::smatch tail;
            std::string message = damage.messageIsPattern
                                      ? damage.message
                                      : std::regex_replace(damage.message,
                                                           std::regex(R"([.^$|()\[\]{}*+?\\])"),
                                                           R"(\$&)");
            ASSERT_TRUE(std::regex_search(out, tail, std::regex(message + "\n$"))) << out;
            EXPECT_TRUE(onlyLoadingReport(out.substr(glew.size(), tail.position(0) - glew.size())))
                << out;
        }
        EXPECT_FALSE(sanitizerReport(demo.errors())) << demo.errors();
        if (HasFatalFailure()) return;
    }
}

INSTANTIATE_TEST_SUITE_P(
    DataFiles, BadData,
    ::testing::Values(DataFile{"obj03.3ds", Kind::mesh}, DataFile{"envmap.tga", Kind::image},
                      DataFile{"alpha01.tga", Kind::image}, DataFile{"vorne.tga", Kind::image},
                      DataFile{"sphere.tga", Kind::image}, DataFile{"darkwall.tga", Kind::image},
                      DataFile{"waterenv.tga", Kind::image},
                      DataFile{"metablob3ds.3ds", Kind::mesh},
                      DataFile{"metablobpcx.tga", Kind::image},
                      DataFile{"enviroment04.tga", Kind::image},
                      DataFile{"music.xm", Kind::music}),
    [](const auto& info) {
        std::string name = info.param.name;
        for (char& c : name)
            if (c == '.') c = '_';
        return name;
    });

}  // namespace
