// The state the show carries from frame to frame is declared once per scene
// (and once for the runtime's timeline, clock, fade and random sequence);
// saving, restoring and passing over frames are built from those
// declarations. These tests catch a scene whose render function changes
// something no declaration covers, or whose step does not do what its
// render does: a seek would then show something that playing never shows.
#include "core/player.h"
#include "core/replay.h"

#include "core/show.h"
#include "core/timeline.h"
#include "support/show_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Every render function of a scene has a step exactly when the scene
// declares the state it carries.
TEST(CarriedState, ASceneWithStepsDeclaresItsStateAndOneWithoutDeclaresNone)
{
    for (const Scene& scene : sceneList) {
        const bool declared = scene.state.size > 0;
        if (declared) {
            EXPECT_TRUE(scene.state.save && scene.state.restore) << scene.name;
        }
        for (const TimelineFunction& f : scene.renders) {
            if (!f.func) continue;
            EXPECT_EQ(f.kind, FunctionKind::SceneRender) << f.name;
            EXPECT_EQ(f.step != nullptr, declared)
                << f.name << (declared ? " has no step, though its scene carries state"
                                       : " has a step, but its scene declares no state");
        }
    }
    for (const TimelineFunction& f : fadeTriggers) {
        EXPECT_EQ(f.kind, FunctionKind::FadeTrigger) << f.name;
        EXPECT_EQ(f.step, f.func) << f.name << ": a trigger passed over still arms its fade";
    }
}

// The names of the declarations whose saved forms differ; empty if none.
std::string differing(const ShowState& a, const ShowState& b)
{
    std::string names;
    size_t at = 0;
    for (const CarriedState& c : carriedStates()) {
        if (at + c.size > a.bytes.size() || at + c.size > b.bytes.size()) return "(sizes differ)";
        if (std::memcmp(&a.bytes[at], &b.bytes[at], c.size) != 0) names += (names.empty() ? "" : ", ") + std::string(c.name);
        at += c.size;
    }
    return names;
}

constexpr int fps = 20;  // a coarse fixed step keeps passing over the show cheap

double timeOf(long frame) { return static_cast<double>(frame) / fps; }

// The frame at which `func` first becomes current.
long firstFrameOf(void (*func)())
{
    for (const Event& e : eventList)
        if (e.func == func) return player::frameAt(e.time, fps) + 1;  // a fade trigger may share its time
    return -1;
}

using Replay = ShowTest;

// For each render function, inside its first period: the show is saved,
// two frames are drawn, the state is put back, the first frame is passed
// over with the step and the second drawn again. The step must leave every
// declared state as drawing did, and the second frame must come out the
// same; state that the render changes and no declaration restores makes it
// differ.
TEST_F(Replay, PuttingTheStateBackAndSteppingDrawsWhatPlayingDrew)
{
    const ShowState atStart = saveShow();
    for (const Scene& scene : sceneList)
        for (const TimelineFunction& f : scene.renders) {
            if (!f.func) continue;
            SCOPED_TRACE(f.name);
            restoreShow(atStart);
            const long first = firstFrameOf(f.func);
            ASSERT_GT(first, 0);
            long frame = 0;
            for (; frame < first; frame++) passOverFrameAt(timeOf(frame));
            for (; frame < first + 3; frame++) playFrameAt(timeOf(frame));  // the scene moves on
            ASSERT_EQ(eventFunc, f.func);

            const ShowState before = saveShow();
            playFrameAt(timeOf(frame));
            const ShowState drawnFirst = saveShow();
            playFrameAt(timeOf(frame + 1));
            const ShowState drawnSecond = saveShow();
            const std::vector<uint8_t> picture = testgl::readBack();

            restoreShow(before);
            EXPECT_EQ(differing(saveShow(), before), "") << "restoring did not put these back";
            passOverFrameAt(timeOf(frame));
            EXPECT_EQ(differing(saveShow(), drawnFirst), "") << "the step and the render leave these apart";
            playFrameAt(timeOf(frame + 1));
            EXPECT_EQ(differing(saveShow(), drawnSecond), "");
            EXPECT_TRUE(testgl::readBack() == picture)
                << "the frame drawn after putting the state back differs: the render changes state "
                   "that no declaration covers";
        }
}

}  // namespace
