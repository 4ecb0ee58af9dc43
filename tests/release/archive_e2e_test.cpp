// The release archive as viewers get it: packed by scripts/release.sh from
// this build's program, unpacked, and played from another folder, through
// symbolic links, from a read-only copy, and in a bare system that has only
// what the archive leaves to the system. The scripts are also run on small
// fixtures: release.sh on a source tree of its own, bare_root.sh on a
// machine with many libraries and where one of its steps fails.
#include "support/child.h"
#include "support/demo_process.h"
#include "support/files.h"

#include <gtest/gtest.h>
#include <stb_image.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const std::string kFolder = "vorne-" VORNE_VERSION "-linux-x86_64";

std::string shellQuoted(const std::string& path)
{
    return "'" + path + "'";
}

// Packs this build's program into `out`; the script prints the archive's path.
ChildResult pack(const std::string& out)
{
    return runProgram(VORNE_SOURCE_DIR, {"/bin/bash", VORNE_SOURCE_DIR "/scripts/release.sh", "--build",
                                         VORNE_BUILD_DIR, "--out", out},
                      {}, true);
}

std::string archiveIn(const std::string& out)
{
    return out + "/" + kFolder + ".tar.gz";
}

std::string zipIn(const std::string& out)
{
    return out + "/" + kFolder + ".zip";
}

// What release.sh prints when it has packed into `out`: both archives' paths.
std::string packedPaths(const std::string& out)
{
    return archiveIn(out) + "\n" + zipIn(out) + "\n";
}

// Every file and folder below `root`, by its path there: the file's bytes
// (empty for a folder) and whether its owner may run it.
struct Entry {
    std::string bytes;
    bool runnable;
    bool operator==(const Entry& other) const { return bytes == other.bytes && runnable == other.runnable; }
};
std::map<std::string, Entry> unpackedFiles(const fs::path& root)
{
    std::map<std::string, Entry> entries;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(root)) {
        const bool runnable = (fs::status(e.path()).permissions() & fs::perms::owner_exec) != fs::perms::none;
        entries[fs::relative(e.path(), root).string()] = {e.is_regular_file() ? readFile(e.path()) : "", runnable};
    }
    return entries;
}

// Packs into dir/out and unpacks into `into`; returns the unpacked folder, or
// empty with the reason in `error`.
std::string packAndUnpack(const std::string& dir, const std::string& into, std::string& error)
{
    const std::string out = dir + "/out";
    fs::create_directories(out);
    ChildResult run = pack(out);
    if (run.status != 0 || run.output != packedPaths(out)) {
        error = "release.sh: " + std::to_string(run.status) + ": " + run.output;
        return "";
    }
    fs::create_directories(into);
    if (std::system(("tar -C " + shellQuoted(into) + " -xzf " + shellQuoted(archiveIn(out))).c_str()) != 0) {
        error = "the archive does not unpack";
        return "";
    }
    return into + "/" + kFolder;
}

// The first line the program prints, and the title line last.
void expectStartAndTitle(const std::string& output)
{
    EXPECT_TRUE(std::regex_match(output, std::regex("Using GLEW [0-9.]+\n[\\s\\S]*VORNE by DRUMVEX\\.\n\n")))
        << output;
}

// Waits until the show draws and quits it with Escape: status 0, and the
// title line last.
void playAndQuit(DemoProcess& demo)
{
    ASSERT_TRUE(demo.waitForPicture(120)) << demo.diagnose();
    ASSERT_TRUE(demo.focusWindow()) << demo.diagnose();
    demo.key("Escape");
    ASSERT_EQ(demo.waitExit(60), 0) << demo.diagnose();
    expectStartAndTitle(demo.output());
}

