// The show's music: module playback (mode 0) or stream playback (any other
// mode), driven once at start-up and once at shut-down.
#pragma once

void SND_Init(int mode);
void SND_Load(char* name);
void SND_Play();
void SND_Exit();
void SND_LoadSample(int slot, char* name);
void SND_PlaySample(int slot);
void SND_FreeSample(int slot);
