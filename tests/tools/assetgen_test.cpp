// The asset generator: the committed data files are exactly what it writes,
// the images have the layout the decoder reads, and the meshes are what the
// scenes need (the light-volume object closed, welded and with a silhouette
// that fits the volume mesh).
#include "assetgen/assets.h"
#include "assetgen/model3ds.h"
#include "assetgen/textures.h"
#include "assets/tga.h"
#include "support/child.h"

#include <gtest/gtest.h>
#include <lib3ds/file.h>
#include <lib3ds/mesh.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <unistd.h>
#include <string>
#include <vector>

namespace {

const std::string kData = std::string(VORNE_SOURCE_DIR) + "/data/";

std::vector<uint8_t> readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::set<std::string> filesIn(const std::string& dir)
{
    std::set<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') names.insert(e->d_name);
        closedir(d);
    }
    return names;
}

void removeTree(const std::string& dir)
{
    for (const std::string& name : filesIn(dir)) std::remove((dir + "/" + name).c_str());
    rmdir(dir.c_str());
}

// Every asset the demo reads, as the generator names them.
std::set<std::string> expectedAssets()
{
    std::set<std::string> names;
    for (const assetgen::AssetFile& f : assetgen::assetFiles()) names.insert(f.fileName);
    return names;
}

TEST(AssetGenerator, RegeneratesDataByteForByte)
{
    char pattern[] = "/tmp/vorne-assetgen-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string out = pattern;
    const ChildResult run = runProgram(".", {VORNE_ASSETGEN_BINARY, out});
    ASSERT_EQ(run.status, 0) << run.output;

    const std::set<std::string> expected = expectedAssets();
    EXPECT_EQ(expected.size(), 11u);
    EXPECT_EQ(filesIn(out), expected);
    for (const std::string& name : expected) {
        EXPECT_NE(run.output.find(out + "/" + name), std::string::npos) << "no progress line for " << name;
        const std::vector<uint8_t> fresh = readBytes(out + "/" + name);
        const std::vector<uint8_t> committed = readBytes(kData + name);
        EXPECT_FALSE(fresh.empty()) << name;
        EXPECT_TRUE(fresh == committed) << name << " differs from data/ (regenerate with assetgen data)";
    }
    removeTree(out);
}

TEST(AssetGenerator, RefusesAMissingOutputDirectory)
{
    const ChildResult run = runProgram(".", {VORNE_ASSETGEN_BINARY, "/nonexistent-vorne-dir/x"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find("cannot create"), std::string::npos) << run.output;
}

bool powerOfTwo(unsigned n) { return n != 0 && (n & (n - 1)) == 0; }

// Each committed image has the plain header the decoder assumes, the exact
// length, and decodes to the pixels the generator drew.
TEST(AssetGenerator, ImagesDecodeToWhatWasDrawn)
{
    for (const assetgen::TextureAsset& t : assetgen::textureAssets()) {
        SCOPED_TRACE(t.fileName);
        const assetgen::Image image = t.make();
        std::vector<uint8_t> file = readBytes(kData + t.fileName);
        ASSERT_GE(file.size(), 18u);
        const unsigned width = file[12] | file[13] << 8, height = file[14] | file[15] << 8;
        const unsigned depth = file[16];
        EXPECT_EQ(file[0], 0) << "image ID";
        EXPECT_EQ(file[1], 0) << "colour map";
        EXPECT_EQ(file[2], 2) << "image type";
        EXPECT_EQ(file[17] & 0x30, image.topFirst ? 0x20 : 0) << "origin bits";
        EXPECT_EQ(depth, image.alpha ? 32u : 24u);
        EXPECT_TRUE(powerOfTwo(width) && powerOfTwo(height)) << width << "x" << height;
        EXPECT_EQ(width, unsigned(image.width));
        EXPECT_EQ(height, unsigned(image.height));
        ASSERT_EQ(file.size(), 18u + size_t(width) * height * depth / 8);

        unsigned w = 0, h = 0, bpp = 0;
        unsigned char* pixels = loadTGA(file.data(), int(file.size()), w, h, bpp);
        ASSERT_NE(pixels, nullptr);
        EXPECT_EQ(w, width);
        EXPECT_EQ(h, height);
        EXPECT_EQ(bpp, depth);
        const int channels = image.alpha ? 4 : 3;
        size_t mismatches = 0;
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x)
                for (int c = 0; c < channels; ++c)
                    if (pixels[(size_t(y) * image.width + x) * channels + c] != assetgen::quantise(image.at(x, y)[c]))
                        ++mismatches;
        EXPECT_EQ(mismatches, 0u);
        delete[] pixels;
    }
}

