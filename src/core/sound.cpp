#include "core/sound.h"

// Placeholder until the sound layer lands.
void SND_Init(int) {}
void SND_Load(char*) {}
void SND_Play() {}
void SND_Exit() {}
void SND_LoadSample(int, char*) {}
void SND_PlaySample(int) {}
void SND_FreeSample(int) {}
