// The C library's rand() and srand() as the desktop's C library (glibc)
// draws them, in place of the browser's own: the show never seeds the
// generator and builds the stripes and the metaballs' motion from its
// sequence, so the browser must draw the same one to show the same pictures.
//
// glibc's default generator: an additive feedback sequence over 31 words,
// r[i] = r[i - 31] + r[i - 3] (mod 2^32), filled from the seed by
// 16807 * r (mod 2^31 - 1), its first 310 values passed over; rand()
// returns r[i] >> 1. Seed 0 counts as seed 1.
#include <cstdint>

namespace {

struct Sequence {
    uint32_t r[34];  // the last 34 values, a ring
    int next = 0;    // where the next value goes
    bool seeded = false;
};
Sequence sequence;

void seed(unsigned value)
{
    if (value == 0) value = 1;
    int32_t* r = reinterpret_cast<int32_t*>(sequence.r);
    r[0] = static_cast<int32_t>(value);
    for (int i = 1; i < 31; i++) {
        const int32_t hi = r[i - 1] / 127773, lo = r[i - 1] % 127773;
        int32_t word = 16807 * lo - 2836 * hi;
        if (word < 0) word += 2147483647;
        r[i] = word;
    }
    for (int i = 31; i < 34; i++) sequence.r[i] = sequence.r[i - 31];
    sequence.next = 0;
    sequence.seeded = true;
    for (int i = 34; i < 344; i++) {
        const uint32_t value31 = sequence.r[(sequence.next + 34 - 31) % 34];
        const uint32_t value3 = sequence.r[(sequence.next + 34 - 3) % 34];
        sequence.r[sequence.next] = value31 + value3;
        sequence.next = (sequence.next + 1) % 34;
    }
}

}  // namespace

extern "C" void srand(unsigned value)
{
    seed(value);
}

extern "C" int rand()
{
    if (!sequence.seeded) seed(1);
    const uint32_t value = sequence.r[(sequence.next + 34 - 31) % 34] + sequence.r[(sequence.next + 34 - 3) % 34];
    sequence.r[sequence.next] = value;
    sequence.next = (sequence.next + 1) % 34;
    return static_cast<int>(value >> 1);
}