// A few properties each image needs for the way the demo draws it.
TEST(AssetGenerator, ImagesFitTheirUse)
{
    std::map<std::string, assetgen::Image> images;
    for (const assetgen::TextureAsset& t : assetgen::textureAssets()) images.emplace(t.fileName, t.make());
    auto luma = [](const assetgen::Image& img, int x, int y) {
        const float* p = img.at(x, y);
        return p[0] + p[1] + p[2];
    };
    // The shaft texture is gone at v = 0.99 (its last rows, which the filter
    // reaches from there) and brightest near the object.
    const assetgen::Image& shaft = images.at("alpha01.tga");
    for (int y = shaft.height - 3; y < shaft.height; ++y)
        for (int x = 0; x < shaft.width; ++x) {
            EXPECT_EQ(assetgen::quantise(luma(shaft, x, y)), 0) << x << "," << y;
            EXPECT_EQ(assetgen::quantise(shaft.at(x, y)[3]), 0) << x << "," << y;
        }
    EXPECT_GT(luma(shaft, shaft.width / 2, 2), 1.0f);
    EXPECT_LT(luma(shaft, 0, 2), 0.2f * luma(shaft, shaft.width / 2, 2));

    // The title and the ribbon are drawn additively: black round the border.
    for (const char* name : {"vorne.tga", "enviroment04.tga"}) {
        const assetgen::Image& img = images.at(name);
        for (int x = 0; x < img.width; ++x)
            EXPECT_EQ(assetgen::quantise(luma(img, x, 0)) + assetgen::quantise(luma(img, x, img.height - 1)), 0)
                << name;
        for (int y = 0; y < img.height; ++y)
            EXPECT_EQ(assetgen::quantise(luma(img, 0, y)) + assetgen::quantise(luma(img, img.width - 1, y)), 0)
                << name;
    }

    // The wall scrolls and repeats: across the wrap, in both directions, it
    // changes no more than across a seam between panels inside the picture.
    const assetgen::Image& wall = images.at("darkwall.tga");
    float wrapRows = 0, innerRows = 0, wrapColumns = 0, innerColumns = 0;
    const int midY = wall.height / 2, midX = wall.width / 2;
    for (int i = 0; i < wall.width; ++i) {
        wrapRows += std::fabs(luma(wall, i, 0) - luma(wall, i, wall.height - 1));
        innerRows += std::fabs(luma(wall, i, midY) - luma(wall, i, midY - 1));
    }
    for (int i = 0; i < wall.height; ++i) {
        wrapColumns += std::fabs(luma(wall, 0, i) - luma(wall, wall.width - 1, i));
        innerColumns += std::fabs(luma(wall, midX, i) - luma(wall, midX - 1, i));
    }
    EXPECT_LT(wrapRows, 1.5f * innerRows);
    EXPECT_LT(wrapColumns, 1.5f * innerColumns);

    // Sphere maps are bright in the middle of the disc, where a surface facing
    // the viewer looks.
    for (const char* name : {"envmap.tga", "sphere.tga", "waterenv.tga"}) {
        const assetgen::Image& img = images.at(name);
        float sum = 0;
        for (int y = img.height * 3 / 8; y < img.height * 5 / 8; ++y)
            for (int x = img.width * 3 / 8; x < img.width * 5 / 8; ++x) sum += luma(img, x, y);
        EXPECT_GT(sum / float(img.width * img.height / 16), 0.6f) << name;
    }
}

struct LoadedMesh {
    std::vector<std::array<double, 3>> positions;  // demo model space
    std::vector<std::array<int, 3>> faces;
};

