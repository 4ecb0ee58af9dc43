// The drawable mesh: a MeshBase drawn through its material.
#pragma once
#include "assets/material.h"
#include "mesh/meshbase.h"

class Mesh final : public MeshBase {
public:
    Material* material = nullptr;  // not owned; null: the mesh draws nothing

    // Draws every triangle from the interleaved vertex array with the
    // material; bit 0 of flags draws it with culling off.
    void render() override;
};

// Releases the mesh's arrays and the mesh itself, and clears the pointer.
// Accepts null.
void deleteMesh(Mesh*& mesh);

// Reads the 3DS file at `path` and returns a new drawable mesh (owned by the
// caller, no material) holding the object `name`; empty when the file has
// no such object. An unreadable file ends the program with the loader's
// message. The two floats are passed on to MeshBase::load unused.
Mesh* loadMesh(char* path, char* name, float, float);
