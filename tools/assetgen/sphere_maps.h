// The three environments as a mirrored ball shows them, for OpenGL's sphere
// mapping, each prefiltered for the surfaces that reflect it.
#pragma once
#include "tga_writer.h"

namespace assetgen {

Image makeEnvmap();    // chrome studio, on the light-volume object
Image makeSphere();    // sunset over a dark sea, on the metaballs and the tunnel
Image makeWaterEnv();  // bright day over the sea, on the water and the first flight of planes

}  // namespace assetgen
