// Small deterministic noise and colour helpers for the texture generator:
// integer hashing only, so every run draws the same pictures.
#pragma once
#include <cstdint>

namespace assetgen {

constexpr double kPi = 3.14159265358979323846;


struct Colour {
    float r = 0, g = 0, b = 0;
};
inline Colour operator+(Colour a, Colour b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
inline Colour operator-(Colour a, Colour b) { return {a.r - b.r, a.g - b.g, a.b - b.b}; }
inline Colour operator*(Colour a, float s) { return {a.r * s, a.g * s, a.b * s}; }
inline Colour operator*(Colour a, Colour b) { return {a.r * b.r, a.g * b.g, a.b * b.b}; }
inline Colour mix(Colour a, Colour b, float t) { return a + (b - a) * t; }

// Scrambles the bits of a 32-bit value (an avalanche finaliser).
uint32_t mixBits(uint32_t x);
// A well-mixed 32-bit hash of up to three integers and a seed.
uint32_t hash3(int32_t x, int32_t y, int32_t z, uint32_t seed);
// The hash as a float in 0..1.
float hashUnit(int32_t x, int32_t y, int32_t z, uint32_t seed);

float clamp01(float x);
float smoothstep(float edge0, float edge1, float x);

// Value noise in 0..1 with quintic smoothing. The lattice repeats every
// `periodX` by `periodY` cells when those are positive (for tiling textures).
float valueNoise(float x, float y, uint32_t seed, int periodX = 0, int periodY = 0);
// Sum of `octaves` noise layers, each twice the frequency and half the
// amplitude of the one before, normalised to 0..1. Periods double with the
// frequency, so a tiling base tiles at every octave.
float fbm(float x, float y, int octaves, uint32_t seed, int periodX = 0, int periodY = 0);

// Cellular noise: distances to the nearest and second-nearest feature point
// (one per cell, cells of unit size), repeating every `period` cells.
struct CellDistances {
    float f1, f2;
};
CellDistances cellNoise(float x, float y, int period, uint32_t seed);

}  // namespace assetgen