TEST(ReleaseArchive, PacksTheSameFilesEveryTimeAndLeavesTheSystemsLibrariesOut)
{
    TempDir dir("vorne-release");
    ASSERT_FALSE(dir.path().empty());
    std::vector<std::string> lists;
    std::vector<std::string> archives;
    for (const char* out : {"first", "second"}) {
        fs::create_directories(dir / out);
        ChildResult run = pack(dir / out);
        ASSERT_EQ(run.status, 0) << run.output;
        ASSERT_EQ(run.output, packedPaths(dir / out));
        lists.push_back(commandOutput("tar -tzf " + shellQuoted(archiveIn(dir / out))));
        archives.push_back(readFile(archiveIn(dir / out)));
        archives.push_back(readFile(zipIn(dir / out)));
    }
    EXPECT_EQ(lists[0], lists[1]);
    EXPECT_TRUE(archives[0] == archives[2]) << "the same build packs to different bytes (tar.gz)";
    EXPECT_TRUE(archives[1] == archives[3]) << "the same build packs to different bytes (zip)";

    // The launcher, the info file, the program, its data and the libraries it
    // brings, all in one folder.
    std::istringstream lines(lists[0]);
    std::vector<std::string> files;
    for (std::string line; std::getline(lines, line);) {
        EXPECT_EQ(line.rfind(kFolder + "/", 0), 0u) << line << " lies outside the folder";
        files.push_back(line.substr(std::min(line.size(), kFolder.size() + 1)));
    }
    auto has = [&](const std::string& file) {
        return std::find(files.begin(), files.end(), file) != files.end();
    };
    for (const char* file : {"vorne", "vorne.nfo", "vorne.png", "bin/vorne", "data/music.xm", "data/obj03.3ds",
                             "lib/libglut.so.3.12", "lib/libGLEW.so.2.2", "lib/libGLU.so.1",
                             "lib/libopenmpt.so.0", "lib/libSDL2-2.0.so.0", "lib/libmpg123.so.0",
                             "lib/libvorbis.so.0", "lib/libogg.so.0", "lib/libz.so.1"})
        EXPECT_TRUE(has(file)) << file << " is missing from the archive";
    for (const std::string& file : files) {
        static const std::regex system(
            "lib/(ld-linux.*|lib(c|m|dl|pthread|rt|GL|GLX|GLdispatch|OpenGL|EGL|X11|X11-xcb|xcb.*|"
            "Xext|Xau|Xdmcp|Xi|Xrandr|Xxf86vm|Xfixes|Xrender|Xcursor|Xinerama|Xss|asound|pulse.*|"
            "stdc\\+\\+|gcc_s|drm|gbm)\\.so.*)");
        EXPECT_FALSE(std::regex_match(file, system)) << file << " belongs to the system";
    }

    // The info file names the show, its group and this version, whole.
    TempDir unpacked("vorne-release-nfo");
    ASSERT_EQ(std::system(("tar -C " + shellQuoted(unpacked.path()) + " -xzf " +
                           shellQuoted(archiveIn(dir / "first"))).c_str()), 0);
    std::string info = readFile(unpacked / (kFolder + "/vorne.nfo"));
    for (const char* text : {"V O R N E", "DRUMVEX", "version " VORNE_VERSION, "-nosound", "Escape",
                             "EXT_framebuffer_object", "ARB_texture_rectangle", "in silence"})
        EXPECT_NE(info.find(text), std::string::npos) << text << " is not in the info file";
    EXPECT_EQ(info.find('@'), std::string::npos) << "a placeholder was left: " << info;

    // The zip holds the same files with the same bytes, and the launcher and
    // the program keep their run bits in it.
    TempDir unzipped("vorne-release-zip");
    ChildResult unzip = runProgram(unzipped.path(), {"/usr/bin/unzip", "-q", zipIn(dir / "first")}, {}, true);
    ASSERT_EQ(unzip.status, 0) << unzip.output;
    const std::map<std::string, Entry> fromTar = unpackedFiles(unpacked.path()), fromZip = unpackedFiles(unzipped.path());
    EXPECT_GT(fromTar.size(), 20u);
    EXPECT_TRUE(fromTar == fromZip) << "the archives unpack to different files";
    for (const char* file : {"vorne", "bin/vorne"})
        EXPECT_TRUE(fromZip.count(kFolder + "/" + file) && fromZip.at(kFolder + "/" + file).runnable)
            << file << " cannot be run from the zip";

    // The screenshot is the show at 1280x720: mostly dark, with the title
    // and the light's shafts bright.
    const std::string shot = fromTar.count(kFolder + "/vorne.png") ? fromTar.at(kFolder + "/vorne.png").bytes : "";
    int w = 0, h = 0, channels = 0;
    unsigned char* rgb = stbi_load_from_memory(reinterpret_cast<const unsigned char*>(shot.data()),
                                               static_cast<int>(shot.size()), &w, &h, &channels, 3);
    ASSERT_TRUE(rgb) << "vorne.png is not a picture";
    EXPECT_EQ(w, 1280);
    EXPECT_EQ(h, 720);
    int bright = 0;
    for (int p = 0; p < w * h; p++) bright += rgb[3 * p] + rgb[3 * p + 1] + rgb[3 * p + 2] > 300;
    stbi_image_free(rgb);
    EXPECT_GT(bright, w * h / 50) << "the screenshot is (nearly) black";
    EXPECT_LT(bright, w * h / 2) << "the screenshot is (nearly) white";
}

