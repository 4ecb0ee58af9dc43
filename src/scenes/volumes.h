// Light volumes: a tumbling object casting additive light shafts, under the title.
#pragma once
#include "assets/mesh.h"

// Builds the light volumes of `source` for a point light at (lx, ly, lz) in
// the source's model space: one quad per silhouette edge, from 2 units off
// the surface to 240 units beyond the edge away from the light. Returns a
// new mesh (owned by the caller, no material) of 1000 vertices and 1000
// triangles. Assumes vertex and face normals and the edge list; edges with
// a single triangle are skipped, and silhouette edges beyond the 250 quads
// the mesh holds are dropped.
Mesh* createVolumeMesh(MeshBase* source, float lx, float ly, float lz);

void volumes_load();
void volumes_render();
void volumes_exit();
