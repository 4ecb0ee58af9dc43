// The demo's two meshes, built here from code and written as 3DS files.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace assetgen {

// One named triangle-mesh object, in the demo's model space (y up); the
// writer turns it into the file's axes (z up).
struct MeshObject {
    std::string name;       // object name, under 32 bytes with its terminator
    std::string material;   // face material group name, under 20 bytes
    std::vector<std::array<float, 3>> positions;  // model space
    std::vector<std::array<float, 2>> uv;         // texture u, v as the demo uses them; one per position
    std::vector<std::array<uint16_t, 3>> faces;   // counter-clockwise seen from outside
};

struct ModelAsset {
    const char* fileName;             // name under the data directory
    const char* objectName;           // the object the demo looks up
    std::vector<MeshObject> objects;  // in file order
};

// A trefoil knot tube around the origin: closed, welded, radius about 70.
MeshObject makeKnot();
// A smooth lumpy blob with mapping coordinates, radius about 55 to 75.
MeshObject makeBlob();

// Both mesh files with their objects, in the order they are written.
std::vector<ModelAsset> modelAssets();

// The 3DS file image of `objects`: the main chunk with a version chunk and
// a 3D editor chunk holding a mesh version, and per object a named object
// with its vertex list, mapping coordinates, local axes, and face list with
// one material group and smoothing groups.
std::vector<uint8_t> encode3DS(const std::vector<MeshObject>& objects);

}  // namespace assetgen
