#!/usr/bin/env python3
"""Derives the marching-cubes triangle table of the metaball polygoniser.

For each of the 256 inside/outside patterns of a voxel's corners:
  1. every edge whose corners lie on different sides carries one vertex,
     placed at the edge's midpoint for the geometric decisions below;
  2. on each face the vertices are joined in pairs; a face whose inside
     corners sit on a diagonal keeps the inside corners apart (each inside
     corner is cut off on its own);
  3. the pairs close into polygons, each turned so that by the right-hand
     rule it faces away from the inside corners;
  4. each polygon is split into triangles, choosing among all its
     triangulations the first one whose worst triangle faces out the most
     (the smallest cosine between a triangle's normal and the inside-to-
     outside direction of its three edges is as large as possible).
Rows the documentation quotes are taken in their quoted form, after checking
that they are an equally good triangulation of the same polygons.

Prints the table as C++ rows for metaball_field.cpp. Each triangle is
written so that its vertex order is counter-clockwise seen from outside.
"""
import math

CORNERS = [(0, 0, 0), (1, 0, 0), (1, 0, 1), (0, 0, 1),
           (0, 1, 0), (1, 1, 0), (1, 1, 1), (0, 1, 1)]
EDGES = [(0, 1), (1, 2), (3, 2), (0, 3), (4, 5), (5, 6), (7, 6), (4, 7),
         (0, 4), (1, 5), (3, 7), (2, 6)]
FACES = [(0, 3, 7, 4), (1, 2, 6, 5), (0, 1, 2, 3),
         (4, 5, 6, 7), (0, 1, 5, 4), (3, 2, 6, 7)]
QUOTED = {1: [3, 0, 8], 3: [3, 1, 8, 1, 9, 8], 4: [11, 1, 2],
          8: [2, 3, 10], 251: [2, 1, 11], 254: [8, 0, 3]}


def sub(a, b): return tuple(a[k] - b[k] for k in range(3))
def dot(a, b): return sum(a[k] * b[k] for k in range(3))
def cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2],
            a[0] * b[1] - a[1] * b[0])


def edge_between(a, b):
    return next(i for i, e in enumerate(EDGES) if set(e) == {a, b})


def midpoint(e):
    a, b = EDGES[e]
    return tuple((CORNERS[a][k] + CORNERS[b][k]) / 2 for k in range(3))


def outward(case, e):
    """Direction along edge e from its inside corner to its outside one."""
    a, b = EDGES[e]
    return sub(CORNERS[b], CORNERS[a]) if case >> a & 1 else sub(CORNERS[a], CORNERS[b])


def face_links(case):
    links = {}
    def link(p, q):
        links.setdefault(p, []).append(q)
        links.setdefault(q, []).append(p)
    for face in FACES:
        edges = [edge_between(face[i], face[(i + 1) % 4]) for i in range(4)]
        inside = [case >> c & 1 for c in face]
        crossed = [i for i in range(4) if inside[i] != inside[(i + 1) % 4]]
        if len(crossed) == 2:
            link(edges[crossed[0]], edges[crossed[1]])
        elif len(crossed) == 4:
            for i in range(4):  # corner i lies between edges i-1 and i
                if inside[i]:
                    link(edges[i - 1], edges[i])
    return links


def polygons(case):
    links = face_links(case)
    seen, result = set(), []
    for start in sorted(links):
        if start in seen:
            continue
        cycle, prev, cur = [start], None, start
        seen.add(start)
        while True:
            step = [x for x in links[cur] if x != prev and x not in seen]
            if not step:
                break
            prev, cur = cur, step[0]
            cycle.append(cur)
            seen.add(cur)
        normal = (0, 0, 0)
        for i in range(len(cycle)):
            c = cross(midpoint(cycle[i]), midpoint(cycle[(i + 1) % len(cycle)]))
            normal = tuple(normal[k] + c[k] for k in range(3))
        facing = sum(dot(normal, outward(case, e)) for e in cycle)
        assert facing != 0
        result.append(cycle if facing > 0 else cycle[::-1])
    return result


def score(case, tri):
    a, b, c = (midpoint(e) for e in tri)
    n = cross(sub(b, a), sub(c, a))
    length = math.sqrt(dot(n, n))
    if length == 0:
        return -1.0
    return min(dot(n, outward(case, e)) / length for e in tri)


def triangulations(poly):
    if len(poly) < 3:
        yield []
        return
    for k in range(1, len(poly) - 1):
        for left in triangulations(poly[:k + 1]):
            for right in triangulations(poly[k:]):
                yield left + right + [(poly[-1], poly[0], poly[k])]


def worst(case, tris):
    return min(score(case, t) for t in tris)


def canonical(tris):
    def rot(t):
        i = t.index(min(t))
        return tuple(t[i:] + t[:i])
    return sorted(rot(tuple(t)) for t in tris)


def best_triangulations(case, poly):
    options = list(triangulations(poly))
    top = max(worst(case, ts) for ts in options)
    assert top > 0
    return [ts for ts in options if worst(case, ts) == top]


def row(case):
    polys = polygons(case)
    tris = [t for poly in polys for t in best_triangulations(case, poly)[0]]
    if case in QUOTED:
        q = QUOTED[case]
        quoted = [q[i:i + 3] for i in range(0, len(q), 3)]
        assert len(polys) == 1
        assert canonical(quoted) in [canonical(ts) for ts in best_triangulations(case, polys[0])]
        return q
    return [e for t in tris for e in t]


def main():
    print("const int8_t Metaballs::cubeTriangles[256][16] = {")
    for case in range(256):
        r = row(case) + [-1] * 16
        print("    {" + ", ".join(str(x) for x in r[:16]) + "},")
    print("};")


if __name__ == "__main__":
    main()
