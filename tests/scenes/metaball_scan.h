// The usual way to polygonise a field, as the baseline that surface following
// is held to: every voxel of the grid in turn, through the same voxel
// routine, so that both emit exactly the same triangles. Shared by the tests
// (as the oracle) and the benchmark (as the cost to beat).
#pragma once
#include "scenes/metaball_field.h"

#include <cstdlib>

// A Metaballs object on a plain MeshBase, which draws nothing, so the field
// runs without a GL context. The C library generator is reset first, so the
// balls draw the same targets as in the show.
template <typename MeshType = MeshBase>
struct Field {
    MeshType mesh;
    Metaballs balls;
    explicit Field(int gridSize) : balls((std::srand(1), &mesh)) { balls.SetGridSize(gridSize); }
    ~Field() { mesh.destroy(); }
    Field(const Field&) = delete;
    Field& operator=(const Field&) = delete;

    // The scene's motion: frames of 1/60 s, each advancing the balls by 2.5
    // times the frame time.
    void advance(float seconds)
    {
        const int frames = static_cast<int>(seconds * 60.0f + 0.5f);
        for (int f = 0; f < frames; f++) balls.Update(2.5f / 60.0f);
    }
};

namespace reference {

// Starts the frame as render() does, then polygonises every voxel and draws
// the last batch.
inline void fullScan(Metaballs& m)
{
    const int n = m.gridSize;
    m.BeginFrame();
    for (int z = 0; z < n; z++)
        for (int y = 0; y < n; y++)
            for (int x = 0; x < n; x++) m.ComputeGridVoxel(x, y, z);
    m.mesh->render();
}

}  // namespace reference
