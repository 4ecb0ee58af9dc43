// Files and temporary directories for tests.
#pragma once
#include <string>

// The whole file as bytes; empty if it cannot be read.
std::string readFile(const std::string& path);
// Writes `bytes` as the whole file; false if it cannot be written.
bool writeFile(const std::string& path, const std::string& bytes);
bool fileExists(const std::string& path);

// A fresh directory under the test's temporary directory, removed with
// everything in it when the object goes.
class TempDir {
public:
    explicit TempDir(const std::string& prefix = "vorne");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // The directory, without a trailing slash; empty if it could not be made.
    const std::string& path() const { return path_; }
    // A path inside it.
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};
