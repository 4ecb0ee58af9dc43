// The layer's one shader family: untextured or textured (modulated by the
// vertex colour), with texture coordinates given or made by the sphere map.
#pragma once
#include <GLES3/gl3.h>

struct Program {
    GLuint id = 0;
    GLint modelview = -1, projection = -1;  // mat4 uniforms
    GLint normalMatrix = -1;                // mat3, sphere map only
    GLint texScale = -1;                    // vec2: texture coordinates to 0..1
};

class ProgramFamily {
public:
    // Compiles and links every member on the current context.
    void build();
    const Program& select(bool textured, bool sphereMap) const;

private:
    Program untextured, textured, sphereMapped;
};
