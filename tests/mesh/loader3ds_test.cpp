// The 3DS reader on small files written here, on damaged files, and against
// an independent reader (lib3ds) on the committed and on generated files.
#include "mesh/loader3ds.h"
#include "mesh/meshbase.h"

#include <gtest/gtest.h>
#include <lib3ds/file.h>
#include <lib3ds/mesh.h>

#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
using Vec3 = std::array<float, 3>;
using UV = std::array<float, 2>;
using Face = std::array<uint16_t, 3>;

// ---- a tiny 3DS writer ----------------------------------------------------

Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Bytes u16(unsigned v) { return {uint8_t(v), uint8_t(v >> 8)}; }
Bytes u32(uint32_t v) { return u16(v & 0xffff) + u16(v >> 16); }
Bytes f32(float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return u32(bits);
}
Bytes cstr(const std::string& s)
{
    Bytes b(s.begin(), s.end());
    b.push_back(0);
    return b;
}

// A chunk with a correct length field, unless `length` overrides it.
Bytes chunk(unsigned id, const Bytes& body, int64_t length = -1)
{
    return u16(id) + u32(length < 0 ? uint32_t(6 + body.size()) : uint32_t(length)) + body;
}

Bytes vertexList(const std::vector<Vec3>& v)
{
    Bytes b = u16(unsigned(v.size()));
    for (const Vec3& p : v) b = b + f32(p[0]) + f32(p[1]) + f32(p[2]);
    return chunk(0x4110, b);
}

Bytes mappingList(const std::vector<UV>& uv)
{
    Bytes b = u16(unsigned(uv.size()));
    for (const UV& t : uv) b = b + f32(t[0]) + f32(t[1]);
    return chunk(0x4140, b);
}

Bytes faceList(const std::vector<Face>& faces, const Bytes& children = {})
{
    Bytes b = u16(unsigned(faces.size()));
    for (const Face& f : faces) b = b + u16(f[0]) + u16(f[1]) + u16(f[2]) + u16(7);
    return chunk(0x4120, b + children);
}

Bytes materialGroup(const std::string& name, const std::vector<uint16_t>& faces)
{
    Bytes b = cstr(name) + u16(unsigned(faces.size()));
    for (uint16_t f : faces) b = b + u16(f);
    return chunk(0x4130, b);
}

Bytes triMesh(const Bytes& children) { return chunk(0x4100, children); }
Bytes object(const std::string& name, const Bytes& children) { return chunk(0x4000, cstr(name) + children); }
Bytes file3ds(const Bytes& objects)
{
    return chunk(0x4D4D, chunk(0x0002, u32(3)) + chunk(0x3D3D, chunk(0x3D3E, u32(3)) + objects));
}

// One triangle-mesh object in file axes.
struct Object {
    std::string name;
    std::vector<Vec3> positions;
    std::vector<UV> uv;
    std::vector<Face> faces;
};

Bytes encode(const Object& o)
{
    return object(o.name, triMesh(vertexList(o.positions) + mappingList(o.uv) +
                                  faceList(o.faces, materialGroup("Mat", {0}))));
}

const Object square = {"Square",
                       {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}},
                       {{0, 0}, {1, 0}, {1, 1}, {0, 1}},
                       {{0, 1, 2}, {0, 2, 3}}};

// ---- loading and checking -------------------------------------------------

// Loads from a heap copy of exactly the file's size, so that the address
// sanitizer catches any read past its end.
struct Loaded {
    MeshBase mesh;
    bool result = false;

    Loaded(const Bytes& file, const std::string& name)
    {
        unsigned char* data = new unsigned char[file.size()];
        if (!file.empty()) std::memcpy(data, file.data(), file.size());
        std::vector<char> n(name.begin(), name.end());
        n.push_back(0);
        result = mesh.load(data, int(file.size()), n.data(), 0, 0);
        delete[] data;
    }
    ~Loaded() { mesh.destroy(); }
};

void expectEmpty(const MeshBase& m)
{
    EXPECT_EQ(m.vertexCount, 0);
    EXPECT_EQ(m.indexCount, 0);
    EXPECT_EQ(m.vertices, nullptr);
    EXPECT_EQ(m.indices, nullptr);
    EXPECT_TRUE(m.triangles.empty());
}

