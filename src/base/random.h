// Random numbers from the never-seeded C library generator, so every run
// draws the same sequence.
#pragma once

// Uniform in [a, b) (in (b, a] when a > b).
float random2(float a, float b);
// Mean of n >= 1 draws of random2(a, b).
float gaussRandom(float a, float b, int n);
