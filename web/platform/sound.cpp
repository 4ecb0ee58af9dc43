// The show's music in the browser: the soundtrack rendered offline from the
// module at build time, played through the page's Web Audio. The page has
// fetched it already; the module's name only stands for it.
#include "core/sound.h"

#include "page.h"
#include "soundtrack.h"

namespace {

struct Music {
    bool loaded = false;
    double startAt = 0.0;  // seconds into the soundtrack that SND_Play starts at
};
Music music;

}  // namespace

// Where the next SND_Play starts, for a show that starts part way in.
void setMusicStart(double seconds)
{
    music.startAt = seconds;
}

void SND_Init(int) {}

void SND_Load(char*)
{
    music.loaded = true;
}

void SND_Play()
{
    if (music.loaded) startAudio(music.startAt);
}

void SND_Exit()
{
    stopAudio();
    music.loaded = false;
}

// The browser has no module decoder: the soundtrack comes rendered.
bool SND_Render(const char*, long, long, std::vector<float>&)
{
    return false;
}

void SND_Pause(bool paused)
{
    if (paused) stopAudio();
    else if (music.loaded) startAudio(audioClock());
}

void SND_Seek(double seconds)
{
    if (music.loaded) startAudio(seconds);
}

double SND_Position()
{
    return audioClock();
}

void SND_LoadSample(int, char*) {}
void SND_PlaySample(int) {}
void SND_FreeSample(int) {}
