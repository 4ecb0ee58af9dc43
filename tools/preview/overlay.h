// The preview's overlay: one line in the top left corner with the show
// time, the current timeline function and the time the last frame took.
#pragma once

// Draws it over the frame in the back buffer, leaving the GL state as it
// found it.
void drawOverlay();
