// Twenty drifting balls whose summed inverse-square field defines a blobby
// surface, polygonised by marching cubes over the cube [-1, 1]^3. Only the
// voxels the surface passes through are visited: from each ball's centre a
// walk finds the surface, then the search follows it from voxel to voxel.
// Triangles go straight into a MeshBase, drawn and reused whenever its fixed
// buffers fill. The balls and the frame are in metaball_field.cpp, the
// field at the grid's points in metaball_grid.cpp, the walk along the
// surface in metaball_walk.cpp, the normals in metaball_normals.cpp and the
// case tables in metaball_tables.cpp.
#pragma once
#include "mesh/meshbase.h"

#include <cstdint>
#include <xmmintrin.h>

class Metaballs {
public:
    struct Ball {
        Vector position;  // centre, world units
        Vector velocity;  // world units per unit of Update's time step
        Vector target;    // point the ball steers toward
        float timeLeft;   // time until a new target is drawn
        float strength;   // weight in the field, 1
    };

    struct GridVoxel {
        int32_t x, y, z;  // voxel indices, 0..gridSize-1
    };

    // Both are checked by every Update and render, which end the program
    // with a message when either is out of its range: the surface walk
    // relies on the grid's outer faces being outside.
    float threshold;            // iso level, > 0: inside where the field exceeds it
    int32_t ballCount;          // balls in use, 0..32
    Ball balls[32];             // only the first ballCount move and count
    int32_t neighborCount;      // voxels waiting in neighborList
    int32_t neighborCapacity;   // entries allocated; doubles when a push finds it full
    GridVoxel* neighborList;    // voxels queued for polygonising, a stack; owned
    int32_t gridSize;           // N, voxels along each axis; 0 until SetGridSize
    float gridStep;             // voxel edge in world units, 2 / N
    float* energyCache;         // field at each of the (N+1)^3 grid points; owned
    uint8_t* energyValid;       // per grid point: 1 = cached value is this frame's
    uint8_t* voxelState;        // per voxel: 0 untouched, 2 queued, 1 polygonised
    int32_t batchVertices;      // vertices written since the batch began
    int32_t batchIndices;       // indices written since the batch began
    MeshBase* mesh;             // receives the triangles; not owned

    // The polygoniser's fixed tables and those derived from them at start-up
    // live in metaball_tables.cpp.
    // Corner k of voxel (x, y, z) is grid point (x, y, z) + cubeVertices[k].
    static const float cubeVertices[8][3];
    // The two corners each edge joins, in the direction of increasing coordinate.
    static const int8_t cubeEdges[12][2];
    // Per case index (bit k: corner k inside), edge triples ending at -1:
    // the standard marching-cubes rows, each triangle counter-clockwise seen
    // from outside the blob.
    static const int8_t cubeTriangles[256][16];
    // Per case index, bit b: the voxel across face b touches the surface too
    // (faces x+1, x-1, y+1, y-1, z+1, z-1).
    static uint8_t cubeNeighbors[256];

    // The mesh's buffers: vertices, and triangles (three indices each).
    static constexpr int meshVertices = 3000;
    static constexpr int meshTriangles = 1000;

    // Whether the sums over the balls may use AVX's eight-float registers:
    // set at start-up from the processor. The results are the same bit for
    // bit either way; tests turn it off to run the four-float forms.
    static bool wideRegisters;

    // Draws 20 balls' first targets and timers from the show's one random
    // sequence (random2), so that every run and every seek sees the same
    // balls, and sizes the mesh's buffers for meshVertices vertices and
    // meshTriangles triangles; the mesh must serve no other purpose.
    explicit Metaballs(MeshBase* mesh);
    ~Metaballs();
    Metaballs(const Metaballs&) = delete;
    Metaballs& operator=(const Metaballs&) = delete;

    static void buildTables();
    // Sets N and allocates the grid arrays; call once, before Update or render.
    void SetGridSize(int n);
    // Starts a frame as render() does: clears both flag arrays, restarts the
    // batch and takes the balls' centres and strengths for the frame. The
    // grid values and normals use the balls as taken here.
    void BeginFrame();
    // Moves the balls by dt (seconds of demo time, scaled by the caller).
    void Update(float dt);
    // Polygonises the current surface into the mesh, drawing it batch by batch.
    void render();