// The object's first `vertices` positions (file axes turned into the mesh's),
// its first `mapped` mapping coordinates and its first `faces` faces.
void expectPrefixOf(const MeshBase& m, const Object& o, int vertices, int mapped, int faces)
{
    ASSERT_EQ(m.vertexCount, vertices);
    for (int i = 0; i < vertices; i++) {
        const Vec3& p = o.positions[i];
        EXPECT_EQ(m.vertices[i].position.x, p[0]) << i;
        EXPECT_EQ(m.vertices[i].position.y, p[2]) << i;
        EXPECT_EQ(m.vertices[i].position.z, -p[1]) << i;
        EXPECT_EQ(m.vertices[i].u, i < mapped ? o.uv[i][0] : 0.0f) << i;
        EXPECT_EQ(m.vertices[i].v, i < mapped ? -o.uv[i][1] : 0.0f) << i;
    }
    ASSERT_EQ(m.indexCount, 3 * faces);
    ASSERT_EQ(int(m.triangles.size()), faces);
    for (int f = 0; f < faces; f++)
        for (int k = 0; k < 3; k++) {
            EXPECT_EQ(m.indices[3 * f + k], o.faces[f][k]) << f;
            EXPECT_EQ(m.triangles[f].vertex[k], o.faces[f][k]) << f;
        }
}

// ---- well-formed files ----------------------------------------------------

TEST(Loader3ds, ReadsTheRequestedObjectWhereverItIs)
{
    const Object box = {"Box", {{9, 9, 9}, {8, 8, 8}, {7, 7, 7}}, {}, {{2, 1, 0}}};
    for (bool squareFirst : {true, false}) {
        SCOPED_TRACE(squareFirst);
        Bytes objects = squareFirst ? encode(square) + encode(box) : encode(box) + encode(square);
        Loaded l(file3ds(objects), "Square");
        EXPECT_TRUE(l.result);
        expectPrefixOf(l.mesh, square, 4, 4, 2);
        EXPECT_EQ(l.mesh.vertexCapacity, 4);
        EXPECT_EQ(l.mesh.indexCapacity, 6);
    }
}

TEST(Loader3ds, NamesMatchExactlyAndAMissingObjectLeavesTheMeshEmpty)
{
    for (const char* name : {"square", "SQUARE", "Squar", "Square ", ""}) {
        SCOPED_TRACE(name);
        testing::internal::CaptureStdout();
        Loaded l(file3ds(encode(square)), name);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_FALSE(l.result);
        expectEmpty(l.mesh);
    }
}

TEST(Loader3ds, TurnsFileAxesAndNegatesTheSecondMappingCoordinate)
{
    Object o = {"O", {{1, 2, 3}}, {{0.25f, 0.75f}}, {{0, 0, 0}}};
    Loaded l(file3ds(encode(o)), "O");
    ASSERT_EQ(l.mesh.vertexCount, 1);
    const Vertex& v = l.mesh.vertices[0];
    EXPECT_EQ(v.position.x, 1.0f);
    EXPECT_EQ(v.position.y, 3.0f);
    EXPECT_EQ(v.position.z, -2.0f);
    EXPECT_EQ(v.u, 0.25f);
    EXPECT_EQ(v.v, -0.75f);
    EXPECT_EQ(v.normal.x, 0.0f);
    EXPECT_EQ(v.normal.y, 0.0f);
    EXPECT_EQ(v.normal.z, 0.0f);
}

TEST(Loader3ds, KeepsFaceOrderAndIndexOrder)
{
    Object o = {"O", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, {}, {{3, 1, 2}, {0, 2, 1}, {2, 3, 0}}};
    Loaded l(file3ds(encode(o)), "O");
    expectPrefixOf(l.mesh, o, 4, 0, 3);
}

// Inside the mesh: a vertex-list id with length 3 (nothing read inside, the
// next header follows its 6 bytes), and a face list holding a material
// group and a smoothing-group chunk that change nothing.
TEST(Loader3ds, PassesOverShortChunksMaterialGroupsAndSmoothingGroups)
{
    Bytes smoothing = chunk(0x4150, u32(1) + u32(1));
    Bytes mesh = triMesh(chunk(0x4110, {}, 3) + vertexList(square.positions) + mappingList(square.uv) +
                         faceList(square.faces, materialGroup("Mat", {0, 1}) + smoothing));
    Loaded l(file3ds(object("Square", mesh)), "Square");
    EXPECT_TRUE(l.result);
    expectPrefixOf(l.mesh, square, 4, 4, 2);
}

