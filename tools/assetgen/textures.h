// The demo's eight images, each drawn here from code.
#pragma once
#include "tga_writer.h"

#include <vector>

namespace assetgen {

struct TextureAsset {
    const char* fileName;  // name under the data directory
    Image (*make)();       // draws the picture
};

// All eight images in the order they are written.
const std::vector<TextureAsset>& textureAssets();

}  // namespace assetgen
