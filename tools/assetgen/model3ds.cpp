#include "model3ds.h"

#include "noise.h"

#include <cassert>
#include <cmath>
#include <cstring>

namespace assetgen {
namespace {


struct V3 {
    double x, y, z;
};
V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 operator*(V3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
double dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V3 cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
V3 unit(V3 a) { return a * (1.0 / std::sqrt(dot(a, a))); }

// Positions are kept on a 1/1024 grid so that the written floats do not
// hang on the last bits of the math library.
std::array<float, 3> quantised(V3 p)
{
    auto q = [](double v) { return float(std::round(v * 1024.0) / 1024.0); };
    return {q(p.x), q(p.y), q(p.z)};
}

uint16_t index16(int i)
{
    assert(i >= 0 && i < 65536);
    return uint16_t(i);
}

// The (2, 3) torus knot, scaled to about 56 units from the centre.
V3 trefoil(double a)
{
    const double r = 2.0 + std::cos(3.0 * a);
    return V3{r * std::cos(2.0 * a), std::sin(3.0 * a), r * std::sin(2.0 * a)} * 19.0;
}

// Small box standing beside the knot in the same file, so that the demo's
// reader has an object to pass over.
MeshObject makeLamp()
{
    MeshObject m{"Lamp01", "LAMP", {}, {}, {}};
    for (int i = 0; i < 8; ++i) {
        m.positions.push_back(quantised(V3{i & 1 ? 5.0 : -5.0, i & 2 ? 125.0 : 115.0, i & 4 ? 5.0 : -5.0}));
        m.uv.push_back({float(i & 1), float((i >> 1) & 1)});
    }
    // Each side as two triangles, counter-clockwise from outside.
    const int quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (const auto& q : quads) {
        m.faces.push_back({index16(q[0]), index16(q[1]), index16(q[2])});
        m.faces.push_back({index16(q[0]), index16(q[2]), index16(q[3])});
    }
    return m;
}

}  // namespace

MeshObject makeKnot()
{
    const int segments = 72, sides = 8;
    const double tube = 10.5;
    MeshObject m{"Object01", "CHROME", {}, {}, {}};

    // Frames carried along the curve without twisting, then the twist left
    // over after one lap spread evenly so that the tube closes on itself.
    std::vector<V3> centre(segments), tangent(segments), normal(segments);
    for (int i = 0; i < segments; ++i) {
        const double a = 2.0 * kPi * i / segments;
        centre[i] = trefoil(a);
        tangent[i] = unit(trefoil(a + 1e-4) - trefoil(a - 1e-4));
    }
    normal[0] = unit(cross(tangent[0], V3{0, 1, 0}));
    for (int i = 1; i < segments; ++i) {
        const V3 n = normal[i - 1];
        normal[i] = unit(n - tangent[i] * dot(n, tangent[i]));
    }
    const V3 carried = unit(normal[segments - 1] - tangent[0] * dot(normal[segments - 1], tangent[0]));
    const double leftover = std::atan2(dot(cross(carried, normal[0]), tangent[0]), dot(carried, normal[0]));

    for (int i = 0; i < segments; ++i) {
        const double twist = leftover * i / segments;
        const V3 n = normal[i], b = cross(tangent[i], normal[i]);
        for (int j = 0; j < sides; ++j) {
            const double a = 2.0 * kPi * j / sides + twist;
            const V3 out = n * std::cos(a) + b * std::sin(a);
            m.positions.push_back(quantised(centre[i] + out * tube));
            m.uv.push_back({float(i) / segments, float(j) / sides});
        }
    }
    for (int i = 0; i < segments; ++i) {
        const int i1 = (i + 1) % segments;
        for (int j = 0; j < sides; ++j) {
            const int j1 = (j + 1) % sides;
            const int a = i * sides + j, b = i1 * sides + j, c = i1 * sides + j1, d = i * sides + j1;
            // Ring angle grows around the tangent, so (a, d, c) turns outward.
            m.faces.push_back({index16(a), index16(d), index16(c)});
            m.faces.push_back({index16(a), index16(c), index16(b)});
        }
    }
    return m;
}

MeshObject makeBlob()
{
    const int rings = 40, segments = 64;
    MeshObject m{"Clay Surfa", "CLAY", {}, {}, {}};
    struct Lump {
        V3 dir;
        double height, width;
    };
    const Lump lumps[] = {
        {unit(V3{1, 0.4, 0.2}), 20.0, 0.14},    {unit(V3{-0.6, 0.8, -0.3}), 17.0, 0.13},
        {unit(V3{-0.2, -0.9, 0.5}), 18.0, 0.16}, {unit(V3{0.1, 0.2, -1}), 14.0, 0.12},
        {unit(V3{-1, -0.2, 0.6}), 13.0, 0.14},    {unit(V3{0.5, -0.5, -0.7}), -8.0, 0.25},
        {unit(V3{0.3, 0.9, 0.5}), 11.0, 0.1},    {unit(V3{0.7, -0.3, 0.8}), -6.0, 0.2},
    };
    auto radius = [&](V3 d) {
        double r = 54.0 + 4.0 * std::sin(3.0 * d.x + 1.0) * std::sin(2.5 * d.y + 2.0 * d.z);
        for (const Lump& l : lumps) r += l.height * std::exp((dot(d, l.dir) - 1.0) / l.width);
        return r;
    };
    // A latitude-longitude grid whose seam column and pole rows carry their
    // own vertices, so the texture wraps twice around and once top to bottom.
    for (int i = 0; i <= rings; ++i) {
        const double theta = kPi * i / rings;
        for (int j = 0; j <= segments; ++j) {
            const double phi = 2.0 * kPi * (j % segments) / segments;
            const V3 d{std::sin(theta) * std::cos(phi), std::cos(theta), -std::sin(theta) * std::sin(phi)};
            m.positions.push_back(quantised(d * radius(d)));
            m.uv.push_back({2.0f * float(j) / segments, float(i) / rings});
        }
    }
    const int row = segments + 1;
    for (int i = 0; i < rings; ++i) {
        for (int j = 0; j < segments; ++j) {
            const int a = i * row + j, b = (i + 1) * row + j, c = (i + 1) * row + j + 1, d = i * row + j + 1;
            if (i != 0) m.faces.push_back({index16(a), index16(b), index16(d)});
            if (i != rings - 1) m.faces.push_back({index16(d), index16(b), index16(c)});
        }
    }
    return m;
}

std::vector<ModelAsset> modelAssets()
{
    return {
        {"obj03.3ds", "Object01", {makeLamp(), makeKnot()}},
        {"metablob3ds.3ds", "Clay Surfa", {makeBlob()}},
    };
}

namespace {

// A chunk under construction: its own data, then its children.
struct Chunk {
    uint16_t id;
    std::vector<uint8_t> data;
    std::vector<Chunk> children;