TEST(Loader3ds, AMatchingObjectWithoutATriangleMeshIsFoundButEmpty)
{
    Bytes light = chunk(0x4600, f32(1) + f32(2) + f32(3));
    Loaded found(file3ds(object("Lamp", light)), "Lamp");
    EXPECT_TRUE(found.result);
    expectEmpty(found.mesh);

    Loaded childless(file3ds(object("Lamp", {})), "Lamp");
    EXPECT_FALSE(childless.result);
}

TEST(Loader3ds, TheLaterOfTwoObjectsWithTheSameNameWins)
{
    Object second = {"Square", {{5, 6, 7}, {8, 9, 10}, {11, 12, 13}}, {{0.5f, 0.5f}}, {{2, 0, 1}}};
    Loaded l(file3ds(encode(square) + encode(second)), "Square");
    EXPECT_TRUE(l.result);
    expectPrefixOf(l.mesh, second, 3, 1, 1);
}

// Names are held in 32 bytes (object) and 20 bytes (material), terminator
// included; longer ones are cut, and reading goes on after their terminator.
TEST(Loader3ds, CutsLongNames)
{
    const std::string longName(40, 'n');
    Bytes mesh = triMesh(vertexList(square.positions) +
                         faceList(square.faces, materialGroup(std::string(60, 'm'), {0})) +
                         mappingList(square.uv));
    Bytes file = file3ds(object(longName, mesh));
    Loaded cut(file, longName.substr(0, 31));
    EXPECT_TRUE(cut.result);
    expectPrefixOf(cut.mesh, square, 4, 4, 2);

    Loaded whole(file, longName);
    EXPECT_FALSE(whole.result);
}

// ---- bounded reading ------------------------------------------------------

TEST(Loader3ds, MappingCoordinatesOnlyReachVerticesAlreadyRead)
{
    std::vector<UV> five = {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}};
    Object o = square;
    o.uv = five;
    // More entries than vertices: the first four are used.
    Loaded longer(file3ds(object("O", triMesh(vertexList(o.positions) + mappingList(five)))), "O");
    expectPrefixOf(longer.mesh, o, 4, 4, 0);
    // Before the vertex list: nothing to map yet.
    Loaded early(file3ds(object("O", triMesh(mappingList(five) + vertexList(o.positions)))), "O");
    expectPrefixOf(early.mesh, o, 4, 0, 0);
}

TEST(Loader3ds, DropsFacesThatNameMissingVertices)
{
    Object o = {"O", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {}, {{0, 1, 2}, {0, 1, 3}, {2, 1, 0}, {65535, 0, 1}}};
    Loaded l(file3ds(encode(o)), "O");
    Object kept = o;
    kept.faces = {{0, 1, 2}, {2, 1, 0}};
    expectPrefixOf(l.mesh, kept, 3, 0, 2);
    // Faces read before the vertex list are checked against it all the same.
    Loaded early(file3ds(object("O", triMesh(faceList(o.faces) + vertexList(o.positions)))), "O");
    expectPrefixOf(early.mesh, kept, 3, 0, 2);
}

// Layout of the damage fixture: offsets of the length and count fields, and
// where each list's records start.
struct Layout {
    Bytes file;
    std::vector<size_t> lengthFields;
    std::vector<size_t> countFields;
    size_t vertexData, mappingData, faceData;
};

Layout damageFixture()
{
    Layout l;
    Bytes vertices = vertexList(square.positions);
    Bytes mapping = mappingList(square.uv);
    Bytes faces = faceList(square.faces, materialGroup("Mat", {0, 1}));
    Bytes mesh = triMesh(vertices + mapping + faces);
    Bytes obj = object(square.name, mesh);
    Bytes editor = chunk(0x3D3D, obj);
    l.file = chunk(0x4D4D, editor);
    // main(6) editor(6) object(6) name(7) mesh(6) vertices...
    size_t objectAt = 12, meshAt = objectAt + 6 + 7, vertexAt = meshAt + 6;
    size_t mappingAt = vertexAt + vertices.size(), faceAt = mappingAt + mapping.size();
    size_t groupAt = faceAt + 6 + 2 + 8 * square.faces.size();
    l.lengthFields = {2, 8, objectAt + 2, meshAt + 2, vertexAt + 2, mappingAt + 2, faceAt + 2, groupAt + 2};
    l.countFields = {vertexAt + 6, mappingAt + 6, faceAt + 6};
    l.vertexData = vertexAt + 8;
    l.mappingData = mappingAt + 8;
    l.faceData = faceAt + 8;
    return l;
}

