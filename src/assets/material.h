// Surface materials: a texture, a blend mode and a sphere-map switch.
#pragma once
#include "assets/tga.h"

#include <cstdint>

struct Material {
    uint32_t texture0 = 0;   // GL texture name of the first texture; 0: none
    uint32_t texture1 = 0;   // GL texture name of the second texture; 0: none
    uint32_t blendMode = 0;  // 0: opaque; 1: additive (GL_ONE, GL_ONE)
    uint32_t sphereMap = 0;  // 1: sphere-mapped texture coordinates, normals sent

    // Binds the textures and switches on blending and texture generation.
    void enable();
    // Switches off what enable() switched on; textures stay bound.
    void disable();
};

namespace SR {
// Uploads the given images (either may be null) as the material's textures.
// The images are only read.
Material* createMaterial(Bitmap* first, Bitmap* second, unsigned blendMode);
}  // namespace SR

// Reads the TGA file at `path` into a new material of one texture and frees
// the pixels again. A bad file ends the program with the loader's message.
Material* loadMaterial(const char* path, unsigned blendMode);