// The files of data/ an archive holds, without the folder's name.
std::vector<std::string> packedData(const std::string& archive)
{
    std::istringstream lines(commandOutput("tar -tzf " + shellQuoted(archive)));
    std::vector<std::string> files;
    const std::string prefix = kFolder + "/data/";
    for (std::string line; std::getline(lines, line);)
        if (line.rfind(prefix, 0) == 0 && line.back() != '/') files.push_back(line.substr(kFolder.size() + 1));
    std::sort(files.begin(), files.end());
    return files;
}

// A source tree with this checkout's release script and launcher and a data/
// of the show's assets (the screenshot is drawn from them) and two small
// files, all committed in a git repository of its own (or, without git, as
// from a source archive), and one lying beside them untracked: the archive
// packs what the repository holds.
TEST(ReleaseArchive, PacksTheDataTheCheckoutTracksOrWithoutGitEveryFile)
{
    struct Case {
        const char* name;
        bool git;
        bool removeTracked;  // a committed file deleted from the tree
        std::vector<std::string> packed;
        const char* error;  // empty: the archive is packed
    };
    std::vector<std::string> assets;
    for (const fs::directory_entry& e : fs::directory_iterator(std::string(VORNE_SOURCE_DIR) + "/data"))
        if (e.is_regular_file()) assets.push_back("data/" + e.path().filename().string());
    const std::vector<std::string> extra = {"data/a.tga", "data/sub/b c.3ds"};
    auto sorted = [](std::vector<std::string> files) {
        std::sort(files.begin(), files.end());
        return files;
    };
    std::vector<std::string> tracked = assets;
    tracked.insert(tracked.end(), extra.begin(), extra.end());
    std::vector<std::string> everything = tracked;
    everything.push_back("data/stray.tga");
    const Case cases[] = {
        {"git checkout with an untracked file", true, false, sorted(tracked), ""},
        {"tracked file deleted", true, true, {}, "release.sh: data/a.tga is tracked but missing"},
        {"source tree without git", false, false, sorted(everything), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir("vorne-release-data");
        ASSERT_FALSE(dir.path().empty());
        const std::string tree = fs::canonical(dir.path()) / "tree";
        for (const char* file : {"scripts/release.sh", "scripts/screenshot.sh", "scripts/lib/usage.sh", "release/vorne",
                                 "release/vorne.nfo"}) {
            fs::create_directories(fs::path(tree + "/" + file).parent_path());
            fs::copy_file(std::string(VORNE_SOURCE_DIR) + "/" + file, tree + "/" + file);
        }
        fs::create_directories(tree + "/data/sub");
        for (const std::string& file : assets) fs::copy_file(std::string(VORNE_SOURCE_DIR) + "/" + file, tree + "/" + file);
        for (const std::string& file : extra) ASSERT_TRUE(writeFile(tree + "/" + file, file));
        if (c.git) {
            ChildResult committed = runProgram(tree, {"/bin/sh", "-c",
                "git init -q && git add -A && "
                "git -c user.name=test -c user.email=test@example.invalid commit -q -m fixture"}, {}, true);
            ASSERT_EQ(committed.status, 0) << committed.output;
        }
        ASSERT_TRUE(writeFile(tree + "/data/stray.tga", "not in the repository"));
        if (c.removeTracked) {
            ASSERT_TRUE(fs::remove(tree + "/data/a.tga"));
        }

        ChildResult run = runProgram(tree, {"/bin/bash", tree + "/scripts/release.sh", "--build", VORNE_BUILD_DIR,
                                            "--out", dir / "out"}, {}, true);
        if (*c.error) {
            EXPECT_EQ(run.status, 1);
            EXPECT_NE(run.output.find(c.error), std::string::npos) << run.output;
            EXPECT_FALSE(fileExists(archiveIn(dir / "out"))) << "an archive was left";
            continue;
        }
        ASSERT_EQ(run.status, 0) << run.output;
        const std::string note =
            c.git ? "" : "release.sh: " + tree + " is not a git checkout: packing every file in data/\n";
        EXPECT_EQ(run.output, note + packedPaths(dir / "out"));
        EXPECT_EQ(packedData(archiveIn(dir / "out")), c.packed);
    }
}

// The launcher changes into its own folder, so the show finds its data from
// wherever it is started: through a relative path from the folder above
// (also where the system has no readlink), through symbolic links from
// another folder, and from the root directory in a copy that nobody may
// write, as a user without privileges.
TEST(ReleaseArchive, LauncherPlaysFromAnotherFolderThroughLinksAndFromAReadOnlyCopy)
{
    TempDir dir("vorne-release");
    ASSERT_FALSE(dir.path().empty());
    std::string error;
    const std::string folder = packAndUnpack(dir.path(), dir / "unpacked", error);
    ASSERT_FALSE(folder.empty()) << error;
    // Writable again before the folder is removed, whatever happens.
    struct Writable {
        std::string path;
        ~Writable() { std::system(("chmod -R u+w " + shellQuoted(path)).c_str()); }
    } writable{dir / "unpacked"};
    // A relative link to the launcher and an absolute link to that link, in
    // a folder of their own.
    fs::create_directories(dir / "elsewhere");
    fs::create_symlink("../unpacked/" + kFolder + "/vorne", dir / "elsewhere/launcher");
    fs::create_symlink(dir / "elsewhere/launcher", dir / "elsewhere/play");
    struct Start {
        const char* how;
        std::string dir, program;
        std::vector<std::string> env;
    };
    const Start starts[] = {
        {"relative path from the folder above", dir / "unpacked", kFolder + "/vorne", {}},
        {"through a link to a link to the launcher, from another folder", dir / "elsewhere", "./play", {}},
        {"relative path from the folder above, no readlink on PATH", dir / "unpacked", kFolder + "/vorne",
         {"PATH=/nonexistent"}},
    };
    for (const Start& start : starts) {
        SCOPED_TRACE(start.how);
        std::vector<std::string> env = start.env;
        env.push_back("SDL_AUDIODRIVER=dummy");
        DemoProcess demo({"-win"}, start.dir, env, start.program);
        playAndQuit(demo);
    }

    chmod(dir.path().c_str(), 0755);  // the unprivileged user must reach the copy
    ASSERT_EQ(std::system(("chmod -R a-w " + shellQuoted(dir / "unpacked")).c_str()), 0);
    std::vector<std::string> command = {folder + "/vorne", "-win"};
    if (geteuid() == 0) {  // root ignores permissions: play as a user without them
        ASSERT_TRUE(fileExists("/usr/bin/setpriv")) << "needs setpriv to drop root's privileges";
        command.insert(command.begin(), {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534",
                                         "--clear-groups"});
    }
    {
        SCOPED_TRACE("read-only copy, from the root directory");
        DemoProcess demo(std::vector<std::string>(command.begin() + 1, command.end()), "/",
                         {"SDL_AUDIODRIVER=dummy", "HOME=/nonexistent"}, command.front());
        playAndQuit(demo);
    }
}

// A bin/ folder whose ldconfig stands for a machine with far more libraries
// than this one: the real cache listing with made-up entries, 150 KB of them
// before the real ones and 600 KB after, so that a reader that stops at the
// line it wants leaves the writer with more than a pipe holds. `keep` is the
// awk condition for the real lines; `fails` makes it end with status 1.
void writeCrowdedLdconfig(const std::string& bin, const std::string& keep, bool fails)
{
    std::string real = commandOutput("command -v ldconfig");
    real = real.empty() ? "/sbin/ldconfig" : real.substr(0, real.find('\n'));
    fs::create_directories(bin);
    const std::string script = "#!/bin/sh\n"
        ": >" + shellQuoted(bin + "/called") + "\n" +
        real + R"( "$@" | awk -v before=2000 -v after=8000 '
function pad(from, count,  i) {
    for (i = from; i < from + count; i++)
        printf("\tlibcrowd%d.so.1 (libc6,x86-64) => /usr/lib/x86_64-linux-gnu/libcrowd%d.so.1\n", i, i)
}
NR == 1 { print; pad(0, before); next }
)" + keep + R"( { print }
END { pad(before, after) }'
)" + (fails ? "exit 1\n" : "");
    ASSERT_TRUE(writeFile(bin + "/ldconfig", script));
    fs::permissions(bin + "/ldconfig", fs::perms::owner_all);
}

