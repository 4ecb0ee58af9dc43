#include "core/replay.h"

#include "base/frame.h"
#include "base/random.h"
#include "core/timeline.h"

ShowState saveShow()
{
    ShowState s;
    s.eventIndex = eventIndex;
    s.eventFunc = eventFunc;
    s.eventStart = eventStart, s.eventEnd = eventEnd, s.eventLength = eventLength;
    s.timerCurrent = timer_current, s.timerLast = timer_last;
    s.timerFloat = timer_float, s.timerDelta = timer_delta;
    s.fade = fadeState();
    s.metaballs = meta::motion();
    s.stripes = stripes::motion();
    s.planes = planes::motion();
    s.randomDraws = randomDraws();
    return s;
}

void restoreShow(const ShowState& s)
{
    eventIndex = s.eventIndex;
    eventFunc = s.eventFunc;
    eventStart = s.eventStart, eventEnd = s.eventEnd, eventLength = s.eventLength;
    timer_current = s.timerCurrent, timer_last = s.timerLast;
    timer_float = s.timerFloat, timer_delta = s.timerDelta;
    setFadeState(s.fade);
    meta::setMotion(s.metaballs);
    stripes::setMotion(s.stripes);
    planes::setMotion(s.planes);
    if (randomDraws() != s.randomDraws) rewindRandom(s.randomDraws);
}
