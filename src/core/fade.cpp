#include "core/fade.h"

#include "base/frame.h"
#include "offscreen/quads.h"

namespace {

FadeState state;

}  // namespace

void setFade(float start, float end, float seconds, float r, float g, float b)
{
    state.length = state.timer = seconds;
    state.start = start;
    state.end = end;
    state.color[0] = r;
    state.color[1] = g;
    state.color[2] = b;
}

FadeState fadeState()
{
    return state;
}

void setFadeState(const FadeState& saved)
{
    state = saved;
}

void advanceFade()
{
    if (state.timer > 0.0f) state.timer -= timer_delta;
}

void fade()
{
    if (state.timer <= 0.0f) return;
    advanceFade();
    // May overshoot the end value by one frame; the colour pipeline clamps it.
    float alpha = state.end + state.timer * (state.start - state.end) / state.length;
    drawBlock(0, 0, screenWidth, screenHeight, state.color[0], state.color[1], state.color[2], alpha);
}

void fadeIn() { setFade(1.0f, 0.0f, 5.0f, 0, 0, 0); }
void fadeOut() { setFade(0.0f, 1.0f, 5.0f, 0, 0, 0); }
void fadeToWhite() { setFade(0.0f, 1.0f, 5.0f, 1, 1, 1); }
void fadeFromWhite() { setFade(1.0f, 0.0f, 5.0f, 1, 1, 1); }
void fadeStrobo() { setFade(1.0f, 0.0f, 0.1f, 1, 1, 1); }
