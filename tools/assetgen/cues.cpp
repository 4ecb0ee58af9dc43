#include "cues.h"

#include "core/fade.h"
#include "core/show.h"
#include "scenes/interference.h"
#include "scenes/metaballs.h"
#include "scenes/planes.h"
#include "scenes/stripes.h"
#include "scenes/volumes.h"

#include <cassert>

namespace assetgen {

namespace {

struct Trigger {
    void (*func)();
    CueKind kind;
};

const Trigger kTriggers[] = {
    {fadeIn, CueKind::FadeIn},         {fadeOut, CueKind::FadeOut},
    {fadeToWhite, CueKind::ToWhite},   {fadeFromWhite, CueKind::FromWhite},
    {fadeStrobo, CueKind::Flash},
};

// Each render function of the show and the scene (an index into sceneList)
// that draws with it.
struct Drawer {
    void (*func)();
    int scene;
};

const Drawer kDrawers[] = {
    {volumes_render, 0},
    {meta_render, 1},       {meta_blur, 1},
    {inter_water_render, 2}, {inter_tunnel_render, 2},
    {nelk_render, 3},       {nelk_blur, 3},
    {alpha_render, 4},      {alpha_render2, 4},
};

const Trigger* triggerOf(void (*func)())
{
    for (const Trigger& t : kTriggers)
        if (func == t.func) return &t;
    return nullptr;
}

// The scene drawn by `func`; every entry of the show is a fade trigger or
// one of the render functions above.
int sceneOf(void (*func)())
{
    for (const Drawer& d : kDrawers)
        if (func == d.func) return d.scene;
    assert(triggerOf(func) && "a render function of the show is missing from kDrawers");
    return -1;
}

}  // namespace

std::vector<Cue> fadeCues()
{
    std::vector<Cue> cues;
    for (const Event& e : eventList)
        if (const Trigger* t = triggerOf(e.func)) cues.push_back({double(e.time), t->kind});
    return cues;
}

std::vector<double> sceneChanges()
{
    std::vector<double> changes;
    int current = -1;
    for (const Event& e : eventList) {
        if (!e.func) break;
        int scene = sceneOf(e.func);
        if (scene >= 0 && scene != current) {
            changes.push_back(double(e.time));
            current = scene;
        }
    }
    return changes;
}

}  // namespace assetgen
