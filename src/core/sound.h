// The show's music: module playback (mode 0) or stream playback (any other
// mode), driven once at start-up and once at shut-down.
#pragma once

void SND_Init(int mode);
void SND_Load(char* name);
void SND_Play();
void SND_Exit();

// For players that jump in the show, module mode only (a stream ignores
// them): pause or resume the music, move it to `seconds` from its start,
// and the seconds of it mixed so far. The output follows within one block.
void SND_Pause(bool paused);
void SND_Seek(double seconds);
double SND_Position();
void SND_LoadSample(int slot, char* name);
void SND_PlaySample(int slot);
void SND_FreeSample(int slot);
