#include "core/player.h"
#include "core/timeline.h"

#include "assets/render_state.h"
#include "base/random.h"
#include "core/fade.h"
#include "core/startup.h"
#include "scenes/interference.h"
#include "scenes/metaballs.h"
#include "scenes/planes.h"
#include "scenes/stripes.h"
#include "scenes/volumes.h"
#include "support/gl_context.h"
#include "support/show_fixture.h"

#include <GL/freeglut.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// A virtual wall clock, in microseconds past an arbitrary origin.
long long fakeMicros = 0;

void fakeClock(long& seconds, long& microseconds)
{
    const long long base = 1700000000LL * 1000000 + 123456;  // not on a whole second
    long long t = base + fakeMicros;
    seconds = static_cast<long>(t / 1000000);
    microseconds = static_cast<long>(t % 1000000);
}

// The show as start-up loads it, on the virtual clock.
using Timeline = ShowTest;

bool isFadeTrigger(void (*f)())
{
    const TimelineFunction* declared = timelineFunction(f);
    return declared && declared->kind == FunctionKind::FadeTrigger;
}

// The frame loop relies on the table's shape: ascending times, the one empty
// entry last at the show's end, and every fade trigger followed at the same
// time by the scene it lays its overlay over.
TEST(TimelineTable, EveryTriggerIsFollowedByItsSceneAndTheShowEndsOnce)
{
    for (int i = 1; i < eventCount; i++) EXPECT_LE(eventList[i - 1].time, eventList[i].time) << i;
    for (int i = 0; i < eventCount - 1; i++) EXPECT_NE(eventList[i].func, nullptr) << i;
    EXPECT_EQ(eventList[eventCount - 1].time, showLength);
    EXPECT_EQ(eventList[eventCount - 1].func, nullptr);
    for (int i = 0; i < eventCount - 1; i++) {
        if (!isFadeTrigger(eventList[i].func)) continue;
        EXPECT_EQ(eventList[i + 1].time, eventList[i].time) << "trigger " << i;
        EXPECT_FALSE(isFadeTrigger(eventList[i + 1].func)) << "trigger " << i;
        EXPECT_NE(eventList[i + 1].func, nullptr) << "trigger " << i;
    }
}

// Every function in the table is declared, so that a player passing over
// its frames finds its kind and its step.
TEST(TimelineTable, EveryFunctionItRunsIsDeclared)
{
    for (int i = 0; i < eventCount - 1; i++) {
        const TimelineFunction* f = timelineFunction(eventList[i].func);
        ASSERT_NE(f, nullptr) << "entry " << i << " runs an undeclared function";
        EXPECT_EQ(f->func, eventList[i].func) << i;
    }
    EXPECT_EQ(timelineFunction(nullptr), nullptr);
    EXPECT_STREQ(eventFunctionName(make_stripes), "(unnamed)");
}

// Frame k of a fixed step is read as k / fps seconds, and frameAt finds k
// again from that time, at every frame of the show and well beyond, for
// rates that divide a second evenly and rates that do not.
TEST(FixedStep, FrameAtIsTheInverseOfTheReading)
{
    for (int fps : {1, 2, 7, 15, 24, 30, 60, 144, 1000}) {
        long originSeconds, originMicros;
        player::frameReading(0, fps, originSeconds, originMicros);
        for (long frame = 0; frame <= 300L * fps; frame++) {
            long s, us;
            player::frameReading(frame, fps, s, us);
            ASSERT_GE(us, 0);
            ASSERT_LT(us, 1000000);
            const double seconds = (s - originSeconds) + (us - originMicros) * 1e-6;
            ASSERT_EQ(player::frameAt(seconds, fps), frame) << fps << " fps";
            ASSERT_EQ(player::frameAt(static_cast<double>(frame) / fps, fps), frame) << fps << " fps";
            ASSERT_EQ(player::frameAt(static_cast<double>(frame) / fps + 0.1 / fps, fps), frame + 1) << fps << " fps";
        }
    }
    // Times written in decimals land on their frame, not the one after.
    const struct {
        double seconds;
        int fps;
        long frame;
    } decimals[] = {{7.2, 30, 216}, {0.1, 30, 3}, {33.5, 15, 503}, {170.0, 60, 10200}, {0.0, 1000, 0}, {7.01, 30, 211}};
    for (const auto& d : decimals) EXPECT_EQ(player::frameAt(d.seconds, d.fps), d.frame) << d.seconds << " s at " << d.fps;
}

// A chapter begins exactly where the picture changes from one scene render
// to another, so a new scene's first entry cannot go without one.
TEST(TimelineTable, EveryChangeOfSceneRenderAndNothingElseNamesAChapter)
{
    void (*shown)() = nullptr;  // the scene render on screen
    int chapters = 0;
    for (int i = 0; i < eventCount; i++) {
        const Event& e = eventList[i];
        const TimelineFunction* declared = timelineFunction(e.func);
        const bool changes = declared && declared->kind == FunctionKind::SceneRender && e.func != shown;
        if (changes) {
            shown = e.func;
            chapters++;
            EXPECT_TRUE(e.chapter && *e.chapter) << "entry " << i << " at " << e.time << " s starts no chapter";
        } else {
            EXPECT_EQ(e.chapter, nullptr) << "entry " << i << " at " << e.time << " s changes nothing";
        }
    }
    EXPECT_GE(chapters, 2);
}

