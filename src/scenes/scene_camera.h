// The camera set-up that every scene shares.
#pragma once

// Loads the scenes' projection: a square frustum with a vertical field of
// view of 90 degrees from 0.01 to 1000, stretched to the window's shape.
// Then selects the model-view matrix, pushes it and loads the identity,
// ready for the scene's gluLookAt; the scene pops it when done.
void pushSceneCamera();
