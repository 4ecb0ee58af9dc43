#include "page.h"

#include "core/show.h"
#include "core/player.h"

#include <emscripten.h>

// The page script (vorne.js) keeps its state in the global VORNE; it has
// settled every option before the program runs.
EM_JS(int, pageFlag, (const char* name), {
    return VORNE.options[UTF8ToString(name)] ? 1 : 0;
});

EM_JS(double, pageNumber, (const char* name), {
    return VORNE.options[UTF8ToString(name)];
});

PageOptions pageOptions()
{
    PageOptions o;
    o.sound = pageFlag("sound") != 0;
    o.antialias = pageFlag("antialias") != 0;
    o.calm = pageFlag("calm") != 0;
    o.at = pageNumber("at");
    o.still = pageNumber("still");
    o.fps = static_cast<int>(pageNumber("fps"));
    o.width = static_cast<int>(pageNumber("width"));
    o.height = static_cast<int>(pageNumber("height"));
    return o;
}

EM_JS(void, startAudioJs, (double seconds), { VORNE.audio.start(seconds); });
EM_JS(void, stopAudioJs, (), { VORNE.audio.stop(); });
EM_JS(double, audioClockJs, (), { return VORNE.audio.clock(); });

void startAudio(double seconds) { startAudioJs(seconds); }
void stopAudio() { stopAudioJs(); }
double audioClock() { return audioClockJs(); }

EM_JS(void, reportFrameJs, (double seconds, const char* entry, double entryStart), {
    VORNE.frameDrawn(seconds, UTF8ToString(entry), entryStart);
});

void reportFrame(double seconds, const char* entry, double entryStart)
{
    reportFrameJs(seconds, entry, entryStart);
}

EM_JS(void, reportStillJs, (const unsigned char* rgba, int width, int height, double seconds), {
    VORNE.stillDrawn(HEAPU8.slice(rgba, rgba + width * height * 4), width, height, seconds);
});

void reportStill(const unsigned char* rgba, int width, int height, double seconds)
{
    reportStillJs(rgba, width, height, seconds);
}

EM_JS(void, exitMessageFollowsJs, (), { VORNE.exitMessageFollows(); });

void exitMessageFollows()
{
    exitMessageFollowsJs();
}

EM_JS(void, holdRuntimeJs, (int hold), { noExitRuntime = hold != 0; });

void holdRuntime(bool hold)
{
    holdRuntimeJs(hold ? 1 : 0);
}

EM_JS(void, chapterJs, (double frame, const char* name), { VORNE.chapter(frame, UTF8ToString(name)); });

extern "C" EMSCRIPTEN_KEEPALIVE void pageChapters(int fps)
{
    for (const player::ChapterStart& start : player::chapterStarts(fps))
        chapterJs(static_cast<double>(start.frame), start.name);
}

extern "C" EMSCRIPTEN_KEEPALIVE double pageShowLength()
{
    return showLength;
}

extern "C" EMSCRIPTEN_KEEPALIVE void pageCanvasResized()
{
    player::forgetPictures();
}

extern "C" EMSCRIPTEN_KEEPALIVE void pageSetCalm(int on)
{
    player::setCalm(on != 0);
}
