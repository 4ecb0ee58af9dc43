// The show itself: the fixed table of timed entries that the frame loop
// plays, the scenes it loads before the first frame, and what every
// function the table runs is. A new scene registers once, with one row in
// sceneList: its load and exit functions, its render functions with their
// steps, and the state it carries from frame to frame. Its render functions
// then go into eventList; seeking, saving, the tools and the music's cues
// are built from those two tables. Every table here is complete before
// main: they are constants, so code that runs during static
// initialisation (benchmark registration) reads them whole.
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

// The rows of eventList. Its definition is checked when it is compiled:
// times ascending, and one final entry without a function, the last, at
// showLength, so a table with a row fewer than this (whose last row is
// then an empty one) does not compile, nor one with a row more.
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

// A scene's render function: what differs from one to the next is the
// function, its name and its step (null when the scene carries nothing).
constexpr TimelineFunction sceneRender(void (*func)(), const char* name, void (*step)() = nullptr)
{
    return {func, name, FunctionKind::SceneRender, step};
}

// A fade trigger, passed over by running it: it only arms the overlay.
constexpr TimelineFunction fadeTrigger(void (*func)(), const char* name)
{
    return {func, name, FunctionKind::FadeTrigger, func};
}

// State a scene carries from one drawn frame to the next, declared once:
// players that jump in the show save it, put it back and advance it with
// the steps. Built with carried<>() below.
struct CarriedState {
    const char* name = nullptr;            // for messages; a scene's is its own name
    size_t size = 0;                       // bytes of the saved form; 0: nothing carried
    void (*save)(void* to) = nullptr;      // writes `size` bytes
    void (*restore)(const void* from) = nullptr;
};

// The declaration of state of type T that `get` reads and `set` puts back,
// a constant. The saved form is T's bytes, and saved states are compared as
// bytes, so T is a plain record without padding.
template <class T, T (*get)(), void (*set)(const T&)>
constexpr CarriedState carried(const char* name = nullptr)
{
    static_assert(std::is_trivially_copyable<T>::value, "saved and compared as bytes");
    return {name, sizeof(T),
            [](void* to) {
                const T value = get();
                std::memcpy(to, &value, sizeof value);
            },
            [](const void* from) {
                T value;
                std::memcpy(&value, from, sizeof value);
                set(value);
            }};
}

struct Scene {
    const char* name;  // for people reading profiles and logs
    void (*load)();    // creates the scene's state; runs once before the clock starts
    void (*exit)();    // deletes its meshes and effect objects
    // Its render functions, each written with sceneRender(); a scene with
    // one leaves the second slot empty.
    TimelineFunction renders[2];
    // What its render functions carry from frame to frame, without a name
    // (the scene's serves); a scene whose renders have steps declares it,
    // one without leaves it empty.
    CarriedState state;
};

// The rows of a constant table defined in one source file, read from
// others: the table's length stays beside its rows, so a row is added in
// one place.
template <class T>
struct Table {
    const T* rows;  // the first row
    int count;      // rows, 0 or more

    constexpr const T* begin() const { return rows; }
    constexpr const T* end() const { return rows + count; }
    constexpr const T& operator[](int i) const { return rows[i]; }
    constexpr int size() const { return count; }
};

// Whether the times of `events` never go down.
constexpr bool timesAscend(const Table<Event>& events)
{
    for (int i = 1; i < events.size(); i++)
        if (events[i].time < events[i - 1].time) return false;
    return true;
}

// Whether `events` has exactly one entry without a function, its last: the
// final entry that ends the show.
constexpr bool endsOnce(const Table<Event>& events)
{
    for (int i = 0; i + 1 < events.size(); i++)
        if (!events[i].func) return false;
    return events.size() > 0 && !events[events.size() - 1].func;
}

// In the order the scenes are loaded and unloaded.
extern const Table<Scene> sceneList;

// The fade triggers of the table, kind FadeTrigger.
extern const Table<TimelineFunction> fadeTriggers;

// A show as the programs read it: timed entries and the declarations of
// the functions they run. The demo plays theShow; tests put small ones
// together to see what a new scene reaches.
struct Show {
    Table<Event> events;  // ascending by time, the last one empty at the show's end
    Table<Scene> scenes;
    Table<TimelineFunction> fadeTriggers;
};
extern const Show theShow;

// The declaration of a function that `show` runs; null for any other.
const TimelineFunction* timelineFunction(const Show& show, void (*func)());
// The same in theShow.
const TimelineFunction* timelineFunction(void (*func)());

// The scene of `show` that draws with render function `func`; null for
// any other function.
const Scene* sceneDrawing(const Show& show, void (*func)());

// The name of a function the timeline runs ("meta_blur", "fadeStrobo"), for
// profiles and messages; "(unnamed)" for any other.
const char* eventFunctionName(void (*func)());