    // The field of the balls as they stand now.
    float ComputeEnergy(float x, float y, float z);
    // The field at a grid point, computed at most once per frame from the
    // balls taken by BeginFrame; 0 on the grid's outer faces.
    float ComputeGridPointEnergy(int i, int j, int k);
    // Polygonises one voxel into the current batch and returns its case index.
    int ComputeGridVoxel(int x, int y, int z);
    // Normal and sphere-map coordinates of a surface vertex from the field of
    // the balls taken by BeginFrame.
    void ComputeNormal(Vertex* v);
    // ComputeNormal for `count` vertices, bit for bit, computed four at a
    // time; used by the surface search for each batch.
    void ComputeNormals(Vertex* v, int count);
    void AddNeighbor(int x, int y, int z);
    void AddNeighborsToList(int caseIndex, int x, int y, int z);
    // Nearest grid index of a world coordinate inside the grid.
    int ConvertWorldCoordinateToGridPoint(float w);
    float ConvertGridPointToWorldCoordinate(int i);

private:
    static constexpr uint32_t noVertex = ~0u;  // an empty edge slot

    // Ends the program with a message if threshold or ballCount is out of range.
    void checkSettings() const;

    // Ball centres and strengths, one array per field, padded to a multiple
    // of four with weightless balls far outside the grid.
    struct BallColumns {
        alignas(16) float x[32];
        alignas(16) float y[32];
        alignas(16) float z[32];
        alignas(16) float strength[32];
        // The same per ball repeated in four lanes, for the sums over four
        // vertices at once, the normals' and the field's: x, y, z, twice the
        // strength and the strength.
        alignas(16) float splat[5][32][4];
        int count = 0;  // a multiple of 4

        void take(const Ball* balls, int ballCount);
        float field(float px, float py, float pz) const;
        // field() at the four points whose coordinates the lanes hold, bit
        // for bit; the eight-wide form needs AVX.
        __m128 fieldFourWide(__m128 px, __m128 py, __m128 pz) const;
        __m128 fieldEightWide(__m128 px, __m128 py, __m128 pz) const;
        Vector gradientSum(Vector p) const;
        // ComputeNormal for `count` vertices at once, four to a register,
        // with each vertex's sums in the same order as gradientSum's.
        void normals(Vertex* vertices, int count) const;
        // normals for four vertices to a register, the last few one at a time.
        void normalsFourWide(Vertex* vertices, int count) const;
        // normals for the first count - count % 8 vertices, eight to a
        // register; needs AVX. Returns how many it did.
        int normalsEightWide(Vertex* vertices, int count) const;
    };

    // One row of cubeTriangles as the voxel routine uses it: the edges that
    // carry a vertex, in the order of their first use, and each index of the
    // row as the number of its edge in that list. Entries past the row's
    // indices are 0, so all 16 can be written at once.
    struct CaseRow {
        uint8_t vertexCount;  // distinct edges
        uint8_t indexCount;   // 3 per triangle
        int8_t edges[12];
        uint8_t local[16];
    };
    static CaseRow caseRows[256];
    // Per set of corners (bit c: corner c), those corners in order, four to
    // a group; a group's unused places repeat its first corner.
    struct CornerGroups {
        alignas(16) int32_t corner[2][4];
        int32_t groups;  // 0 to 2
    };
    static CornerGroups cornerGroups[256];

