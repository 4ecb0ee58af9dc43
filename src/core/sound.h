// The show's music: module playback (mode 0) or stream playback (any other
// mode), driven once at start-up and once at shut-down.
#pragma once
#include <vector>

// The rate the show's music is decoded at, live and when exported. A
// tracker module lays every tick out in whole frames, so how long it runs
// depends on the rate it is decoded at; the show's module is timed for
// this one (and for half of it), where every cue lands on its time.
constexpr int musicRate = 44100;

void SND_Init(int mode);
void SND_Load(char* name);
void SND_Play();
void SND_Exit();

// The module `name` decoded offline exactly as SND_Play plays it in module
// mode: `count` stereo frames (interleaved floats, musicRate frames a
// second) from frame `first` on, silence past its end. Needs no SND_Init.
// Returns false if the file is missing, unreadable or no module.
bool SND_Render(const char* name, long first, long count, std::vector<float>& out);

// For players that jump in the show, module mode only (a stream ignores
// them): pause or resume the music, move it to `seconds` from its start,
// and the seconds of it mixed so far. The output follows within one block.
void SND_Pause(bool paused);
void SND_Seek(double seconds);
double SND_Position();
void SND_LoadSample(int slot, char* name);
void SND_PlaySample(int slot);
void SND_FreeSample(int slot);