// Whole records of a list that lie before `cut`.
int recordsBefore(size_t cut, size_t dataStart, size_t recordBytes, int count)
{
    if (cut < dataStart) return 0;
    return std::min<int>(count, int((cut - dataStart) / recordBytes));
}

TEST(Loader3ds, ATruncatedFileKeepsEveryWholeRecordBeforeTheCut)
{
    const Layout l = damageFixture();
    ASSERT_EQ(l.file.size(), l.faceData + 8 * 2 + 6 + 4 + 2 + 4);
    for (size_t cut = 0; cut <= l.file.size(); cut++) {
        SCOPED_TRACE(cut);
        Loaded loaded(Bytes(l.file.begin(), l.file.begin() + cut), "Square");
        int vertices = recordsBefore(cut, l.vertexData, 12, 4);
        int mapped = recordsBefore(cut, l.mappingData, 8, 4);
        int faces = recordsBefore(cut, l.faceData, 8, 2);
        expectPrefixOf(loaded.mesh, square, vertices, mapped, faces);
        // Found once the object's first child has a whole header.
        EXPECT_EQ(loaded.result, cut >= l.vertexData - 8);
    }
}

// Each length and count field set to 0, 0xFFFF and 0xFFFFFFFF: no read
// outside the file (the sanitizer build checks), and the lists that lie
// wholly before the damaged field come out intact.
TEST(Loader3ds, DamagedLengthsAndCountsKeepWhatCameBefore)
{
    const Layout l = damageFixture();
    struct Field {
        size_t at;
        int bytes;
    };
    std::vector<Field> fields;
    for (size_t at : l.lengthFields) fields.push_back({at, 4});
    for (size_t at : l.countFields) fields.push_back({at, 2});
    for (const Field& field : fields)
        for (uint32_t value : {0u, 0xFFFFu, 0xFFFFFFFFu}) {
            SCOPED_TRACE(testing::Message() << "field at " << field.at << " = " << value);
            Bytes file = l.file;
            for (int b = 0; b < field.bytes; b++) file[field.at + b] = uint8_t(value >> (8 * b));
            Loaded loaded(file, "Square");
            const MeshBase& m = loaded.mesh;
            ASSERT_LE(m.vertexCount, m.vertexCapacity);
            ASSERT_LE(m.indexCount, m.indexCapacity);
            for (int i = 0; i < m.indexCount; i++) ASSERT_LT(m.indices[i], m.vertexCount);
            if (field.at > l.vertexData + 4 * 12) {
                ASSERT_GE(m.vertexCount, 4);
                for (int i = 0; i < 4; i++) {
                    EXPECT_EQ(m.vertices[i].position.x, square.positions[i][0]);
                    EXPECT_EQ(m.vertices[i].position.z, -square.positions[i][1]);
                }
            }
            if (field.at > l.mappingData + 4 * 8) {
                for (int i = 0; i < 4; i++) EXPECT_EQ(m.vertices[i].u, square.uv[i][0]);
            }
            if (field.at > l.faceData + 2 * 8) {
                ASSERT_GE(m.indexCount, 6);
                for (int i = 0; i < 6; i++) EXPECT_EQ(m.indices[i], square.faces[i / 3][i % 3]);
            }
        }
}

TEST(Loader3ds, EmptyAndTinyImagesReadNothing)
{
    for (const Bytes& file : {Bytes{}, Bytes{0x4D}, Bytes{0x4D, 0x4D, 6, 0, 0}, chunk(0x4D4D, {})}) {
        Loaded l(file, "Square");
        EXPECT_FALSE(l.result);
        expectEmpty(l.mesh);
    }
}

