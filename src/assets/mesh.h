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
