// The indexed triangle mesh: fixed-capacity vertex and index arrays that
// OpenGL reads as they stand, plus the face and edge records of meshes read
// from files.
#pragma once
#include "mesh/vector.h"

#include <cstdint>
#include <vector>

// One interleaved vertex as OpenGL reads it: position, normal, u, v.
struct Vertex {
    Vector position;  // model space
    Vector normal;    // unit normal
    float u, v;       // texture coordinates
};
static_assert(sizeof(Vertex) == 8 * sizeof(float), "Vertex must be eight packed floats");

// One face of a mesh read from a file.
struct Triangle {
    Vector normal;           // unit face normal
    float area;              // face area
    int32_t vertex[3];       // vertex indices, in file order
    int32_t neighbor[3];     // triangle across edge slot i (vertex i to i+1), or -1
    int8_t neighborEdge[3];  // that edge's slot inside the neighbour
};

// One distinct undirected edge. Ordered by minVertex, then maxVertex (signed);
// the triangle fields take no part in the order or in equality.
struct Edge {
    int32_t minVertex;       // smaller vertex index
    int32_t maxVertex;       // larger vertex index
    int32_t firstTriangle;   // first triangle with the edge, in list order
    int32_t secondTriangle;  // second one, or -1
};

inline bool operator<(const Edge& a, const Edge& b)
{
    if (a.minVertex != b.minVertex) return a.minVertex < b.minVertex;
    return a.maxVertex < b.maxVertex;
}
inline bool operator==(const Edge& a, const Edge& b)
{
    return a.minVertex == b.minVertex && a.maxVertex == b.maxVertex;
}

class MeshBase {
public:
    uint32_t flags = 0;           // bit 0: draw with face culling off
    Vertex* vertices = nullptr;   // vertexCapacity slots, owned; null while empty
    int32_t* indices = nullptr;   // indexCapacity slots, owned; three per triangle
    int32_t vertexCount = 0;      // vertices in use, <= vertexCapacity
    int32_t indexCount = 0;       // indices in use, a multiple of 3, <= indexCapacity
    int32_t vertexCapacity = 0;   // vertex slots allocated
    int32_t indexCapacity = 0;    // index slots allocated, 3 per triangle
    int32_t overSharedEdges = 0;  // edge meetings past the second triangle
    bool hasAdjacency = false;    // set once the adjacency pass has run
    std::vector<Triangle> triangles;  // one record per face of a file mesh
    std::vector<Edge> edges;          // distinct edges, sorted

    MeshBase() = default;
    MeshBase(const MeshBase&) = delete;
    MeshBase& operator=(const MeshBase&) = delete;
    // Releases the lists only; the arrays are released by destroy().
    ~MeshBase() = default;

    // Allocates zeroed arrays for `vertexCap` vertices and `triangleCap`
    // triangles and sizes the triangle list. Call on a new or destroyed mesh.
    void create(int vertexCap, int triangleCap);
    // Appends a vertex and returns its index. An append past the capacity is
    // dropped (and asserts in debug builds); it then returns -1.
    int addVertex(Vector position, Vector normal, float u, float v);
    // Appends three indices. Past the capacity the append is dropped (and
    // asserts in debug builds).
    void addTriangle(int a, int b, int c);
    // Releases both arrays and zeroes the counters; keeps lists and flags.
    void destroy();
    // Draws nothing here; the drawable Mesh overrides it.
    virtual void render();

    // Fills the mesh with the positions, faces and mapping coordinates of
    // the object `name` in the `size`-byte 3DS file image `data`; true if
    // that object was found with at least one child chunk. Never reads
    // outside the image; a damaged file keeps what was read before the
    // damage. The two floats are unused. (loader3ds.cpp)
    bool load(unsigned char* data, int size, char* name, float, float);
    // Unit face normals and areas of the triangle records, and per vertex
    // the normalised sum of the unit normals of the faces that use it.
    // (normals.cpp)
    void calculateNormals();
    // Builds the sorted edge list and links neighbouring triangle records;
    // prints a three-line report. Runs once until destroy(). (adjacency.cpp)
    void calculateAdjacency();
};
