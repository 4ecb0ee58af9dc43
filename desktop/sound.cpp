#include "core/sound.h"

#include "desktop/soundlib.h"

// Mode 0 plays the music as a module; any other mode opens it as a sampled
// stream. The mode alone decides, whatever the file's name.
static int sndMode = 0;
static FMUSIC_MODULE* mod = nullptr;  // the loaded module, module mode
static FSOUND_STREAM* mp3 = nullptr;  // the opened stream, stream mode

// Stream mode flags handed to the library as they are.
static const unsigned int streamFlags = 0x130;

void SND_Init(int mode)
{
    FSOUND_Init(musicRate, 32, 0);
    sndMode = mode;
}

void SND_Load(char* name)
{
    if (sndMode == 0)
        mod = FMUSIC_LoadSong(name);
    else
        mp3 = FSOUND_Stream_Open(name, streamFlags, 0, 0);
}

void SND_Play()
{
    if (sndMode == 0)
        FMUSIC_PlaySong(mod);
    else
        FSOUND_Stream_Play(-1, mp3);
}

void SND_Exit()
{
    if (sndMode == 0) {
        FMUSIC_FreeSong(mod);
        mod = nullptr;
    } else {
        FSOUND_Stream_Stop(mp3);
        FSOUND_Stream_Close(mp3);
        mp3 = nullptr;
    }
    FSOUND_Close();
}

bool SND_Render(const char* name, long first, long count, std::vector<float>& out)
{
    return FMUSIC_RenderSong(name, musicRate, first, count, out);
}

void SND_Pause(bool paused)
{
    if (sndMode == 0) FMUSIC_SetPaused(mod, paused);
}

void SND_Seek(double seconds)
{
    if (sndMode == 0) FMUSIC_SetPosition(mod, seconds);
}

double SND_Position()
{
    return sndMode == 0 ? FMUSIC_GetPosition(mod) : 0.0;
}

// Sound effects are never used by the show.
void SND_LoadSample(int, char*) {}
void SND_PlaySample(int) {}
void SND_FreeSample(int) {}
