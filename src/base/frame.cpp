#include "base/frame.h"

// The default window size, until the command line and the window say more.
float screenWidth = 800.0f;
float screenHeight = 600.0f;

int timer_current = 0;
int timer_last = 0;
float timer_float = 0.0f;
float timer_delta = 0.0f;

float eventStart = 0.0f;
float eventEnd = 0.0f;
float eventLength = 0.0f;

bool calmVersion = false;

void (*frameSwap)() = nullptr;
