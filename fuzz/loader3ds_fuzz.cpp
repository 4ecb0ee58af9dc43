// Fuzz target: MeshBase::load on any byte string, for both object names the
// demo looks up, then normals and adjacency on whatever was read. The
// address sanitizer reports any read outside the input; the checks below
// report a mesh that breaks the invariants the rest of the demo relies on.
#include "mesh/meshbase.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

void check(bool condition, const char* what)
{
    if (condition) return;
    std::fprintf(stderr, "loader3ds_fuzz: %s\n", what);
    std::abort();
}

void loadAndCheck(const std::vector<unsigned char>& file, const char* objectName)
{
    std::vector<char> name(objectName, objectName + std::strlen(objectName) + 1);
    std::vector<unsigned char> copy(file);
    MeshBase mesh;
    mesh.load(copy.data(), int(copy.size()), name.data(), 0, 0);
    check(copy == file, "load wrote into the file image");
    check(mesh.vertexCount >= 0 && mesh.vertexCount <= mesh.vertexCapacity, "vertex count");
    check(mesh.indexCount >= 0 && mesh.indexCount <= mesh.indexCapacity, "index count");
    check(mesh.indexCount == 3 * int(mesh.triangles.size()), "index count and records disagree");
    for (int i = 0; i < mesh.indexCount; i++) {
        check(mesh.indices[i] >= 0 && mesh.indices[i] < mesh.vertexCount, "index outside the vertices");
        check(mesh.indices[i] == mesh.triangles[i / 3].vertex[i % 3], "index and record disagree");
    }
    mesh.calculateNormals();
    mesh.calculateAdjacency();
    mesh.destroy();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The adjacency report goes to standard output on every input.
    if (!std::freopen("/dev/null", "w", stdout)) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 24)) return -1;
    std::vector<unsigned char> file(data, data + size);
    loadAndCheck(file, "Object01");
    loadAndCheck(file, "Clay Surfa");
    return 0;
}
