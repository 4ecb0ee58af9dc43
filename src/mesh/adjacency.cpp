#include "mesh/meshbase.h"

#include <cassert>
#include <cstdio>
#include <set>

namespace {

// The slot (0, 1 or 2) that the edge lo-hi has in `t`; edge slot i joins
// vertex slots i and (i + 1) mod 3. -1 if `t` has no such edge.
int edgeSlot(const Triangle& t, int32_t lo, int32_t hi)
{
    const int32_t* v = t.vertex;
    if (lo == v[0]) {
        if (hi == v[1]) return 0;
        if (hi == v[2]) return 2;
    } else if (lo == v[1]) {
        if (hi == v[0]) return 0;
        if (hi == v[2]) return 1;
    } else if (lo == v[2]) {
        if (hi == v[0]) return 2;
        if (hi == v[1]) return 1;
    }
    return -1;
}

void report(const std::vector<Edge>& edges, int overShared)
{
    int interior = 0;
    int boundary = 0;
    for (const Edge& e : edges) (e.secondTriangle == -1 ? boundary : interior)++;
    std::printf("edges %d interior edges %d boundary edges %d\n", int(edges.size()), interior,
                boundary);
    std::printf("edges shared by more than 2 triangles: %d\n", overShared);
}

}  // namespace

// The first two triangles (in list order) with an edge are linked both ways;
// a third only raises overSharedEdges and keeps -1 in that slot. Slots
// without a neighbour hold -1 in neighborEdge as well.
void MeshBase::calculateAdjacency()
{
    if (hasAdjacency) return;
    std::printf("calculating polygon adjacency\n");

    edges.clear();
    overSharedEdges = 0;
    std::set<Edge> found;

    for (int32_t t = 0; t < int32_t(triangles.size()); t++) {
        for (int i = 0; i < 3; i++) {
            Triangle& tri = triangles[t];
            tri.neighbor[i] = -1;
            tri.neighborEdge[i] = -1;
            int32_t a = tri.vertex[i];
            int32_t b = tri.vertex[(i + 1) % 3];
            Edge edge{a < b ? a : b, a < b ? b : a, t, -1};
            auto [it, inserted] = found.insert(edge);
            if (inserted) continue;
            if (it->secondTriangle != -1) {
                overSharedEdges++;
                continue;
            }
            // Only secondTriangle changes, which is not part of the key.
            const_cast<Edge&>(*it).secondTriangle = t;
            int32_t s = it->firstTriangle;
            int k = edgeSlot(triangles[s], it->minVertex, it->maxVertex);
            assert(k >= 0 && "stored edge missing from its first triangle");
            if (k < 0) continue;
            tri.neighbor[i] = s;
            tri.neighborEdge[i] = int8_t(k);
            triangles[s].neighbor[k] = t;
            triangles[s].neighborEdge[k] = int8_t(i);
        }
    }

    edges.assign(found.begin(), found.end());
    report(edges, overSharedEdges);
    hasAdjacency = true;
}
