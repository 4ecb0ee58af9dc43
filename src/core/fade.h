// The colour fades laid over finished frames: fades from and to black and
// white, and short white flashes on the beat.
#pragma once

// Arms a fade whose opacity runs linearly from start to end over `seconds`
// of frame time, replacing any fade in progress. Draws nothing.
void setFade(float start, float end, float seconds, float r, float g, float b);

// Advances the active fade by timer_delta and draws its overlay over the
// whole frame; does nothing while no fade is active.
void fade();

// The fade in progress, for players that jump in the show: saved and put
// back whole, and advanced without drawing.
struct FadeState {
    float start = 0.0f;    // overlay opacity when the fade begins
    float end = 0.0f;      // overlay opacity when it ends
    float length = 0.0f;   // seconds
    float timer = 0.0f;    // seconds still to run; <= 0: no fade active
    float color[3] = {0.0f, 0.0f, 0.0f};
};
FadeState fadeState();
void setFadeState(const FadeState& state);
// Advances the active fade by timer_delta as fade() does, drawing nothing.
void advanceFade();

// Timeline triggers.
void fadeIn();
void fadeOut();
void fadeToWhite();
void fadeFromWhite();
void fadeStrobo();