// The PATH entry that puts `bin` before the search path of this process.
std::string pathFirst(const std::string& bin)
{
    const char* path = std::getenv("PATH");
    return "PATH=" + bin + ":" + (path ? path : "/usr/sbin:/usr/bin:/sbin:/bin");
}

// A root folder holding the unpacked archive and what a bare system brings
// (tests/release/bare_root.sh, on a machine with many libraries); removed
// with the object.
class BareRoot {
public:
    BareRoot()
    {
        std::string pattern = ::testing::TempDir() + "vorne-bare-XXXXXX";
        if (!mkdtemp(pattern.data())) {
            error_ = "no temporary folder";
            return;
        }
        dir_ = pattern;
        std::string folder = packAndUnpack(dir_, dir_ + "/unpacked", error_);
        if (folder.empty()) return;
        writeCrowdedLdconfig(dir_ + "/bin", "1", false);
        ChildResult made = runProgram(VORNE_SOURCE_DIR, {"/bin/bash", VORNE_SOURCE_DIR "/tests/release/bare_root.sh",
                                                         folder, dir_ + "/root"}, {pathFirst(dir_ + "/bin")}, true);
        if (made.status != 0) error_ = "bare_root.sh: " + made.output;
        else path = dir_ + "/root";
    }
    ~BareRoot()
    {
        if (dir_.empty()) return;
        // The mounts live in the player's own mount namespace, so none can
        // be left here; should a mount point not be empty all the same, the
        // root stays rather than reach into what is mounted there.
        for (const char* mountPoint : {"/root/tmp/.X11-unix", "/root/proc"}) {
            std::string folder = dir_ + mountPoint;
            if (fileExists(folder) && rmdir(folder.c_str()) != 0) {
                std::perror(("kept " + dir_).c_str());
                return;
            }
        }
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }
    BareRoot(const BareRoot&) = delete;
    BareRoot& operator=(const BareRoot&) = delete;

