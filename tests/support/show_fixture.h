// The show loaded as start-up loads it, without sound, and played against a
// virtual wall clock: tests set the time of each frame themselves.
#pragma once
#include "support/gl_context.h"

class ShowTest : public GLTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // One frame of the frame loop at `seconds` of virtual time.
    void playFrameAt(double seconds);
    // The same frame passed over without drawing (demo_skip).
    void passOverFrameAt(double seconds);
    // Buffer swaps since SetUp.
    int swaps() const;
};
