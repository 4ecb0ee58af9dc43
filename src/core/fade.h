// The colour fades laid over finished frames: fades from and to black and
// white, and short white flashes on the beat.
#pragma once

// Arms a fade whose opacity runs linearly from start to end over `seconds`
// of frame time, replacing any fade in progress. Draws nothing.
void setFade(float start, float end, float seconds, float r, float g, float b);

// Advances the active fade by timer_delta and draws its overlay over the
// whole frame; does nothing while no fade is active.
void fade();

// Timeline triggers.
void fadeIn();
void fadeOut();
void fadeToWhite();
void fadeFromWhite();
void fadeStrobo();
