// The show itself: the fixed table of timed entries that the frame loop
// plays, the scenes it loads before the first frame, and what every
// function the table runs is. A new scene registers once, in sceneList:
// its load and exit functions, its render functions with their steps, and
// the state it carries from frame to frame. Its render functions then go
// into eventList; nothing else in the runtime needs to know it.
#pragma once
#include <cstddef>
#include <cstring>
#include <type_traits>

struct Event {
    float time;        // start time, seconds since the clock's origin
    void (*func)();    // run every frame while current; null ends the show
    // What is on screen from this entry on, for chapters ("Water"): set on
    // every scene render that differs from the one before it, null on all
    // other entries.
    const char* chapter = nullptr;
};

constexpr int eventCount = 76;
// Ascending by time; entries with equal times run in table order.
extern const Event eventList[eventCount];

// Time of the final entry, the end of the show, seconds.
constexpr float showLength = 170.0f;

enum class FunctionKind {
    FadeTrigger,  // arms the fade overlay and draws nothing
    SceneRender,  // draws the whole frame
};

// A function the timeline runs, as the show declares it.
struct TimelineFunction {
    void (*func)();    // null: an unused slot
    const char* name;  // "meta_blur", for profiles and messages
    FunctionKind kind;
    // What the function does to the show's state in a frame that is passed
    // over without drawing: a fade trigger's step is the trigger itself (it
    // only arms the overlay); a scene render's advances its scene's carried
    // state exactly as the render does, and is null when the scene carries
    // none.
    void (*step)();
};

// State a scene carries from one drawn frame to the next, declared once:
// players that jump in the show save it, put it back and advance it with
// the steps. Built with carried<>() below.
struct CarriedState {
    const char* name = nullptr;            // for messages
    size_t size = 0;                       // bytes of the saved form; 0: nothing carried
    void (*save)(void* to) = nullptr;      // writes `size` bytes
    void (*restore)(const void* from) = nullptr;
};

// The declaration of state of type T that `get` reads and `set` puts back.
// The saved form is T's bytes, and saved states are compared as bytes, so T
// is a plain record without padding.
template <class T, T (*get)(), void (*set)(const T&)>
CarriedState carried(const char* name)
{
    static_assert(std::is_trivially_copyable<T>::value, "saved and compared as bytes");
    CarriedState c;
    c.name = name;
    c.size = sizeof(T);
    c.save = [](void* to) {
        const T value = get();
        std::memcpy(to, &value, sizeof value);
    };
    c.restore = [](const void* from) {
        T value;
        std::memcpy(&value, from, sizeof value);
        set(value);
    };
    return c;
}

struct Scene {
    const char* name;  // for people reading profiles and logs
    void (*load)();    // creates the scene's state; runs once before the clock starts
    void (*exit)();    // deletes its meshes and effect objects
    // Its render functions, kind SceneRender; a scene with one leaves the
    // second slot empty.
    TimelineFunction renders[2];
    // What its render functions carry from frame to frame; a scene whose
    // renders have steps declares it, one without leaves it empty.
    CarriedState state;
};

constexpr int sceneCount = 5;
// In the order the scenes are loaded and unloaded.
extern const Scene sceneList[sceneCount];

constexpr int fadeTriggerCount = 5;
// The fade triggers of the table, kind FadeTrigger.
extern const TimelineFunction fadeTriggers[fadeTriggerCount];

// The declaration of a function the timeline runs; null for any other.
const TimelineFunction* timelineFunction(void (*func)());

// The name of a function the timeline runs ("meta_blur", "fadeStrobo"), for
// profiles and messages; "(unnamed)" for any other.
const char* eventFunctionName(void (*func)());
