#include "core/replay.h"

#include "base/frame.h"
#include "base/random.h"
#include "core/fade.h"
#include "core/timeline.h"

#include <cassert>

namespace {

// The timeline's place and the frame clock, as one record without padding.
struct TimelineState {
    int eventIndex;
    int timerCurrent, timerLast;
    float eventStart, eventEnd, eventLength;
    float timerFloat, timerDelta;
    void (*eventFunc)();
};

TimelineState timelineState()
{
    return {eventIndex,  timer_current, timer_last,  eventStart, eventEnd,
            eventLength, timer_float,   timer_delta, eventFunc};
}

void setTimelineState(const TimelineState& s)
{
    eventIndex = s.eventIndex;
    timer_current = s.timerCurrent, timer_last = s.timerLast;
    eventStart = s.eventStart, eventEnd = s.eventEnd, eventLength = s.eventLength;
    timer_float = s.timerFloat, timer_delta = s.timerDelta;
    eventFunc = s.eventFunc;
}

// Rewinding replays the sequence from its start, so it is left out when
// the generator already stands there.
void setRandomDraws(const long& draws)
{
    if (randomDraws() != draws) rewindRandom(draws);
}

}  // namespace

std::vector<CarriedState> carriedStates(const Show& show)
{
    std::vector<CarriedState> all = {
        carried<TimelineState, timelineState, setTimelineState>("timeline"),
        carried<FadeState, fadeState, setFadeState>("fade"),
        carried<long, randomDraws, setRandomDraws>("random sequence"),
    };
    for (const Scene& scene : show.scenes) {
        if (scene.state.size == 0) continue;
        all.push_back(scene.state);
        all.back().name = scene.name;
    }
    return all;
}

const std::vector<CarriedState>& carriedStates()
{
    static const std::vector<CarriedState> all = carriedStates(theShow);
    return all;
}

ShowState saveShow(const std::vector<CarriedState>& declarations)
{
    ShowState s;
    for (const CarriedState& c : declarations) {
        const size_t at = s.bytes.size();
        s.bytes.resize(at + c.size);
        c.save(&s.bytes[at]);
    }
    return s;
}

void restoreShow(const ShowState& s, const std::vector<CarriedState>& declarations)
{
    size_t at = 0;
    for (const CarriedState& c : declarations) {
        assert(at + c.size <= s.bytes.size());
        c.restore(&s.bytes[at]);
        at += c.size;
    }
}