    explicit Chunk(uint16_t chunkId) : id(chunkId) {}
    void u16(uint16_t v) { data.insert(data.end(), {uint8_t(v & 0xFF), uint8_t(v >> 8)}); }
    void u32(uint32_t v)
    {
        u16(uint16_t(v & 0xFFFF));
        u16(uint16_t(v >> 16));
    }
    void f32(float f)
    {
        uint32_t bits;
        static_assert(sizeof bits == sizeof f, "float must be 32 bits");
        std::memcpy(&bits, &f, sizeof bits);
        u32(bits);
    }
    void str(const std::string& s)
    {
        data.insert(data.end(), s.begin(), s.end());
        data.push_back(0);
    }
    void write(std::vector<uint8_t>& out) const
    {
        const size_t start = out.size();
        out.insert(out.end(), 6, 0);
        out.insert(out.end(), data.begin(), data.end());
        for (const Chunk& c : children) c.write(out);
        const uint32_t length = uint32_t(out.size() - start);
        const uint8_t header[6] = {uint8_t(id & 0xFF), uint8_t(id >> 8), uint8_t(length & 0xFF),
                                   uint8_t(length >> 8), uint8_t(length >> 16), uint8_t(length >> 24)};
        std::memcpy(&out[start], header, 6);
    }
};

Chunk namedObject(const MeshObject& m)
{
    assert(m.positions.size() < 65536 && m.faces.size() < 65536 && m.uv.size() == m.positions.size());
    assert(m.name.size() < 32 && m.material.size() < 20);
    Chunk vertices(0x4110);
    vertices.u16(uint16_t(m.positions.size()));
    for (const auto& p : m.positions) {
        // Model (x, y, z) is file (x, -z, y); the reader turns it back.
        vertices.f32(p[0]);
        vertices.f32(p[2] == 0.0f ? 0.0f : -p[2]);
        vertices.f32(p[1]);
    }
    Chunk mapping(0x4140);
    mapping.u16(uint16_t(m.uv.size()));
    for (const auto& t : m.uv) {
        // The reader negates the second coordinate.
        mapping.f32(t[0]);
        mapping.f32(t[1] == 0.0f ? 0.0f : -t[1]);
    }
    Chunk axes(0x4160);
    for (float f : {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f}) axes.f32(f);
    Chunk faces(0x4120);
    faces.u16(uint16_t(m.faces.size()));
    for (const auto& f : m.faces) {
        faces.u16(f[0]);
        faces.u16(f[1]);
        faces.u16(f[2]);
        faces.u16(0x0007);  // all three edges visible
    }
    Chunk group(0x4130);
    group.str(m.material);
    group.u16(uint16_t(m.faces.size()));
    for (size_t i = 0; i < m.faces.size(); ++i) group.u16(uint16_t(i));
    Chunk smoothing(0x4150);
    for (size_t i = 0; i < m.faces.size(); ++i) smoothing.u32(1);
    faces.children = {group, smoothing};

    Chunk mesh(0x4100);
    mesh.children = {vertices, mapping, axes, faces};
    Chunk object(0x4000);
    object.str(m.name);
    object.children = {mesh};
    return object;
}

}  // namespace

std::vector<uint8_t> encode3DS(const std::vector<MeshObject>& objects)
{
    Chunk version(0x0002);
    version.u32(3);
    Chunk meshVersion(0x3D3E);
    meshVersion.u32(3);
    Chunk scale(0x0100);
    scale.f32(1.0f);
    Chunk editor(0x3D3D);
    editor.children = {meshVersion, scale};
    for (const MeshObject& m : objects) editor.children.push_back(namedObject(m));
    Chunk top(0x4D4D);
    top.children = {version, editor};
    std::vector<uint8_t> out;
    top.write(out);
    return out;
}

}  // namespace assetgen
