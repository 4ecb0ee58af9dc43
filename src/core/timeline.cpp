#include "core/timeline.h"

#include "core/fade.h"
#include "core/sound.h"
#include "core/startup.h"
#include "scenes/interference.h"
#include "scenes/metaballs.h"
#include "scenes/planes.h"
#include "scenes/stripes.h"
#include "scenes/volumes.h"

#include <GL/freeglut.h>
#include <sys/time.h>

#include <cstdio>
#include <cstdlib>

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
    {170.0f, nullptr},
};

int eventIndex = 0;
void (*eventFunc)() = nullptr;
float eventStart = 0.0f;
float eventEnd = 0.0f;
float eventLength = 0.0f;

int timer_current = 0;
int timer_last = 0;
float timer_float = 0.0f;
float timer_delta = 0.0f;

void (*frameSwap)() = glutSwapBuffers;

namespace {

void wallClock(long& seconds, long& microseconds)
{
    timeval now;
    gettimeofday(&now, nullptr);
    seconds = now.tv_sec;
    microseconds = now.tv_usec;
}

struct Clock {
    TimeSource source = wallClock;
    long alux = 0;   // whole seconds of the first reading; 0: none taken yet
    long aluxu = 0;  // microseconds of the first reading
};
Clock clock;

// True once the final entry (the one without a function) has been taken.
bool timelineEnded()
{
    return eventIndex > 0 && eventList[eventIndex - 1].func == nullptr;
}

void takeDueEntry()
{
    if (timelineEnded() || timer_float < eventList[eventIndex].time) return;
    const Event& entry = eventList[eventIndex];
    eventFunc = entry.func;
    eventStart = entry.time;
    eventIndex++;
    if (eventIndex < eventCount) {
        eventEnd = eventList[eventIndex].time;
        eventLength = eventEnd - eventStart;
    } else {
        // The final entry lasts for ever: its window is empty.
        eventEnd = eventStart;
        eventLength = 0.0f;
    }
}

}  // namespace

void setTimeSource(TimeSource source)
{
    clock.source = source ? source : wallClock;
    clock.alux = 0;
    clock.aluxu = 0;
}

int currentTime()
{
    long seconds, microseconds;
    clock.source(seconds, microseconds);
    if (clock.alux == 0) {
        clock.alux = seconds;
        clock.aluxu = microseconds;
    }
    double now = seconds * 1000.0 + microseconds / 1000.0;
    double origin = clock.alux * 1000.0 + clock.aluxu / 1000.0;
    return static_cast<int>(now - origin);
}

void demo_init()
{
    volumes_load();
    meta_load();
    inter_load();
    nelk_load();
    alpha_load();
    if (!NOSOUND) {
        SND_Init(0);
        SND_Load(const_cast<char*>("data/music.xm"));
    }
    eventIndex = 0;
    if (!NOSOUND) SND_Play();
    timer_current = timer_last = currentTime();
}

void demo_loop()
{
    timer_last = timer_current;
    timer_current = currentTime();
    timer_float = timer_current / 1000.0f;
    timer_delta = (timer_current - timer_last) / 1000.0f;

    takeDueEntry();
    if (eventFunc == nullptr) return;
    eventFunc();
    fade();
    frameSwap();
}

void demo_shutdown()
{
    std::puts("Shutdown...");
    if (!NOSOUND) SND_Exit();
    volumes_exit();
    meta_exit();
    inter_exit();
    nelk_exit();
    alpha_exit();
}

float random2(float a, float b)
{
    return static_cast<float>(a + std::rand() * (static_cast<double>(b) - a) * 4.656612873077393e-10);
}

float gaussRandom(float a, float b, int n)
{
    float sum = 0.0f;
    for (int i = 0; i < n; i++) sum += random2(a, b);
    return sum / n;
}
