#include "core/show.h"

#include "core/fade.h"
#include "scenes/interference.h"
#include "scenes/metaballs.h"
#include "scenes/planes.h"
#include "scenes/stripes.h"
#include "scenes/volumes.h"

// A chapter name marks each entry that changes the picture from one scene
// render to another; videos carry them as chapters.
constexpr Event eventList[eventCount] = {
    {0.0f, fadeIn},           {0.0f, volumes_render, "Light volumes"},
    {7.0f, fadeStrobo},       {7.0f, volumes_render},
    {10.5f, fadeStrobo},      {10.5f, volumes_render},
    {13.5f, fadeStrobo},      {13.5f, volumes_render},
    {17.5f, fadeStrobo},      {17.5f, volumes_render},
    {21.0f, fadeStrobo},      {21.0f, volumes_render},
    {25.0f, fadeStrobo},      {25.0f, volumes_render},
    {28.0f, fadeStrobo},      {28.0f, volumes_render},
    {31.5f, fadeOut},         {31.5f, volumes_render},
    {35.5f, fadeStrobo},      {35.5f, meta_blur, "Metaballs, blurred"},
    {39.0f, fadeStrobo},      {39.0f, meta_blur},
    {42.5f, fadeStrobo},      {42.5f, inter_water_render, "Water"},
    {46.0f, fadeStrobo},      {46.0f, inter_water_render},
    {50.0f, fadeIn},          {50.0f, meta_render, "Metaballs"},
    {53.0f, fadeStrobo},      {53.0f, meta_render},
    {57.0f, fadeStrobo},      {57.0f, meta_render},
    {60.5f, fadeStrobo},      {60.5f, meta_render},
    {64.0f, alpha_render, "Planes"},
    {67.5f, fadeStrobo},      {67.5f, alpha_render},
    {71.0f, fadeStrobo},      {71.0f, alpha_render},
    {74.5f, fadeStrobo},      {74.5f, alpha_render},
    {78.0f, nelk_blur, "Stripes, blurred"},
    {83.0f, fadeFromWhite},   {83.0f, nelk_render, "Stripes"},
    {85.0f, fadeStrobo},      {85.0f, nelk_blur, "Stripes, blurred"},
    {87.0f, fadeIn},          {87.0f, nelk_render, "Stripes"},
    {89.0f, fadeStrobo},      {89.0f, nelk_blur, "Stripes, blurred"},
    {91.0f, fadeIn},          {91.0f, nelk_render, "Stripes"},
    {93.0f, fadeStrobo},      {93.0f, nelk_blur, "Stripes, blurred"},
    {97.0f, fadeIn},          {97.0f, nelk_render, "Stripes"},
    {102.0f, fadeToWhite},    {102.0f, nelk_render},
    {107.0f, fadeFromWhite},  {107.0f, alpha_render2, "Planes in white"},
    {117.0f, fadeOut},        {117.0f, alpha_render2},
    {121.0f, meta_blur, "Metaballs, blurred"},
    {124.5f, fadeStrobo},     {124.5f, inter_water_render, "Water"},
    {131.5f, fadeStrobo},     {131.5f, meta_render, "Metaballs"},
    {138.5f, fadeStrobo},     {138.5f, inter_tunnel_render, "Tunnel"},
    {145.5f, fadeOut},        {145.5f, inter_tunnel_render},
    {150.0f, fadeIn},         {150.0f, volumes_render, "Finale"},
    {165.0f, fadeOut},        {165.0f, volumes_render},
    {showLength, nullptr},
};

namespace {

// The rows of sceneList, one per scene: its render functions and the state
// they carry; the step beside a render function does to that state what
// the render does.
constexpr Scene scenes[] = {
    {"volumes", volumes_load, volumes_exit, {sceneRender(volumes_render, "volumes_render")}, {}},
    {"metaballs", meta_load, meta_exit,
     {sceneRender(meta_render, "meta_render", meta_step), sceneRender(meta_blur, "meta_blur", meta_step)},
     carried<meta::Motion, meta::motion, meta::setMotion>()},
    {"interference", inter_load, inter_exit,
     {sceneRender(inter_water_render, "inter_water_render"), sceneRender(inter_tunnel_render, "inter_tunnel_render")},
     {}},
    {"stripes", nelk_load, nelk_exit,
     {sceneRender(nelk_render, "nelk_render", nelk_step), sceneRender(nelk_blur, "nelk_blur", nelk_step)},
     carried<stripes::Motion, stripes::motion, stripes::setMotion>()},
    {"planes", alpha_load, alpha_exit,
     {sceneRender(alpha_render, "alpha_render", alpha_step), sceneRender(alpha_render2, "alpha_render2", alpha_step2)},
     carried<planes::Motion, planes::motion, planes::setMotion>()},
};

constexpr TimelineFunction triggers[] = {
    fadeTrigger(fadeIn, "fadeIn"),
    fadeTrigger(fadeOut, "fadeOut"),
    fadeTrigger(fadeToWhite, "fadeToWhite"),
    fadeTrigger(fadeFromWhite, "fadeFromWhite"),
    fadeTrigger(fadeStrobo, "fadeStrobo"),
};

template <class T, int n>
constexpr Table<T> tableOf(const T (&rows)[n])
{
    return {rows, n};
}

}  // namespace

constexpr Table<Scene> sceneList = tableOf(scenes);
constexpr Table<TimelineFunction> fadeTriggers = tableOf(triggers);
constexpr Show theShow = {tableOf(eventList), sceneList, fadeTriggers};

static_assert(timesAscend(theShow.events), "eventList: the times of its entries go down somewhere");
static_assert(eventList[eventCount - 1].func == nullptr && eventList[eventCount - 1].time == showLength,
              "eventList: its last row must be the final entry, without a function, at showLength; with fewer "
              "rows than eventCount its last rows are empty ones");
#ifndef VORNE_UNDEFINED_SANITIZER
// Under the undefined-behaviour sanitizer GCC does not compare a function's
// address with null in a constant expression; there the timeline's tests
// hold this instead.
static_assert(endsOnce(theShow.events), "eventList: an entry before its last is without a function");
#endif

const TimelineFunction* timelineFunction(const Show& show, void (*func)())
{
    if (!func) return nullptr;
    for (const TimelineFunction& f : show.fadeTriggers)
        if (f.func == func) return &f;
    for (const Scene& scene : show.scenes)
        for (const TimelineFunction& f : scene.renders)
            if (f.func == func) return &f;
    return nullptr;
}

const TimelineFunction* timelineFunction(void (*func)())
{
    return timelineFunction(theShow, func);
}

const Scene* sceneDrawing(const Show& show, void (*func)())
{
    if (!func) return nullptr;
    for (const Scene& scene : show.scenes)
        for (const TimelineFunction& f : scene.renders)
            if (f.func == func) return &scene;
    return nullptr;
}

const char* eventFunctionName(void (*func)())
{
    const TimelineFunction* f = timelineFunction(func);
    return f ? f->name : "(unnamed)";
}