    std::string path;  // empty when it could not be made; see error()
    const std::string& error() const { return error_; }

private:
    std::string dir_, error_;
};

// Mesa's GLX library as this machine's loader cache lists it, and the
// software driver beside it.
std::vector<std::string> mesaFiles()
{
    std::istringstream lines(commandOutput("ldconfig -p"));
    for (std::string line; std::getline(lines, line);) {
        const size_t arrow = line.find(" => ");
        if (line.find("libGLX_mesa.so.0 (libc6,x86-64)") == std::string::npos || arrow == std::string::npos)
            continue;
        const std::string glx = line.substr(arrow + 4);
        return {glx, (fs::canonical(fs::path(glx).parent_path()) / "dri/swrast_dri.so").string()};
    }
    return {};
}

// bare_root.sh on a machine with many libraries, and where a step fails:
// the script reads the whole listing, and when it fails it says which step.
// The release folder is this build's program with an empty lib/.
TEST(ReleaseArchive, BareRootScriptCopesWithManyLibrariesAndNamesTheFailingStep)
{
    const std::vector<std::string> mesa = mesaFiles();
    ASSERT_EQ(mesa.size(), 2u) << "Mesa's GLX library is not in ldconfig -p";
    struct Case {
        const char* name;
        const char* keep;  // which real lines the fake ldconfig prints
        bool ldconfigFails;
        bool withProgram;
        bool rootUnderAFile;
        const char* message;  // regular expression; empty: status 0, no output
    };
    const Case cases[] = {
        {"many libraries", "1", false, true, false, ""},
        {"no Mesa", "!/libGLX_mesa/", false, true, false, "bare_root.sh: Mesa's GLX library is not installed"},
        {"ldconfig fails", "1", true, true, false, "bare_root.sh: ldconfig -p cannot list"},
        {"no program", "1", false, false, false, "bare_root.sh: ldd cannot list the libraries of .*/bin/vorne\n"},
        {"root below a file", "1", false, true, true, "bare_root.sh: line [0-9]+: \"mkdir -p [^\n]*\" failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir("vorne-bare-script");
        ASSERT_FALSE(dir.path().empty());
        writeCrowdedLdconfig(dir / "bin", c.keep, c.ldconfigFails);
        const std::string listing = commandOutput(shellQuoted(dir / "bin/ldconfig") + " -p");
        const size_t wanted = listing.find("libGLX_mesa.so.0 (libc6,x86-64)");
        if (wanted != std::string::npos) {
            ASSERT_GT(listing.size() - wanted, 4u * 65536) << "the fixture leaves too little after the line";
        }
        const std::string release = dir / "vorne-fixture";
        fs::create_directories(release + "/lib");
        fs::create_directories(release + "/bin");
        if (c.withProgram) fs::copy_file(VORNE_BUILD_DIR "/vorne", release + "/bin/vorne");
        std::string root = dir / "root";
        if (c.rootUnderAFile) {
            ASSERT_TRUE(writeFile(dir / "file", ""));
            root = dir / "file/root";
        }
        ChildResult run = runProgram(VORNE_SOURCE_DIR,
                                     {"/bin/bash", VORNE_SOURCE_DIR "/tests/release/bare_root.sh", release, root},
                                     {pathFirst(dir / "bin")}, true);
        if (!c.rootUnderAFile) {
            EXPECT_TRUE(fileExists(dir / "bin/called")) << "bare_root.sh does not ask ldconfig: the fixture tests nothing";
        }
        if (*c.message) {
            EXPECT_EQ(run.status, 1) << run.output;
            EXPECT_TRUE(std::regex_search(run.output, std::regex(c.message))) << run.output;
            continue;
        }
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(run.output, "");
        for (const std::string& file : {std::string("/bin/sh"), mesa[0], mesa[1], std::string("/vorne-fixture/bin/vorne")})
            EXPECT_TRUE(fileExists(root + file)) << file << " is not in the root";
    }
}

// Starts the launcher inside the root: in a mount namespace of its own,
// whose mounts go with the process, the X server's socket folder is bound
// in and /proc mounted as on any running system, then chroot.
std::vector<std::string> chrootCommand(const std::string& root)
{
    return {"/usr/bin/unshare", "--mount", "--propagation", "private", "/bin/sh", "-c",
            "mount --bind /tmp/.X11-unix \"$1/tmp/.X11-unix\" && mount -t proc proc \"$1/proc\" && "
            "exec chroot \"$1\" \"$2\" -win",
            "sh", root, "/" + kFolder + "/vorne"};
}

TEST(ReleaseArchive, PlaysInABareSystemAndNeedsEveryLibraryItCarries)
{
    if (geteuid() != 0) GTEST_SKIP() << "chroot and the bind mount of the X socket need root";
    BareRoot root;
    ASSERT_FALSE(root.path.empty()) << root.error();
    std::vector<std::string> command = chrootCommand(root.path);
    const std::vector<std::string> options(command.begin() + 1, command.end());
    {
        DemoProcess demo(options, "/", {"SDL_AUDIODRIVER=dummy"}, command.front());
        ASSERT_TRUE(demo.waitForPicture(120)) << demo.diagnose();
        EXPECT_EQ(demo.waitExit(3), -1) << "the show stopped within three seconds: " << demo.diagnose();
        ASSERT_TRUE(demo.focusWindow()) << demo.diagnose();
        demo.key("Escape");
        ASSERT_EQ(demo.waitExit(60), 0) << demo.diagnose();
        expectStartAndTitle(demo.output());
    }

    // Without one of its libraries the program does not even start there:
    // nothing of the machine stands in for what the archive carries.
    ASSERT_EQ(std::remove((root.path + "/" + kFolder + "/lib/libopenmpt.so.0").c_str()), 0);
    DemoProcess demo(options, "/", {"SDL_AUDIODRIVER=dummy"}, command.front());
    EXPECT_EQ(demo.waitExit(60), 127) << demo.diagnose();
    EXPECT_NE(demo.errors().find("libopenmpt.so.0"), std::string::npos) << demo.diagnose();
}

}  // namespace