// The frames at which chapters begin are the frames on which the frame loop
// takes their entries, over the whole show, at frame rates whose frames land
// on every cue and at one whose frames fall between.
int playedFrame = 0;
int playedFps = 30;
void fixedStepClock(long& seconds, long& microseconds)
{
    player::frameReading(playedFrame, playedFps, seconds, microseconds);
}

TEST_F(Timeline, ChaptersBeginOnTheFramesThatTakeTheirEntries)
{
    for (int fps : {30, 60, 25}) {
        SCOPED_TRACE(std::to_string(fps) + " fps");
        playedFps = fps;
        playedFrame = 0;
        setTimeSource(fixedStepClock);
        eventIndex = 0;
        eventFunc = nullptr;
        timer_current = timer_last = currentTime();
        std::vector<player::ChapterStart> played;
        for (; eventIndex < eventCount; playedFrame++) {
            const int before = eventIndex;
            demo_skip();
            if (eventIndex != before && eventList[before].chapter)
                played.push_back({playedFrame, eventList[before].chapter});
        }
        const std::vector<player::ChapterStart> starts = player::chapterStarts(fps);
        ASSERT_EQ(starts.size(), played.size());
        for (size_t i = 0; i < starts.size(); i++) {
            EXPECT_EQ(starts[i].frame, played[i].frame) << played[i].name;
            EXPECT_STREQ(starts[i].name, played[i].name);
        }
        // A scene after a fade trigger of the same time shows one frame
        // later than its time; one without, on the first frame at it.
        size_t chapter = 0;
        for (int i = 0; i < eventCount; i++) {
            if (!eventList[i].chapter) continue;
            const bool afterTrigger = i > 0 && isFadeTrigger(eventList[i - 1].func) && eventList[i - 1].time == eventList[i].time;
            ASSERT_LT(chapter, starts.size());
            EXPECT_EQ(starts[chapter++].frame, player::frameAt(eventList[i].time, fps) + (afterTrigger ? 1 : 0))
                << eventList[i].chapter << " at " << eventList[i].time << " s";
        }
    }
}

// A table that ends early (a row short, so that its last row is an empty
// one at 0 s after the final entry) or lacks its final entry: its chapters
// are read up to where it ends, and the player reads no row past it (the
// first used to loop for ever, and with it a video export).
TEST(TimelineTable, ChaptersOfATableThatEndsEarlyOrNeverEndsStopAtItsEnd)
{
    std::vector<Event> rowShort(eventList, eventList + eventCount);
    for (size_t i = rowShort.size(); i-- > 0;)
        if (isFadeTrigger(rowShort[i].func)) {
            rowShort.erase(rowShort.begin() + ptrdiff_t(i));
            break;
        }
    rowShort.push_back({0.0f, nullptr});
    std::vector<Event> endless(eventList, eventList + eventCount - 1);
    const std::vector<player::ChapterStart> whole = player::chapterStarts(30);
    for (const std::vector<Event>* table : {&rowShort, &endless}) {
        const std::vector<player::ChapterStart> starts = player::chapterStarts(30, {table->data(), int(table->size())});
        ASSERT_EQ(starts.size(), whole.size());
        for (size_t i = 0; i < starts.size(); i++) {
            EXPECT_EQ(starts[i].frame, whole[i].frame) << whole[i].name;
            EXPECT_STREQ(starts[i].name, whole[i].name);
        }
    }
}

TEST(Clock, FirstReadingIsZeroWhateverTheWallClockSays)
{
    fakeMicros = 5000000000LL;  // the program has "run" for a long time
    setTimeSource(fakeClock);
    EXPECT_EQ(currentTime(), 0);
    fakeMicros += 999;  // 0.999 ms: truncated toward zero
    EXPECT_EQ(currentTime(), 0);
    fakeMicros += 1;
    EXPECT_EQ(currentTime(), 1);
    fakeMicros += 170000000 - 1000 + 1500;  // fractions of a millisecond are kept until the end
    EXPECT_EQ(currentTime(), 170001);
    setTimeSource(nullptr);
}

// A system whose time of day is set back an hour and forward a day while the
// show plays; its monotonic clock runs on at 60 frames a second.
long long steadyNanos = 0;
long long wallShiftSeconds = 0;

int steppedSystem(clockid_t id, timespec* now)
{
    long long ns = 1234LL * 1000000000 + 567890000 + steadyNanos;
    if (id == CLOCK_REALTIME) ns += 1700000000LL * 1000000000 + wallShiftSeconds * 1000000000;
    now->tv_sec = static_cast<time_t>(ns / 1000000000);
    now->tv_nsec = static_cast<long>(ns % 1000000000);
    return 0;
}

