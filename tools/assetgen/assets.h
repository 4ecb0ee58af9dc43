// Every data file of the demo, made here from code: the table the generator
// writes and the tests compare with the committed files.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace assetgen {

struct AssetFile {
    const char* fileName;                          // name under the data directory
    std::function<std::vector<uint8_t>()> bytes;   // the whole file; the same on every call
};

// The eleven files in the order they are written: images, meshes, music.
const std::vector<AssetFile>& assetFiles();

// Writes `bytes` to `path`; false (after printing why) if that fails.
bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace assetgen
