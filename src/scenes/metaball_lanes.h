// What the metaball field's sources share for their sums over the balls:
// four and eight floats to a register, and whether this processor family
// can have eight. For the field's own files only.
#pragma once
#include <cstring>

// AVX exists on x86 processors only; elsewhere (WebAssembly) the four-wide
// forms serve alone.
#if defined(__x86_64__) || defined(__i386__)
#define EIGHT_WIDE 1
#else
#define EIGHT_WIDE 0
#endif

namespace metaball_lanes {

// Four floats that the compiler keeps in one vector register; arithmetic on
// them is the same IEEE arithmetic lane by lane.
typedef float Lanes __attribute__((vector_size(16)));
typedef float Lanes8 __attribute__((vector_size(32)));

inline float sumLanes(Lanes v)
{
    return (v[0] + v[1]) + (v[2] + v[3]);
}

// Four consecutive floats.
inline Lanes load(const float* p)
{
    Lanes v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

}  // namespace metaball_lanes
