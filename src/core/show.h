// The show itself: the fixed table of timed entries that the frame loop
// plays, and the scenes it loads before the first frame. A new scene adds
// its load and exit functions to sceneList and its render functions to
// eventList; nothing else in the runtime needs to know it.
#pragma once

struct Event {
    float time;        // start time, seconds since the clock's origin
    void (*func)();    // run every frame while current; null ends the show
};

constexpr int eventCount = 76;
// Ascending by time; entries with equal times run in table order.
extern const Event eventList[eventCount];

// The name of a function the timeline runs ("meta_blur", "fadeStrobo"), for
// profiles and messages; "(unnamed)" for any other.
const char* eventFunctionName(void (*func)());

// What a timeline function does to the show's state when the frame is not
// drawn, for players that jump in the show: a fade trigger itself (it only
// arms the overlay), a scene's step function for a scene that carries motion
// from frame to frame, null for one that carries nothing or any other
// function. A new scene that carries state adds its step function here.
using StepFunction = void (*)();
StepFunction eventStepFunction(void (*func)());

// Time of the final entry, the end of the show, seconds.
constexpr float showLength = 170.0f;

struct Scene {
    const char* name;  // for people reading profiles and logs
    void (*load)();    // creates the scene's state; runs once before the clock starts
    void (*exit)();    // deletes its meshes and effect objects
};

constexpr int sceneCount = 5;
// In the order the scenes are loaded and unloaded.
extern const Scene sceneList[sceneCount];
