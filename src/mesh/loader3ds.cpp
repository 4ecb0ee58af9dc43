#include "mesh/loader3ds.h"

#include "mesh/meshbase.h"

#include <algorithm>
#include <cstring>
#include <new>

float MemBuffer::real()
{
    uint32_t bits = dword();
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

void MemBuffer::string(char* out, int capacity, int32_t limit)
{
    limit = std::min(limit, size);
    int kept = 0;
    while (pos < limit) {
        char c = char(data[pos++]);
        if (c == 0) break;
        if (kept < capacity - 1) out[kept++] = c;
    }
    out[kept] = 0;
}

dschunk::dschunk(MemBuffer* buffer) : buffer(buffer) { open(buffer->size); }

dschunk::dschunk(MemBuffer* buffer, const dschunk& parent) : buffer(buffer)
{
    open(parent.endOffset);
}

// Reads the header if it fits before `limit`. The end is the header's start
// plus its length, cut at `limit`; a length below 6 puts the end at or before
// the first body byte, so the chunk is empty and closing it does not move
// the cursor.
void dschunk::open(int32_t limit)
{
    int32_t start = buffer->pos;
    headerRead = limit - start >= 6;
    if (!headerRead) {
        id = 0;
        length = 0;
        endOffset = limit;
        return;
    }
    id = buffer->word();
    length = int32_t(buffer->dword());
    endOffset = int32_t(std::min<int64_t>(int64_t(start) + length, limit));
}

namespace {

enum ChunkId : int32_t {
    editorChunk = 0x3D3D,
    objectChunk = 0x4000,
    triangleMeshChunk = 0x4100,
    vertexListChunk = 0x4110,
    faceListChunk = 0x4120,
    faceMaterialChunk = 0x4130,
    mappingListChunk = 0x4140,
};

constexpr int objectNameBytes = 32;    // terminator included
constexpr int materialNameBytes = 20;  // terminator included
constexpr int vertexBytes = 12;        // three floats
constexpr int faceBytes = 8;           // three indices and a flags word
constexpr int mappingBytes = 8;        // two floats

// Walks the chunk tree of a file image into a mesh. `failed` is set when an
// allocation gives nothing; every loop then stops at once.
struct Reader {
    MeshBase& mesh;
    MemBuffer& buffer;
    const char* name;
    bool found = false;
    bool failed = false;
    bool facesRead = false;

    // Opens, handles and closes each child of `parent` in turn. A header cut
    // off by the parent's end is not a chunk: the rest of the parent is
    // skipped.
    template <class Handle>
    void forEachChild(const dschunk& parent, Handle handle)
    {
        while (!failed && parent.in()) {
            dschunk child(&buffer, parent);
            if (!child.whole()) {
                child.end();
                return;
            }
            handle(child);
            child.end();
        }
    }

    void editor(const dschunk& chunk)
    {
        forEachChild(chunk, [this](dschunk& child) {
            if (child.id == objectChunk) object(child);
        });
    }

    // A name longer than the buffer is compared in its cut form.
    void object(const dschunk& chunk)
    {
        char objectName[objectNameBytes];
        buffer.string(objectName, objectNameBytes, chunk.endOffset);
        if (std::strcmp(objectName, name) != 0) return;
        forEachChild(chunk, [this](dschunk& child) {
            if (child.id == triangleMeshChunk) triangleMesh(child);
            found = true;
        });
    }

    void triangleMesh(const dschunk& chunk)
    {
        forEachChild(chunk, [this](dschunk& child) {
            switch (child.id) {
            case vertexListChunk: vertexList(child); break;
            case faceListChunk: faceList(child); break;
            case mappingListChunk: mappingList(child); break;
            default: break;
            }
        });
    }

    // The count, cut to the whole records left in the chunk; -1 when the
    // chunk has no room for the count itself.
    int count(const dschunk& chunk, int recordBytes)
    {
        if (chunk.left() < 2) return -1;
        int n = buffer.word();
        return std::min(n, chunk.left() / recordBytes);
    }

    // Replaces the vertex array. File axes (x, y, z) become (x, z, -y).
    void vertexList(const dschunk& chunk)
    {
        int n = count(chunk, vertexBytes);
        if (n < 0) return;
        Vertex* vertices = new (std::nothrow) Vertex[n];
        if (!vertices) {
            failed = true;
            return;
        }
        std::memset(vertices, 0, sizeof(Vertex) * n);
        for (int i = 0; i < n; i++) {
            float a = buffer.real(), b = buffer.real(), c = buffer.real();
            vertices[i].position = {a, c, -b};
        }
        delete[] mesh.vertices;
        mesh.vertices = vertices;
        mesh.vertexCapacity = n;
        mesh.vertexCount = n;
    }

    // Replaces the index array and the triangle records, in file order.
    void faceList(const dschunk& chunk)
    {
        int m = count(chunk, faceBytes);
        if (m < 0) return;
        int32_t* indices = new (std::nothrow) int32_t[3 * m];
        if (!indices) {
            failed = true;
            return;
        }
        std::memset(indices, 0, sizeof(int32_t) * 3 * m);
        mesh.triangles.assign(m, Triangle{});
        for (int f = 0; f < m; f++) {
            for (int k = 0; k < 3; k++) {
                indices[3 * f + k] = buffer.word();
                mesh.triangles[f].vertex[k] = indices[3 * f + k];
            }
            buffer.word();  // edge visibility flags, unused
        }
        delete[] mesh.indices;
        mesh.indices = indices;
        mesh.indexCapacity = 3 * m;
        mesh.indexCount = 3 * m;
        facesRead = true;
        forEachChild(chunk, [this](dschunk& child) {
            if (child.id == faceMaterialChunk) materialGroup(child);
        });
    }

    // The material name is read and dropped; materials are not used.
    void materialGroup(const dschunk& chunk)
    {
        char material[materialNameBytes];
        buffer.string(material, materialNameBytes, chunk.endOffset);
        if (chunk.left() >= 2) buffer.word();
    }

    // Mapping coordinates for the vertices already read; entries beyond the
    // vertex list are skipped. The second coordinate is negated.
    void mappingList(const dschunk& chunk)
    {
        int k = count(chunk, mappingBytes);
        k = std::min(k, mesh.vertices ? mesh.vertexCount : 0);
        for (int i = 0; i < k; i++) {
            float s = buffer.real(), t = buffer.real();
            mesh.vertices[i].u = s;
            mesh.vertices[i].v = -t;
        }
    }
};

// Drops the faces that name a vertex the mesh does not have, keeping the
// order of the others, so every index in use is below vertexCount.
void dropFacesOutsideVertices(MeshBase& mesh)
{
    int kept = 0;
    int faces = mesh.indexCount / 3;
    for (int f = 0; f < faces; f++) {
        const int32_t* face = mesh.indices + 3 * f;
        bool inside = true;
        for (int k = 0; k < 3; k++) inside = inside && face[k] >= 0 && face[k] < mesh.vertexCount;
        if (!inside) continue;
        if (kept != f) {
            std::copy(face, face + 3, mesh.indices + 3 * kept);
            mesh.triangles[kept] = mesh.triangles[f];
        }
        kept++;
    }
    mesh.indexCount = 3 * kept;
    mesh.triangles.resize(kept);
}

}  // namespace

bool MeshBase::load(unsigned char* data, int size, char* name, float, float)
{
    MemBuffer buffer{data, 0, std::max(size, 0)};
    Reader reader{*this, buffer, name};
    dschunk top(&buffer);
    if (top.whole()) {
        reader.forEachChild(top, [&reader](dschunk& child) {
            if (child.id == editorChunk) reader.editor(child);
        });
    }
    top.end();
    if (reader.facesRead) dropFacesOutsideVertices(*this);
    return reader.found && !reader.failed;
}
