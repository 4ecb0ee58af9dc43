#include "shaders.h"

#include <cstdio>
#include <string>

namespace {

// Attribute locations: position 0, colour 1, texture coordinates 2, normal 3.
// The colour is clamped per vertex before it is interpolated, as the
// fixed-function pipeline does. The sphere map reflects the eye direction
// about the eye-space normal, which is used as it comes (not renormalised).
const char* vertexSource = R"(
layout(location = 0) in vec3 position;
layout(location = 1) in vec4 color;
layout(location = 2) in vec2 texCoord;
layout(location = 3) in vec3 normal;
uniform mat4 modelview, projection;
uniform mat3 normalMatrix;
uniform vec2 texScale;
out vec4 vColor;
out vec2 vTexCoord;
void main()
{
    vec4 eye = modelview * vec4(position, 1.0);
    gl_Position = projection * eye;
    vColor = clamp(color, 0.0, 1.0);
#if defined(SPHERE_MAP)
    vec3 u = normalize(eye.xyz);
    vec3 n = normalMatrix * normal;
    vec3 r = u - 2.0 * dot(n, u) * n;
    float m = 2.0 * sqrt(r.x * r.x + r.y * r.y + (r.z + 1.0) * (r.z + 1.0));
    vTexCoord = vec2(r.x / m + 0.5, r.y / m + 0.5);
#else
    vTexCoord = texCoord * texScale;
#endif
}
)";

const char* fragmentSource = R"(
precision highp float;
uniform sampler2D picture;
in vec4 vColor;
in vec2 vTexCoord;
out vec4 fragColor;
void main()
{
#if defined(TEXTURED)
    fragColor = vColor * texture(picture, vTexCoord);
#else
    fragColor = vColor;
#endif
}
)";

GLuint compile(GLenum kind, const std::string& defines, const char* body)
{
    std::string source = "#version 300 es\n" + defines + body;
    const char* text = source.c_str();
    GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024] = "";
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        std::fprintf(stderr, "fixed-function layer: shader does not compile: %s\n", log);
    }
    return shader;
}

Program link(const std::string& defines)
{
    Program p;
    p.id = glCreateProgram();
    GLuint vs = compile(GL_VERTEX_SHADER, defines, vertexSource);
    GLuint fs = compile(GL_FRAGMENT_SHADER, defines, fragmentSource);
    glAttachShader(p.id, vs);
    glAttachShader(p.id, fs);
    glLinkProgram(p.id);
    glDeleteShader(vs);
    glDeleteShader(fs);
    p.modelview = glGetUniformLocation(p.id, "modelview");
    p.projection = glGetUniformLocation(p.id, "projection");
    p.normalMatrix = glGetUniformLocation(p.id, "normalMatrix");
    p.texScale = glGetUniformLocation(p.id, "texScale");
    glUseProgram(p.id);
    glUniform1i(glGetUniformLocation(p.id, "picture"), 0);
    return p;
}

}  // namespace

void ProgramFamily::build()
{
    untextured = link("");
    textured = link("#define TEXTURED\n");
    sphereMapped = link("#define TEXTURED\n#define SPHERE_MAP\n");
}

const Program& ProgramFamily::select(bool isTextured, bool sphereMap) const
{
    if (!isTextured) return untextured;
    return sphereMap ? sphereMapped : textured;
}