    BallColumns frameBalls;      // the balls of the current frame
    int32_t cornerOffset[8] = {};  // grid point index offset of each voxel corner
    int32_t cornerStep[8][3] = {}; // cubeVertices as whole grid steps
    int32_t edgeSlotOffset[12] = {};  // edgeSlot entry of each voxel edge, from 3 * the lowest corner's index
    float edgeUnit[12][3] = {};       // unit vector along each edge
    // Per set of neighbour bits, the voxelState offset of each face
    // neighbour whose bit is set, 0 (the voxel itself) where it is not.
    int32_t neighborStep[64][6] = {};
    float* gridCoordinate = nullptr;  // world coordinate of each grid index 0..N
    // Surface vertices shared between voxels: each vertex made this frame is
    // kept in edgeVertices, and per grid point, for its edges toward +x, +y
    // and +z, edgeSlot names the one on that edge. A grid point's three slots
    // are emptied when its field is computed for the frame, so no slot
    // outlives its frame. Both arrays keep their size across frames.
    uint32_t* edgeSlot = nullptr;       // 3 per grid point; ~0u: none yet
    Vertex* edgeVertices = nullptr;     // the frame's distinct surface vertices
    uint32_t edgeVertexCount = 0;       // in use this frame
    uint32_t edgeVertexCapacity = 0;    // allocated; doubles when full
    // The surface search places a vertex at once but gives it its normal
    // later, with all the others made since, where their long chains of
    // divisions overlap; the batch's vertices are then copied into the mesh.
    uint32_t normalsDone = 0;           // edgeVertices before this have normals
    uint32_t* batchSlot = nullptr;      // per batch vertex, its edgeVertices entry
    int32_t batchFilled = 0;            // batch vertices already copied into the mesh

    // Polygonises one voxel into the batch, but leaves the new vertices
    // without normals and the mesh's vertices unwritten until the batch is
    // drawn or finishVertices is called. Returns the case index.
    int polygoniseVoxel(int x, int y, int z);
    // A voxel of the surface search between its case and its triangles.
    struct FollowedVoxel {
        alignas(16) float e[8];  // corner values
        int32_t x, y, z;
        int32_t base;            // grid point index of its lowest corner
        int32_t caseIndex;
    };
    // polygoniseVoxel in two halves for the surface search: the corners, the
    // case and the voxel's state; then the triangles and the flush.
    void classifyVoxel(int x, int y, int z, FollowedVoxel& v);
    void emitVoxel(const FollowedVoxel& v);
    // Gives the pending vertices their normals and writes the batch's
    // vertices and counts into the mesh.
    void finishVertices();

    // Computes and caches the field at grid point (i, j, k), stored at
    // `index`, and empties its edge slots.
    float computeGridPoint(int index, int i, int j, int k);
    // computeGridPoint for the four corners of voxel (x, y, z) that
    // `corner` lists, the voxel's lowest corner at `base`.
    void computeGridPoints(const int32_t* corner, int base, int x, int y, int z);
    // Computes the corners of voxel (x, y, z), its lowest at `base`, whose
    // bits `missing` sets.
    void fillCorners(unsigned missing, int base, int x, int y, int z);
    // Grid point (i, j, k) lies off the grid's outer faces.
    bool insideGrid(int i, int j, int k) const;
    // Caches a grid point's value and empties its edge slots.
    void keepGridPoint(int index, float energy);
    // Writes the vertices and indices of a voxel whose case has triangles.
    void emitTriangles(const CaseRow& row, int base, int x, int y, int z, const float* e);
    void flushBatch();
    // Queues voxel (x, y, z), at `index` in voxelState, as AddNeighbor does.
    void queueVoxel(int x, int y, int z, int index);
    // AddNeighborsToList for the surface search, with the indices of the
    // neighbours taken from the voxel's own. The stack holds `count`
    // entries; returns how many it holds after.
    int queueNeighbors(int caseIndex, int x, int y, int z, int count);
    // queueNeighbors when the stack may have to grow on the way.
    void queueNeighborsNearFull(unsigned bits, int x, int y, int z);
    void growEdgeVertices();
    void growNeighborList();
    // Places the vertex on the given edge of voxel (x, y, z) for the frame
    // in edgeVertices, its normal still to come. Returns its number there.
    uint32_t placeEdgeVertex(int edge, int x, int y, int z, const float* e);
    // Walks from voxel (x, y, z) toward smaller z to the surface and follows it.
    void polygoniseFrom(int x, int y, int z);
};
