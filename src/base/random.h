// Random numbers from the never-seeded C library generator, so every run
// draws the same sequence.
#pragma once

// Uniform in [a, b) (in (b, a] when a > b).
float random2(float a, float b);
// Mean of n >= 1 draws of random2(a, b).
float gaussRandom(float a, float b, int n);

// Draws random2 has made from the generator's start, for replays that put
// the sequence back where it stood.
long randomDraws();
// Puts the generator where it stands after `draws` draws from its start
// (the C library's default seed, as the show never seeds it).
void rewindRandom(long draws);