// Reads object `name` through lib3ds and turns it into the demo's axes.
LoadedMesh loadWithLib3ds(Lib3dsFile* file, const char* name)
{
    LoadedMesh mesh;
    Lib3dsMesh* m = lib3ds_file_mesh_by_name(file, name);
    if (!m) return mesh;
    for (unsigned i = 0; i < m->points; ++i) {
        const float* p = m->pointL[i].pos;
        mesh.positions.push_back({p[0], p[2], -p[1]});
    }
    for (unsigned i = 0; i < m->faces; ++i)
        mesh.faces.push_back({m->faceL[i].points[0], m->faceL[i].points[1], m->faceL[i].points[2]});
    return mesh;
}

TEST(AssetGenerator, MeshFilesHoldTheWrittenObjects)
{
    for (const assetgen::ModelAsset& asset : assetgen::modelAssets()) {
        SCOPED_TRACE(asset.fileName);
        Lib3dsFile* file = lib3ds_file_load((kData + asset.fileName).c_str());
        ASSERT_NE(file, nullptr);
        size_t objects = 0;
        for (Lib3dsMesh* m = file->meshes; m; m = m->next) ++objects;
        EXPECT_EQ(objects, asset.objects.size());
        bool lookedUpFound = false;
        for (const assetgen::MeshObject& o : asset.objects) {
            SCOPED_TRACE(o.name);
            lookedUpFound = lookedUpFound || o.name == asset.objectName;
            Lib3dsMesh* m = lib3ds_file_mesh_by_name(file, o.name.c_str());
            ASSERT_NE(m, nullptr);
            ASSERT_EQ(m->points, o.positions.size());
            ASSERT_EQ(m->faces, o.faces.size());
            ASSERT_EQ(m->texels, o.uv.size());
            EXPECT_LT(m->points, 65536u);
            EXPECT_LT(m->faces, 65536u);
            // File axes: model (x, y, z) is stored as (x, -z, y); the second
            // mapping coordinate is stored negated.
            for (size_t i = 0; i < o.positions.size(); ++i) {
                EXPECT_EQ(m->pointL[i].pos[0], o.positions[i][0]);
                EXPECT_EQ(m->pointL[i].pos[1], -o.positions[i][2]);
                EXPECT_EQ(m->pointL[i].pos[2], o.positions[i][1]);
                EXPECT_EQ(m->texelL[i][0], o.uv[i][0]);
                EXPECT_EQ(m->texelL[i][1], -o.uv[i][1]);
            }
            for (size_t f = 0; f < o.faces.size(); ++f)
                for (int k = 0; k < 3; ++k) EXPECT_EQ(m->faceL[f].points[k], o.faces[f][k]);
        }
        EXPECT_TRUE(lookedUpFound);
        lib3ds_file_free(file);
    }
}

