// The colour fades laid over finished frames: fades from and to black and
// white, and short white flashes on the beat. Each frame lays its overlay
// by one of two rules: the linear one, the show as made, whose opacity runs
// linearly from a fade's start value to its end value, or in the show's
// calm version (calmVersion) the calm one, which keeps the white flashes
// and white fades on their moments but softens them below a luminance
// transition.
#pragma once

// Arms a fade whose opacity runs linearly from start to end over `seconds`
// of frame time, replacing any fade in progress. Draws nothing.
void setFade(float start, float end, float seconds, float r, float g, float b);

// Advances the fade by timer_delta and draws its overlay over the whole
// frame by the rule of the show's version; the linear rule draws
// nothing while no fade is active.
void fade();

// What a trigger arms, for the calm rule: which fades it softens.
enum class FadeKind : int {
    Plain,      // drawn as made by both rules: the black fades, and setFade itself
    Flash,      // a white flash on the beat (fadeStrobo)
    WhiteFade,  // a slow fade from or to white (fadeToWhite, fadeFromWhite)
};

// The fade in progress, for players that jump in the show: saved and put
// back whole, and advanced without drawing. Both rules advance the same
// state, so a state reached in one version is drawn right by either.
struct FadeState {
    float start = 0.0f;    // overlay opacity when the fade begins
    float end = 0.0f;      // overlay opacity when it ends
    float length = 0.0f;   // seconds
    float timer = 0.0f;    // seconds still to run; <= 0: no fade active
    float color[3] = {0.0f, 0.0f, 0.0f};
    // For the calm rule:
    FadeKind kind = FadeKind::Plain;
    int overlaid = 0;      // 1 if the linear rule lays an overlay over the frame last advanced
    int frames = 0;        // frames advanced since armed, counting up to 2: 1 in the frame that armed it
    float elapsed = 0.0f;  // seconds advanced since armed, counted on past the fade's end
    // The calm overlay on screen when the fade was armed, which the calm
    // rule takes over from: colour times opacity, then opacity.
    float handover[4] = {0.0f, 0.0f, 0.0f, 0.0f};
};
FadeState fadeState();
void setFadeState(const FadeState& state);
// Advances the fade by timer_delta as fade() does, drawing nothing.
void advanceFade();

// A flat colour over the whole frame.
struct FadeOverlay {
    bool drawn = false;  // false: nothing is laid over the frame
    float color[3] = {0.0f, 0.0f, 0.0f};
    float alpha = 0.0f;  // opacity; the linear rule's overshoots its end by up to a frame,
                         // which the colour pipeline clamps
};
// The overlay laid over the frame in which `state` was reached (after that
// frame's advance), by the calm rule or the linear one.
FadeOverlay fadeOverlay(const FadeState& state, bool calm);

// The calm rule. A white flash rises to `flashPeak` in `rise` seconds along
// a quarter sine wave squared and falls back in `fall` the same way; a
// white fade runs to `whiteFadePeak` of the linear rule's opacity, with a
// flash on top where it begins, and leaves in `fall` seconds after its end. A
// flash or white fade takes over from the overlay on screen in `takeOver`
// seconds, along the same curve, so that a fade it cuts off leaves softly
// and a white fade where none was rises softly. A white overlay of
// opacity 0.22 raises the relative luminance of every level from black to
// 92 % by at least 0.039, so that a flash shows on any picture that is not
// nearly white, and of no level by more than 0.119 (a picture of uniform
// mid grey; a luminance transition is 0.1).
struct CalmFigures {
    float flashPeak;      // opacity, 0..1
    float rise;           // seconds, above 0
    float fall;           // seconds, above 0
    float whiteFadePeak;  // share of the linear rule's opacity, 0..1
    float takeOver;       // seconds, above 0
};
constexpr CalmFigures calmFigures = {0.22f, 0.05f, 0.3f, 0.5f, 0.15f};

// Timeline triggers.
void fadeIn();
void fadeOut();
void fadeToWhite();
void fadeFromWhite();
void fadeStrobo();