TEST_F(Timeline, SettingTheSystemTimeMovesNeitherTheShowNorTheFrameDelta)
{
    setClockReader(steppedSystem);
    setTimeSource(nullptr);
    steadyNanos = 0;
    wallShiftSeconds = 0;
    timer_current = timer_last = currentTime();  // the origin, as start-up takes it
    const long long frameNanos = 1000000000LL / 60;
    for (int frame = 1; frame <= 40; frame++) {
        if (frame == 10) wallShiftSeconds = -3600;
        if (frame == 25) wallShiftSeconds = 86400;
        steadyNanos = frame * frameNanos;
        demo_loop();
        const int expected = static_cast<int>(frame * frameNanos / 1000000);
        ASSERT_EQ(timer_current, expected) << "frame " << frame;
        EXPECT_NEAR(timer_delta, 1.0 / 60, 0.0011) << "frame " << frame;
    }
    setClockReader(nullptr);
}

TEST_F(Timeline, InitStartsTheClockAtZero)
{
    EXPECT_EQ(eventIndex, 0);
    EXPECT_EQ(timer_current, 0);
    EXPECT_EQ(timer_last, 0);
}

TEST_F(Timeline, FirstFrameTakesEntryZeroAndEachFrameOneEntry)
{
    playFrameAt(0.016);
    EXPECT_EQ(eventIndex, 1);
    EXPECT_EQ(eventFunc, fadeIn);
    EXPECT_EQ(eventLength, 0.0f);
    EXPECT_EQ(swaps(), 1);
    EXPECT_EQ(timer_current, 16);
    EXPECT_FLOAT_EQ(timer_delta, 0.016f);

    playFrameAt(0.032);
    EXPECT_EQ(eventFunc, volumes_render);
    EXPECT_EQ(eventIndex, 2);
    EXPECT_EQ(eventLength, 7.0f);

    playFrameAt(6.999);
    EXPECT_EQ(eventIndex, 2);
    EXPECT_EQ(swaps(), 3);
}

TEST_F(Timeline, StallTakesDueEntriesOneFrameEach)
{
    playFrameAt(0.0);
    playFrameAt(0.02);
    playFrameAt(5.0);
    ASSERT_EQ(eventFunc, volumes_render);
    playFrameAt(8.0);  // a 3-second stall crossing 7.0
    EXPECT_EQ(eventFunc, fadeStrobo);
    EXPECT_EQ(eventStart, 7.0f);
    EXPECT_EQ(eventLength, 0.0f);
    EXPECT_FLOAT_EQ(timer_delta, 3.0f);
    playFrameAt(8.02);
    EXPECT_EQ(eventFunc, volumes_render);
    EXPECT_EQ(eventStart, 7.0f);
    EXPECT_EQ(eventEnd, 10.5f);
    EXPECT_EQ(eventLength, 3.5f);
    playFrameAt(8.04);
    EXPECT_EQ(eventIndex, 4);
}

TEST_F(Timeline, AfterTheEndNothingIsDrawnOrSwapped)
{
    int frames = 0;
    while (eventIndex < eventCount) {
        playFrameAt(171.0 + frames * 0.01);
        ASSERT_LT(++frames, 1000);
    }
    EXPECT_EQ(frames, eventCount);  // one entry per frame, even after a long stall
    EXPECT_EQ(eventFunc, nullptr);
    EXPECT_EQ(swaps(), eventCount - 1);

    // Mark the back buffer; frames after the end leave it alone.
    SR::clear(0.0f, 1.0f, 0.0f, 1.0f);
    for (int i = 0; i < 100; i++) playFrameAt(172.0 + i);
    EXPECT_EQ(eventIndex, eventCount);
    EXPECT_EQ(swaps(), eventCount - 1);
    EXPECT_EQ(timer_current, 271000);
    auto p = testgl::pixel(testgl::windowWidth / 2, testgl::windowHeight / 2);
    EXPECT_EQ(p[0], 0);
    EXPECT_EQ(p[1], 255);
}

TEST(Random, StaysInItsRangeAndAveragesAsMean)
{
    std::srand(1);
    for (int i = 0; i < 1000; i++) {
        float r = random2(-300.0f, 300.0f);
        ASSERT_GE(r, -300.0f);
        ASSERT_LT(r, 300.0f);
        float reversed = random2(1.0f, -1.0f);
        ASSERT_LE(reversed, 1.0f);
        ASSERT_GT(reversed, -1.0f);
    }
    std::srand(7);
    float sum = 0.0f;
    for (int i = 0; i < 4; i++) sum += random2(2.0f, 6.0f);
    std::srand(7);
    EXPECT_FLOAT_EQ(gaussRandom(2.0f, 6.0f, 4), sum / 4);
}

TEST(Random, IsTheSameOnEveryRun)
{
    std::srand(1);  // the C library's default seed: the demo never seeds
    float first = random2(0.0f, 1.0f);
    std::srand(1);
    EXPECT_EQ(random2(0.0f, 1.0f), first);
    // rand() * 2^-31 of the first value of the default sequence.
    std::srand(1);
    double expected = std::rand() * 4.656612873077393e-10;
    EXPECT_FLOAT_EQ(first, static_cast<float>(expected));
}

}  // namespace