using Vec = std::array<double, 3>;
Vec sub(const Vec& a, const Vec& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
double dot(const Vec& a, const Vec& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
Vec cross(const Vec& a, const Vec& b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
Vec unit(const Vec& a)
{
    const double l = std::sqrt(dot(a, a));
    return l > 0 ? Vec{a[0] / l, a[1] / l, a[2] / l} : Vec{1, 0, 0};
}

// Faces per undirected edge, and how often each directed edge occurs.
struct EdgeUse {
    std::map<std::pair<int, int>, std::vector<int>> faces;
    std::map<std::pair<int, int>, int> directed;
};

EdgeUse edgeUse(const LoadedMesh& m)
{
    EdgeUse use;
    for (size_t f = 0; f < m.faces.size(); ++f)
        for (int i = 0; i < 3; ++i) {
            const int a = m.faces[f][i], b = m.faces[f][(i + 1) % 3];
            use.faces[{std::min(a, b), std::max(a, b)}].push_back(int(f));
            ++use.directed[{a, b}];
        }
    return use;
}

double signedVolume(const LoadedMesh& m)
{
    double v = 0;
    for (const auto& f : m.faces) v += dot(m.positions[f[0]], cross(m.positions[f[1]], m.positions[f[2]])) / 6;
    return v;
}

double maxRadius(const LoadedMesh& m)
{
    double r = 0;
    for (const Vec& p : m.positions) r = std::max(r, std::sqrt(dot(p, p)));
    return r;
}

struct LoadedFile {
    Lib3dsFile* file;
    explicit LoadedFile(const std::string& name) : file(lib3ds_file_load((kData + name).c_str())) {}
    ~LoadedFile() { lib3ds_file_free(file); }
};

TEST(AssetGenerator, VolumeObjectIsClosedWeldedAndOutwardFacing)
{
    LoadedFile f("obj03.3ds");
    ASSERT_NE(f.file, nullptr);
    const LoadedMesh m = loadWithLib3ds(f.file, "Object01");
    ASSERT_GE(m.faces.size(), 300u);
    ASSERT_LE(m.faces.size(), 2000u);
    const EdgeUse use = edgeUse(m);
    for (const auto& e : use.faces) EXPECT_EQ(e.second.size(), 2u) << e.first.first << "-" << e.first.second;
    // Consistent windings: each directed edge once, its reverse in the neighbour.
    for (const auto& d : use.directed) EXPECT_EQ(d.second, 1) << d.first.first << "->" << d.first.second;
    EXPECT_GT(signedVolume(m), 0.0) << "faces wind clockwise seen from outside";
    EXPECT_GE(maxRadius(m), 60.0);
    EXPECT_LE(maxRadius(m), 80.0);
}

// The volume mesh holds 250 quads: the silhouette seen from the light's path
// (100 sin 0.65t, 100 cos 0.75t, 100) must never need more.
TEST(AssetGenerator, VolumeObjectSilhouetteFitsTheVolumeMesh)
{
    LoadedFile f("obj03.3ds");
    ASSERT_NE(f.file, nullptr);
    const LoadedMesh m = loadWithLib3ds(f.file, "Object01");
    ASSERT_FALSE(m.faces.empty());
    std::vector<Vec> normals;
    for (const auto& t : m.faces)
        normals.push_back(unit(cross(sub(m.positions[t[1]], m.positions[t[0]]), sub(m.positions[t[2]], m.positions[t[0]]))));
    const EdgeUse use = edgeUse(m);
    int most = 0, least = 1 << 30;
    // The path closes after 40π seconds (0.65 = 13/20, 0.75 = 15/20); sample
    // one lap densely.
    const int samples = 40000;
    for (int s = 0; s < samples; ++s) {
        const double t = 40.0 * 3.14159265358979 * s / samples;
        const Vec light = {100 * std::sin(0.65 * t), 100 * std::cos(0.75 * t), 100};
        int count = 0;
        for (const auto& e : use.faces) {
            const Vec d = unit(sub(light, m.positions[e.first.first]));
            if (dot(d, normals[e.second[0]]) * dot(d, normals[e.second[1]]) < 0) ++count;
        }
        most = std::max(most, count);
        least = std::min(least, count);
    }
    EXPECT_LE(most, 250);
    EXPECT_GT(least, 20) << "the object should cast shafts from every light position";
}

TEST(AssetGenerator, BlobIsOutwardFacingWithMappingInRange)
{
    LoadedFile f("metablob3ds.3ds");
    ASSERT_NE(f.file, nullptr);
    const LoadedMesh m = loadWithLib3ds(f.file, "Clay Surfa");
    ASSERT_FALSE(m.faces.empty());
    EXPECT_GT(signedVolume(m), 0.0);
    // Star-shaped around the centre: every face turns away from it.
    size_t inward = 0;
    for (const auto& t : m.faces) {
        const Vec n = cross(sub(m.positions[t[1]], m.positions[t[0]]), sub(m.positions[t[2]], m.positions[t[0]]));
        if (dot(n, m.positions[t[0]]) <= 0) ++inward;
    }
    EXPECT_EQ(inward, 0u);
    EXPECT_GE(maxRadius(m), 50.0);
    EXPECT_LE(maxRadius(m), 80.0);
    Lib3dsMesh* raw = lib3ds_file_mesh_by_name(f.file, "Clay Surfa");
    for (unsigned i = 0; i < raw->texels; ++i) {
        EXPECT_GE(raw->texelL[i][0], 0.0f);
        EXPECT_LE(raw->texelL[i][0], 2.0f);
        EXPECT_GE(-raw->texelL[i][1], 0.0f);
        EXPECT_LE(-raw->texelL[i][1], 1.0f);
    }
}

}  // namespace
