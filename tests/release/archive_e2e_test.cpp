// The release archive as viewers get it: packed by scripts/release.sh from
// this build's program, unpacked, and played from another folder, from a
// read-only copy, and in a bare system that has only what the archive
// leaves to the system.
#include "support/child.h"
#include "support/demo_process.h"
#include "support/files.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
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

// Packs into dir/out and unpacks into `into`; returns the unpacked folder, or
// empty with the reason in `error`.
std::string packAndUnpack(const std::string& dir, const std::string& into, std::string& error)
{
    const std::string out = dir + "/out";
    fs::create_directories(out);
    ChildResult run = pack(out);
    if (run.status != 0 || run.output != archiveIn(out) + "\n") {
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
        ASSERT_EQ(run.output, archiveIn(dir / out) + "\n");
        lists.push_back(commandOutput("tar -tzf " + shellQuoted(archiveIn(dir / out))));
        archives.push_back(readFile(archiveIn(dir / out)));
    }
    EXPECT_EQ(lists[0], lists[1]);
    EXPECT_TRUE(archives[0] == archives[1]) << "the same build packs to different bytes";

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
    for (const char* file : {"vorne", "vorne.nfo", "bin/vorne", "data/music.xm", "data/obj03.3ds",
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
}

// The launcher changes into its own folder, so the show finds its data from
// wherever it is started: through a relative path from the folder above,
// and from the root directory in a copy that nobody may write, as a user
// without privileges.
TEST(ReleaseArchive, LauncherPlaysFromAnotherFolderAndFromAReadOnlyCopy)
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
    {
        SCOPED_TRACE("relative path from the folder above");
        DemoProcess demo({"-win"}, dir / "unpacked", {"SDL_AUDIODRIVER=dummy"}, kFolder + "/vorne");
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

// A root folder holding the unpacked archive and what a bare system brings
// (tests/release/bare_root.sh); removed with the object.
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
        ChildResult made = runProgram(VORNE_SOURCE_DIR, {"/bin/bash", VORNE_SOURCE_DIR "/tests/release/bare_root.sh",
                                                         folder, dir_ + "/root"}, {}, true);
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
