// Three-component float vector for points and directions.
#pragma once
#include <cmath>

struct Vector {
    float x, y, z;
};

inline Vector operator+(Vector a, Vector b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vector operator-(Vector a, Vector b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vector operator*(Vector a, float s) { return {a.x * s, a.y * s, a.z * s}; }
inline Vector operator*(float s, Vector a) { return a * s; }
inline Vector& operator+=(Vector& a, Vector b) { return a = a + b; }

inline float dot(Vector a, Vector b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

inline Vector cross(Vector a, Vector b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

inline float length(Vector a) { return std::sqrt(dot(a, a)); }

// The system's one unit-vector rule: a zero vector becomes (1, 0, 0).
inline Vector normalize(Vector a)
{
    float len = length(a);
    if (len == 0.0f) return {1.0f, 0.0f, 0.0f};
    float inv = 1.0f / len;
    return a * inv;
}
