#include "cues.h"

#include "core/fade.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace assetgen {

namespace {

// Fades shorter than this are flashes on the beat, longer ones are
// transitions; the show's are a tenth of a second and five seconds.
constexpr float longestFlash = 1.0f;

bool colourIs(const FadeState& fade, float level)
{
    return fade.color[0] == level && fade.color[1] == level && fade.color[2] == level;
}

// The gesture the music has for a fade, false for none: from or to black,
// from or to white over seconds, or a white flash.
bool cueKindOf(const FadeState& fade, CueKind& kind)
{
    const bool clearing = fade.start > fade.end;
    const bool flash = fade.length < longestFlash;
    if (colourIs(fade, 0.0f) && !flash) {
        kind = clearing ? CueKind::FadeIn : CueKind::FadeOut;
        return true;
    }
    if (colourIs(fade, 1.0f)) {
        if (clearing) kind = flash ? CueKind::Flash : CueKind::FromWhite;
        else if (!flash) kind = CueKind::ToWhite;
        else return false;
        return true;
    }
    return false;
}

// Arms the trigger's fade, reads it and puts the fade back as it was.
FadeState fadeArmedBy(const TimelineFunction& trigger)
{
    const FadeState before = fadeState();
    trigger.func();
    const FadeState armed = fadeState();
    setFadeState(before);
    return armed;
}

}  // namespace

std::string describeEntry(const Show& show, int index)
{
    char text[64];
    std::snprintf(text, sizeof text, "entry %d (at %.3f s)", index, double(show.events[index].time));
    return text;
}

ShowCues readCues(const Show& show)
{
    ShowCues cues;
    const Scene* scene = nullptr;
    void (*render)() = nullptr;
    int i = 0;
    for (; i < show.events.size() && show.events[i].func; i++) {
        const Event& e = show.events[i];
        const TimelineFunction* f = timelineFunction(show, e.func);
        if (!f) {
            cues.error = describeEntry(show, i) + " runs a function that is neither a render function of a scene "
                                                  "in the scene list nor a fade trigger; the music cannot follow it";
            return cues;
        }
        if (f->kind == FunctionKind::FadeTrigger) {
            CueKind kind;
            if (!cueKindOf(fadeArmedBy(*f), kind)) {
                cues.error = describeEntry(show, i) + " runs fade trigger '" + f->name +
                             "', whose fade the music has no gesture for";
                return cues;
            }
            cues.fades.push_back({double(e.time), kind, i});
            continue;
        }
        if (e.func == render) continue;
        const Scene* drawing = sceneDrawing(show, e.func);
        cues.chapters.push_back({double(e.time), e.chapter ? e.chapter : f->name, i, drawing != scene});
        if (drawing != scene) cues.sceneChanges.push_back(double(e.time));
        scene = drawing;
        render = e.func;
    }
    if (i == show.events.size()) {
        cues.error = "the show's table has no final entry (one without a function); the music cannot end";
        return cues;
    }
    cues.end = double(show.events[i].time);
    cues.endEntry = i;
    return cues;
}

void stopGenerator(const std::string& reason)
{
    std::fprintf(stderr, "assetgen: %s\n", reason.c_str());
    std::exit(1);
}

ShowCues followedCues(const Show& show)
{
    ShowCues cues = readCues(show);
    if (!cues.error.empty()) stopGenerator(cues.error);
    return cues;
}

}  // namespace assetgen
