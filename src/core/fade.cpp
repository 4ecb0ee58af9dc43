#include "core/fade.h"

#include "base/frame.h"
#include "offscreen/quads.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

FadeState state;

float clamp01(float x)
{
    return std::min(std::max(x, 0.0f), 1.0f);
}

// 0 for x <= 0, rising along a quarter sine wave squared to 1 for x >= 1:
// no step at either end.
float easeIn(float x)
{
    const float s = std::sin(1.57079632679f * clamp01(x));
    return s * s;
}

// The calm flash `elapsed` seconds after it was armed, 0..1 of its peak.
float flashShape(float elapsed)
{
    const CalmFigures& c = calmFigures;
    if (elapsed < c.rise) return easeIn(elapsed / c.rise);
    return 1.0f - easeIn((elapsed - c.rise) / c.fall);
}

// A white fade's slow part in the calm rule: the linear rule's opacity at
// the elapsed time, clamped and scaled down, leaving softly after its end.
float calmFadeAlpha(const FadeState& s)
{
    const CalmFigures& c = calmFigures;
    if (s.kind != FadeKind::WhiteFade) return 0.0f;
    const float progress = std::min(s.elapsed / s.length, 1.0f);
    float a = c.whiteFadePeak * clamp01(s.start + (s.end - s.start) * progress);
    if (s.elapsed > s.length) a *= 1.0f - easeIn((s.elapsed - s.length) / c.fall);
    return a;
}

FadeOverlay linearOverlay(const FadeState& s)
{
    FadeOverlay o;
    o.drawn = s.overlaid != 0;
    if (!o.drawn) return o;
    std::copy(s.color, s.color + 3, o.color);
    o.alpha = s.end + s.timer * (s.start - s.end) / s.length;
    return o;
}

// Overlays as colour times opacity, then opacity: mixing two such mixes
// the pictures they give, and laying one over another is `over`.
using Premultiplied = std::array<float, 4>;

Premultiplied over(const Premultiplied& top, const Premultiplied& below)
{
    Premultiplied p;
    for (int i = 0; i < 4; i++) p[i] = top[i] + (1.0f - top[3]) * below[i];
    return p;
}

Premultiplied white(float alpha)
{
    return {alpha, alpha, alpha, alpha};
}

FadeOverlay calmOverlay(const FadeState& s)
{
    if (s.kind == FadeKind::Plain) return linearOverlay(s);
    const CalmFigures& c = calmFigures;
    // The overlay replaced leaves as the fade's slow part comes in. In the
    // frame that arms the fade the picture beneath is the frame before,
    // which holds the replaced overlay already.
    const float in = easeIn(s.elapsed / c.takeOver);
    const float out = s.frames <= 1 ? 0.0f : 1.0f - in;
    const Premultiplied slow = white(calmFadeAlpha(s));
    Premultiplied base;
    for (int i = 0; i < 4; i++) base[i] = out * s.handover[i] + in * slow[i];
    const Premultiplied shown = over(white(c.flashPeak * flashShape(s.elapsed)), base);
    FadeOverlay o;
    o.drawn = shown[3] > 0.0f;
    if (!o.drawn) return o;
    for (int i = 0; i < 3; i++) o.color[i] = shown[i] / shown[3];
    o.alpha = shown[3];
    return o;
}

void arm(FadeKind kind, float start, float end, float seconds)
{
    setFade(start, end, seconds, 1, 1, 1);
    state.kind = kind;
}

}  // namespace

FadeOverlay fadeOverlay(const FadeState& s, bool calm)
{
    return calm ? calmOverlay(s) : linearOverlay(s);
}

void setFade(float start, float end, float seconds, float r, float g, float b)
{
    // What the calm rule shows now, which it takes the new fade over from;
    // kept whichever rule draws, so that the state is the same under both.
    const FadeOverlay shown = calmOverlay(state);
    const float a = shown.drawn ? clamp01(shown.alpha) : 0.0f;
    for (int i = 0; i < 3; i++) state.handover[i] = shown.color[i] * a;
    state.handover[3] = a;
    state.length = state.timer = seconds;
    state.start = start;
    state.end = end;
    state.color[0] = r;
    state.color[1] = g;
    state.color[2] = b;
    state.kind = FadeKind::Plain;
    state.overlaid = 0;
    state.frames = 0;
    state.elapsed = 0.0f;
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
    // The frame in which the timer runs out still has the linear
    // overlay, at up to a frame past its end value.
    state.overlaid = state.timer > 0.0f;
    if (state.timer > 0.0f) state.timer -= timer_delta;
    state.frames = std::min(state.frames + 1, 2);
    state.elapsed += timer_delta;
}

void fade()
{
    advanceFade();
    const FadeOverlay o = fadeOverlay(state, calmVersion);
    if (o.drawn) drawBlock(0, 0, screenWidth, screenHeight, o.color[0], o.color[1], o.color[2], o.alpha);
}

void fadeIn() { setFade(1.0f, 0.0f, 5.0f, 0, 0, 0); }
void fadeOut() { setFade(0.0f, 1.0f, 5.0f, 0, 0, 0); }
void fadeToWhite() { arm(FadeKind::WhiteFade, 0.0f, 1.0f, 5.0f); }
void fadeFromWhite() { arm(FadeKind::WhiteFade, 1.0f, 0.0f, 5.0f); }
void fadeStrobo() { arm(FadeKind::Flash, 1.0f, 0.0f, 0.1f); }
