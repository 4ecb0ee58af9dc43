// The program run from a read-only copy, as a viewer runs a download: it
// plays, and it writes nothing, neither beside itself nor anywhere else.
#include "support/demo_process.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Every file and directory below `dir` with its size and modification time.
std::map<std::string, std::string> snapshot(const fs::path& dir)
{
    std::map<std::string, std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        struct stat st;
        if (lstat(entry.path().c_str(), &st) != 0) continue;
        entries[entry.path()] = std::to_string(st.st_size) + "@" + std::to_string(st.st_mtim.tv_sec) +
                                "." + std::to_string(st.st_mtim.tv_nsec);
    }
    return entries;
}

// The full path of a program on PATH, or empty.
std::string which(const char* program)
{
    std::string path;
    if (FILE* p = popen((std::string("command -v ") + program + " 2>/dev/null").c_str(), "r")) {
        char line[4096];
        if (std::fgets(line, sizeof line, p)) path = line;
        pclose(p);
    }
    while (!path.empty() && (path.back() == '\n' || path.back() == ' ')) path.pop_back();
    return path;
}

// The system calls of a trace (strace -ff, one file per process) that
// changed a file: opened one for writing, made, removed or renamed one.
// Devices other than shared memory do not count.
std::vector<std::string> writesIn(const fs::path& dir, const std::string& prefix)
{
    static const std::regex change(
        "^(open|openat|creat)\\(.*(O_WRONLY|O_RDWR|O_CREAT|O_TRUNC).*|"
        "^(mkdir|mkdirat|unlink|unlinkat|rmdir|rename|renameat|renameat2|link|linkat|symlink|"
        "symlinkat|truncate|chmod|fchmodat|utimensat)\\(.*");
    static const std::regex device("\"/dev/(?!shm/)[^\"]*\"");
    std::vector<std::string> writes;
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (entry.path().filename().string().rfind(prefix, 0) != 0) continue;
        std::ifstream trace(entry.path());
        std::string line;
        while (std::getline(trace, line)) {
            if (!std::regex_match(line, change)) continue;
            if (line.find("= -1 ") != std::string::npos) continue;  // refused: nothing written
            if (std::regex_search(line, device)) continue;
            writes.push_back(line);
        }
    }
    return writes;
}

// A copy of the program and its data that nobody may write, and an empty
// home directory that the player may write, as a real user's home; removed
// with the object.
class ReadOnlyCopy {
public:
    ReadOnlyCopy()
    {
        char pattern[] = "/tmp/vorne-readonly-XXXXXX";
        if (!mkdtemp(pattern)) return;
        root = pattern;
        chmod(root.c_str(), 0755);  // the unprivileged user must reach the copy
        fs::create_directories(root / "tree" / "data");
        fs::create_directories(root / "home");
        fs::create_directories(root / "trace");
        for (const auto& file : fs::directory_iterator(fs::path(VORNE_SOURCE_DIR) / "data"))
            fs::copy_file(file.path(), root / "tree" / "data" / file.path().filename());
        fs::copy_file(VORNE_BINARY, root / "tree" / "vorne");
        for (const auto& entry : fs::recursive_directory_iterator(root / "tree"))
            chmod(entry.path().c_str(), entry.is_directory() ? 0555 : 0444);
        chmod((root / "tree" / "vorne").c_str(), 0555);
        chmod((root / "tree").c_str(), 0555);
        // Root plays as an unprivileged user, whose home this is.
        if (geteuid() == 0 && chown((root / "home").c_str(), 65534, 65534) != 0)
            std::perror("chown of the test home");
    }
    ~ReadOnlyCopy()
    {
        if (root.empty()) return;
        std::string quoted = "'" + root.string() + "'";
        std::system(("chmod -R u+w " + quoted + " && rm -rf " + quoted).c_str());
    }
    fs::path root;
};

TEST(ReadOnlyRun, PlaysAndWritesNothingAnywhere)
{
    ReadOnlyCopy copy;
    ASSERT_FALSE(copy.root.empty());
    const fs::path tree = copy.root / "tree", home = copy.root / "home";
    auto before = snapshot(copy.root / "tree");
    auto homeBefore = snapshot(home);

    // With the music: the sound output may not write either.
    std::vector<std::string> command = {(tree / "vorne").string(), "-win"};
    std::vector<std::string> env = {"HOME=" + home.string(),
                                    "XDG_CACHE_HOME=" + (home / ".cache").string(),
                                    "XDG_CONFIG_HOME=" + (home / ".config").string(),
                                    "SDL_AUDIODRIVER=dummy"};
    // Root ignores permissions: play as a user without privileges instead.
    if (geteuid() == 0) {
        std::string setpriv = which("setpriv");
        ASSERT_FALSE(setpriv.empty()) << "needs setpriv to drop root's privileges";
        command.insert(command.begin(),
                       {setpriv, "--reuid=65534", "--regid=65534", "--clear-groups"});
    }
    std::string strace = which("strace");
    if (!strace.empty())
        command.insert(command.begin(), {strace, "-f", "-ff", "-qq", "-o",
                                         (copy.root / "trace" / "t").string(), "-e",
                                         "trace=%file,creat"});
    DemoProcess demo(std::vector<std::string>(command.begin() + 1, command.end()), tree, env,
                     command.front());
    ASSERT_TRUE(demo.waitForPicture(120)) << demo.diagnose();
    ASSERT_TRUE(demo.focusWindow()) << demo.diagnose();
    demo.key("Escape");
    ASSERT_EQ(demo.waitExit(60), 0) << demo.diagnose();
    EXPECT_TRUE(std::regex_search(demo.output(), std::regex("VORNE by DRUMVEX\\.\n\n$")))
        << demo.output();

    EXPECT_EQ(snapshot(tree), before);
    EXPECT_EQ(snapshot(home), homeBefore);
    if (!strace.empty()) {
        std::vector<std::string> writes = writesIn(copy.root / "trace", "t");
        std::string listed;
        for (const std::string& w : writes) listed += w + "\n";
        EXPECT_TRUE(writes.empty()) << listed;
    }
}

}  // namespace
