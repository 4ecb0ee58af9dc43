// The show's music: an original XM module, composed and synthesised here.
#pragma once
#include <cstdint>
#include <vector>

namespace assetgen {

// The bytes of the module file.
std::vector<uint8_t> encodeMusic();

}  // namespace assetgen
