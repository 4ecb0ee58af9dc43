// The window that the drawing benchmarks share: 1280 x 800, opened on
// first use with the program's start-up state.
#pragma once

constexpr int benchWindowWidth = 1280;
constexpr int benchWindowHeight = 800;

// Opens the window once; false without an X display.
bool openBenchWindow();
