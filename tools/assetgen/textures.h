// The demo's eight images, each drawn here from code.
#pragma once
#include "noise.h"
#include "tga_writer.h"

#include <vector>

namespace assetgen {

struct TextureAsset {
    const char* fileName;  // name under the data directory
    Image (*make)();       // draws the picture
};

// Stores pixel (x, y): the colour and its alpha (1, opaque, unless told).
void setPixel(Image& img, int x, int y, Colour c, float alpha = 1.0f);

// All eight images in the order they are written.
const std::vector<TextureAsset>& textureAssets();

}  // namespace assetgen