TEST(Loader3ds, MemBufferReadsStopAtTheEndOfTheImage)
{
    const unsigned char bytes[] = {0x34, 0x12, 0x78, 0x56, 0xAA};
    MemBuffer b{bytes, 0, 5};
    EXPECT_EQ(b.dword(), 0x56781234u);
    EXPECT_EQ(b.word(), 0u);
    EXPECT_EQ(b.pos, 5);
    b.pos = 4;
    EXPECT_EQ(b.byte(), 0xAA);
    EXPECT_EQ(b.byte(), 0);

    const unsigned char text[] = {'a', 'b', 'c', 0, 'd', 'e'};
    char out[3];
    MemBuffer s{text, 0, 6};
    s.string(out, 3, 6);
    EXPECT_STREQ(out, "ab");
    EXPECT_EQ(s.pos, 4);
    s.string(out, 3, 6);  // no terminator before the end
    EXPECT_STREQ(out, "de");
    EXPECT_EQ(s.pos, 6);
}

// ---- against lib3ds -------------------------------------------------------

std::string tempFile(const Bytes& bytes)
{
    std::string path = testing::TempDir() + "vorne_3ds_XXXXXX";
    int fd = mkstemp(path.data());
    EXPECT_GE(fd, 0);
    EXPECT_EQ(write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    close(fd);
    return path;
}

Bytes readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Same vertices (after the axis change), faces and mapping coordinates as
// lib3ds reads from the file at `path`.
void expectSameAsLib3ds(const std::string& path, const std::string& name)
{
    SCOPED_TRACE(path + " / " + name);
    Lib3dsFile* file = lib3ds_file_load(path.c_str());
    ASSERT_NE(file, nullptr);
    Lib3dsMesh* ref = lib3ds_file_mesh_by_name(file, name.c_str());
    ASSERT_NE(ref, nullptr);
    Loaded l(readBytes(path), name);
    EXPECT_TRUE(l.result);
    const MeshBase& m = l.mesh;
    ASSERT_EQ(unsigned(m.vertexCount), ref->points);
    ASSERT_EQ(unsigned(m.indexCount), 3 * ref->faces);
    ASSERT_LE(ref->texels, ref->points);
    for (unsigned i = 0; i < ref->points; i++) {
        const float* p = ref->pointL[i].pos;
        ASSERT_EQ(m.vertices[i].position.x, p[0]) << i;
        ASSERT_EQ(m.vertices[i].position.y, p[2]) << i;
        ASSERT_EQ(m.vertices[i].position.z, -p[1]) << i;
        ASSERT_EQ(m.vertices[i].u, i < ref->texels ? ref->texelL[i][0] : 0.0f) << i;
        ASSERT_EQ(m.vertices[i].v, i < ref->texels ? -ref->texelL[i][1] : 0.0f) << i;
    }
    for (unsigned f = 0; f < ref->faces; f++)
        for (int k = 0; k < 3; k++) ASSERT_EQ(m.indices[3 * f + k], int(ref->faceL[f].points[k])) << f;
    lib3ds_file_free(file);
}

TEST(Loader3ds, AgreesWithLib3dsOnTheDataFiles)
{
    const std::string data = std::string(VORNE_SOURCE_DIR) + "/data/";
    expectSameAsLib3ds(data + "obj03.3ds", "Object01");
    expectSameAsLib3ds(data + "metablob3ds.3ds", "Clay Surfa");
}

TEST(Loader3ds, AgreesWithLib3dsOnGeneratedFiles)
{
    std::srand(1234);
    auto coordinate = [] { return float(std::rand() % 20001 - 10000) / 64.0f; };
    for (int fileNo = 0; fileNo < 4; fileNo++) {
        std::vector<Object> objects;
        for (int o = 0; o < 3; o++) {
            Object obj;
            obj.name = "Obj" + std::to_string(fileNo) + "_" + std::to_string(o);
            int n = 3 + std::rand() % 300;
            for (int i = 0; i < n; i++) {
                obj.positions.push_back({coordinate(), coordinate(), coordinate()});
                obj.uv.push_back({coordinate() / 100, coordinate() / 100});
            }
            int m = std::rand() % 500;
            for (int f = 0; f < m; f++)
                obj.faces.push_back({uint16_t(std::rand() % n), uint16_t(std::rand() % n), uint16_t(std::rand() % n)});
            objects.push_back(obj);
        }
        Bytes all;
        for (const Object& o : objects) all = all + encode(o);
        std::string path = tempFile(file3ds(all));
        for (const Object& o : objects) expectSameAsLib3ds(path, o.name);
        std::remove(path.c_str());
    }
}

}  // namespace
