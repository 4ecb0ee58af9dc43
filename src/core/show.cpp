#include "core/show.h"

#include "core/fade.h"
#include "scenes/interference.h"
#include "scenes/metaballs.h"
#include "scenes/planes.h"
#include "scenes/stripes.h"
#include "scenes/volumes.h"

const Event eventList[eventCount] = {
    {0.0f, fadeIn},           {0.0f, volumes_render},
    {7.0f, fadeStrobo},       {7.0f, volumes_render},
    {10.5f, fadeStrobo},      {10.5f, volumes_render},
    {13.5f, fadeStrobo},      {13.5f, volumes_render},
    {17.5f, fadeStrobo},      {17.5f, volumes_render},
    {21.0f, fadeStrobo},      {21.0f, volumes_render},
    {25.0f, fadeStrobo},      {25.0f, volumes_render},
    {28.0f, fadeStrobo},      {28.0f, volumes_render},
    {31.5f, fadeOut},         {31.5f, volumes_render},
    {35.5f, fadeStrobo},      {35.5f, meta_blur},
    {39.0f, fadeStrobo},      {39.0f, meta_blur},
    {42.5f, fadeStrobo},      {42.5f, inter_water_render},
    {46.0f, fadeStrobo},      {46.0f, inter_water_render},
    {50.0f, fadeIn},          {50.0f, meta_render},
    {53.0f, fadeStrobo},      {53.0f, meta_render},
    {57.0f, fadeStrobo},      {57.0f, meta_render},
    {60.5f, fadeStrobo},      {60.5f, meta_render},
    {64.0f, alpha_render},
    {67.5f, fadeStrobo},      {67.5f, alpha_render},
    {71.0f, fadeStrobo},      {71.0f, alpha_render},
    {74.5f, fadeStrobo},      {74.5f, alpha_render},
    {78.0f, nelk_blur},
    {83.0f, fadeFromWhite},   {83.0f, nelk_render},
    {85.0f, fadeStrobo},      {85.0f, nelk_blur},
    {87.0f, fadeIn},          {87.0f, nelk_render},
    {89.0f, fadeStrobo},      {89.0f, nelk_blur},
    {91.0f, fadeIn},          {91.0f, nelk_render},
    {93.0f, fadeStrobo},      {93.0f, nelk_blur},
    {97.0f, fadeIn},          {97.0f, nelk_render},
    {102.0f, fadeToWhite},    {102.0f, nelk_render},
    {107.0f, fadeFromWhite},  {107.0f, alpha_render2},
    {117.0f, fadeOut},        {117.0f, alpha_render2},
    {121.0f, meta_blur},
    {124.5f, fadeStrobo},     {124.5f, inter_water_render},
    {131.5f, fadeStrobo},     {131.5f, meta_render},
    {138.5f, fadeStrobo},     {138.5f, inter_tunnel_render},
    {145.5f, fadeOut},        {145.5f, inter_tunnel_render},
    {150.0f, fadeIn},         {150.0f, volumes_render},
    {165.0f, fadeOut},        {165.0f, volumes_render},
    {showLength, nullptr},
};

const Scene sceneList[sceneCount] = {
    {"volumes", volumes_load, volumes_exit},
    {"metaballs", meta_load, meta_exit},
    {"interference", inter_load, inter_exit},
    {"stripes", nelk_load, nelk_exit},
    {"planes", alpha_load, alpha_exit},
};

namespace {

struct NamedFunction {
    void (*func)();
    const char* name;
    StepFunction step;  // its effect on the state, drawing nothing
};

const NamedFunction functionNames[] = {
    {fadeIn, "fadeIn", fadeIn},
    {fadeOut, "fadeOut", fadeOut},
    {fadeToWhite, "fadeToWhite", fadeToWhite},
    {fadeFromWhite, "fadeFromWhite", fadeFromWhite},
    {fadeStrobo, "fadeStrobo", fadeStrobo},
    {volumes_render, "volumes_render", nullptr},
    {meta_render, "meta_render", meta_step},
    {meta_blur, "meta_blur", meta_step},
    {inter_water_render, "inter_water_render", nullptr},
    {inter_tunnel_render, "inter_tunnel_render", nullptr},
    {nelk_render, "nelk_render", nelk_step},
    {nelk_blur, "nelk_blur", nelk_step},
    {alpha_render, "alpha_render", alpha_step},
    {alpha_render2, "alpha_render2", alpha_step2},
};

}  // namespace

const char* eventFunctionName(void (*func)())
{
    for (const NamedFunction& f : functionNames)
        if (f.func == func) return f.name;
    return "(unnamed)";
}

StepFunction eventStepFunction(void (*func)())
{
    for (const NamedFunction& f : functionNames)
        if (f.func == func) return f.step;
    return nullptr;
}
