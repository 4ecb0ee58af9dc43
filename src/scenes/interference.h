// Interference: a water surface and a tunnel riding on summed travelling waves.
#pragma once
#include "mesh/meshbase.h"

#include <cstdint>

// A flat sizeX x sizeY grid facing +z whose height is the sum of two plane
// waves and one circular ripple. The nine numeric fields are set before init.
class Interference {
public:
    int32_t sizeX = 0;         // vertices per grid row, >= 2
    int32_t sizeY = 0;         // grid rows, >= 2
    float waveSpeed = 0;       // radians of both plane waves per unit of t
    float waveFreqX = 0;       // radians of the first wave across the grid width
    float waveFreqY = 0;       // radians of the second wave across the grid height
    float waveAmp = 0;         // amplitude of each plane wave, mesh units
    float rippleSpeed = 0;     // radians of the ripple per unit of t
    float rippleFreq = 0;      // ripple radians per unit of normalised distance
    float rippleAmp = 0;       // amplitude of the ripple, mesh units
    MeshBase* surface = nullptr;  // the grid, set by init; not owned

    // Builds the flat grid into the empty mesh `m` and keeps it in surface.
    void init(MeshBase* m);
    // Rewrites the height and normal of every vertex for time t; x, y and
    // the texture coordinates stay as init built them.
    void update(float t);
    // update(t), then draws the surface.
    void render(float t);
};

// A tube of sizeY rings of sizeX vertices along the z axis whose radius
// shrinks by twice the wave sum. Same fields as Interference; around the
// tube waveFreqX counts full periods of the first wave's phase modulation.
class InterferenceTunnel {
public:
    int32_t sizeX = 0;         // vertices per ring, >= 2
    int32_t sizeY = 0;         // rings along the axis, >= 2
    float waveSpeed = 0;       // radians of both plane waves per unit of t
    float waveFreqX = 0;       // periods of the first wave's phase around a ring
    float waveFreqY = 0;       // radians of the second wave along the tube
    float waveAmp = 0;         // amplitude of each plane wave
    float rippleSpeed = 0;     // radians of the ripple per unit of t
    float rippleFreq = 0;      // ripple radians per unit of normalised distance
    float rippleAmp = 0;       // amplitude of the ripple
    MeshBase* surface = nullptr;  // the tube, set by init; not owned

    // Builds the tube of radius 10 from z = -50 into the empty mesh `m`.
    void init(MeshBase* m);
    // Rewrites x, y and the normal of every vertex for time t; the last
    // column lands on the first, closing the tube. z and the texture
    // coordinates stay as init built them.
    void update(float t);
    // update(t), then draws the surface.
    void render(float t);
};

// The settings the scene gives its two surfaces (surface left null).
extern const Interference waterSettings;
extern const InterferenceTunnel tunnelSettings;

void inter_load();
void inter_water_render();
void inter_tunnel_render();
void inter_exit();
