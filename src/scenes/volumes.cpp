#include "scenes/volumes.h"

#include "assets/material.h"
#include "assets/render_state.h"
#include "base/frame.h"
#include "base/gl.h"
#include "offscreen/quads.h"
#include "scenes/scene_camera.h"

#include <cassert>
#include <cmath>

namespace {

struct State {
    Mesh* mesh = nullptr;                // the tumbling object, with normals and edges
    Mesh* meshVolume = nullptr;          // this frame's light volumes
    Material* volume_material = nullptr; // additive soft shaft texture
    Material* title_material = nullptr;  // additive title image
};
State scene;

constexpr int volumeVertices = 1000;   // 250 quads
constexpr int volumeTriangles = 1000;  // room for 500 quads; the vertices bind first
constexpr float lift = 2.0f;           // near corners off the surface, units
constexpr float reach = 240.0f;        // far corners beyond the edge, units
constexpr float lastTexel = 0.99f;     // texture coordinates stop short of 1

// One face turns towards the light and the other away. A product of zero
// (a face edge-on) or NaN is no silhouette.
bool isSilhouette(const MeshBase& source, const Edge& edge, Vector towardsLight)
{
    float first = dot(towardsLight, source.triangles[edge.firstTriangle].normal);
    float second = dot(towardsLight, source.triangles[edge.secondTriangle].normal);
    return first * second < 0.0f;
}

// The edge's quad: near corners A, B lifted along the vertex normals, far
// corners C, D pushed away from the light; triangles (B, A, C), (C, D, B).
void addQuad(Mesh& volume, const Vertex& v0, const Vertex& v1, Vector d0, Vector d1)
{
    int a = volume.addVertex(v0.position + lift * v0.normal, v0.normal, 0.0f, 0.0f);
    int b = volume.addVertex(v1.position + lift * v1.normal, v1.normal, lastTexel, 0.0f);
    int c = volume.addVertex(v0.position - reach * d0, v0.normal, 0.0f, lastTexel);
    int d = volume.addVertex(v1.position - reach * d1, v1.normal, lastTexel, lastTexel);
    volume.addTriangle(b, a, c);
    volume.addTriangle(c, d, b);
}

}  // namespace

Mesh* createVolumeMesh(MeshBase* source, float lx, float ly, float lz)
{
    Mesh* volume = new Mesh;
    volume->flags = 0;
    volume->create(volumeVertices, volumeTriangles);
    const Vector light = {lx, ly, lz};
    for (const Edge& edge : source->edges) {
        if (edge.secondTriangle < 0) continue;
        assert(edge.maxVertex < source->vertexCount && "edge names a missing vertex");
        const Vertex& v0 = source->vertices[edge.minVertex];
        Vector d0 = normalize(light - v0.position);
        if (!isSilhouette(*source, edge, d0)) continue;
        if (volume->vertexCount + 4 > volume->vertexCapacity) break;
        const Vertex& v1 = source->vertices[edge.maxVertex];
        addQuad(*volume, v0, v1, d0, normalize(light - v1.position));
    }
    return volume;
}

void volumes_load()
{
    char path[] = "data/obj03.3ds";
    char name[] = "Object01";
    scene.mesh = loadMesh(path, name, 0, 0);
    scene.mesh->calculateNormals();
    scene.mesh->calculateAdjacency();
    scene.mesh->material = loadMaterial("data/envmap.tga", 0);
    scene.mesh->material->sphereMap = 1;

    scene.meshVolume = createVolumeMesh(scene.mesh, 10, 10, 10);
    scene.volume_material = loadMaterial("data/alpha01.tga", 1);
    scene.meshVolume->material = scene.volume_material;

    scene.title_material = loadMaterial("data/vorne.tga", 1);
}

namespace {

// Replaces the volume mesh with one for the light's place at `seconds`: a
// Lissajous path in the plane z = 100 of the object's space.
void rebuildVolumes(float seconds)
{
    deleteMesh(scene.meshVolume);
    scene.meshVolume = createVolumeMesh(scene.mesh, 100.0f * std::sin(0.65f * seconds),
                                        100.0f * std::cos(0.75f * seconds), 100.0f);
    scene.meshVolume->material = scene.volume_material;
}

// Camera 400 units in front of the origin; the object tumbles slowly about
// y and z with the clock in milliseconds.
void pushTumblingCamera(int milliseconds)
{
    pushSceneCamera();
    gluLookAt(0.0, 0.0, 400.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0);
    glRotatef(130.0f + 90.0f * std::sin(milliseconds / 20000.0f), 0.0f, 1.0f, 0.0f);
    glRotatef(90.0f * std::cos(milliseconds / 21000.0f), 0.0f, 0.0f, 1.0f);
}

// The volumes never write depth and add up, so their order is free. Quads
// that appear clockwise are drawn first with no depth test, and the object
// covers them; counter-clockwise ones are drawn after it, depth-tested.
void drawVolumesAndObject()
{
    MeshBase* volumes = scene.meshVolume;
    MeshBase* object = scene.mesh;
    glDepthMask(GL_FALSE);
    glDisable(GL_DEPTH_TEST);
    glFrontFace(GL_CW);
    volumes->render();

    glFrontFace(GL_CCW);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    object->render();

    glDepthMask(GL_FALSE);
    volumes->render();
    glDepthMask(GL_TRUE);
}

}  // namespace

void volumes_render()
{
    assert(scene.mesh && scene.meshVolume && "volumes_load has not run");
    rebuildVolumes(timer_float);

    SR::clear(0.0f, 0.0f, 0.0f, 1.0f);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    pushTumblingCamera(timer_current);
    drawVolumesAndObject();
    glPopMatrix();

    scene.title_material->enable();
    drawBitmap(0.0f, screenHeight / 3.0f + 100.0f, 512.0f, 256.0f, 1.0f, 1.0f, 0.0f, 0.0f);
    scene.title_material->disable();
}

// The materials live until the process ends.
void volumes_exit()
{
    deleteMesh(scene.mesh);
    deleteMesh(scene.meshVolume);
}
