// A scene added as the README says, with its own functions and one row
// beside the show's scenes: its render function is declared with its kind,
// name and step, its state is saved and put back with the show's, and the
// music's cues follow its entries, without anything else naming it.
#include "assetgen/cues.h"
#include "core/fade.h"
#include "core/replay.h"
#include "core/show.h"
#include "core/timeline.h"
#include "scenes/volumes.h"
#include "support/show_fixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <iterator>
#include <vector>

namespace {

// The test scene: a pulse that counts its frames and draws nothing.
namespace pulse {

struct Motion {
    float phase;     // seconds of frame time drawn
    int32_t frames;  // frames drawn
};

Motion current = {0.0f, 0};

Motion motion() { return current; }
void setMotion(const Motion& m) { current = m; }
void load() { current = {0.0f, 0}; }
void exit() {}
void step()
{
    current.phase += 0.5f;
    current.frames++;
}
void render() { step(); }

}  // namespace pulse

// Its one row, as a scene's row in the show's list is written.
constexpr Scene pulseRow = {"pulse", pulse::load, pulse::exit, {sceneRender(pulse::render, "pulse_render", pulse::step)},
                            carried<pulse::Motion, pulse::motion, pulse::setMotion>()};

// A small show: the light volumes, the pulse after a flash, the pulse again
// (the same scene), and the light volumes after a fade out.
constexpr Event events[] = {
    {0.0f, fadeIn},          {0.0f, volumes_render, "Light volumes"},
    {2.0f, fadeStrobo},      {2.0f, pulse::render, "Pulse"},
    {4.0f, pulse::render},   {5.0f, fadeOut},
    {5.0f, volumes_render, "Light volumes"},
    {8.0f, nullptr},
};

// The show's scenes with the pulse's row added.
struct ShowWithPulse {
    std::vector<Scene> scenes;
    Show show = theShow;

    ShowWithPulse()
    {
        scenes.assign(sceneList.begin(), sceneList.end());
        scenes.push_back(pulseRow);
        show = {{events, int(std::size(events))}, {scenes.data(), int(scenes.size())}, fadeTriggers};
    }
};

class NewScene : public ::testing::Test, protected ShowWithPulse {};

// The scenes' states are read from the loaded scenes, so this one loads the
// show as start-up does.
class NewSceneInTheLoadedShow : public ShowTest, protected ShowWithPulse {};

TEST_F(NewScene, ItsRenderFunctionIsDeclaredWithItsKindNameAndStep)
{
    const TimelineFunction* f = timelineFunction(show, pulse::render);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->kind, FunctionKind::SceneRender);
    EXPECT_STREQ(f->name, "pulse_render");
    EXPECT_EQ(f->step, pulse::step);
    const Scene* scene = sceneDrawing(show, pulse::render);
    ASSERT_NE(scene, nullptr);
    EXPECT_STREQ(scene->name, "pulse");
    // The scenes of the show stay as they were, and the demo knows nothing of it.
    EXPECT_STREQ(sceneDrawing(show, volumes_render)->name, "volumes");
    EXPECT_EQ(timelineFunction(pulse::render), nullptr);
    EXPECT_EQ(sceneDrawing(show, fadeIn), nullptr);
}

TEST_F(NewSceneInTheLoadedShow, ItsStateIsSavedAndPutBackWithTheShows)
{
    const std::vector<CarriedState> declared = carriedStates(show);
    ASSERT_EQ(declared.size(), carriedStates().size() + 1);
    const CarriedState& last = declared.back();
    EXPECT_STREQ(last.name, "pulse");
    EXPECT_EQ(last.size, sizeof(pulse::Motion));

    pulse::setMotion({1.5f, 3});
    const ShowState saved = saveShow(declared);
    EXPECT_EQ(saved.bytes.size(), saveShow().bytes.size() + sizeof(pulse::Motion));
    pulse::render();
    pulse::render();
    EXPECT_NE(saveShow(declared), saved);
    restoreShow(saved, declared);
    EXPECT_EQ(pulse::motion().phase, 1.5f);
    EXPECT_EQ(pulse::motion().frames, 3);
    EXPECT_EQ(saveShow(declared), saved);
}

TEST_F(NewScene, TheMusicsCuesFollowItsEntries)
{
    const assetgen::ShowCues cues = assetgen::readCues(show);
    EXPECT_EQ(cues.error, "");
    EXPECT_EQ(cues.sceneChanges, (std::vector<double>{0.0, 2.0, 5.0}));
    ASSERT_EQ(cues.fades.size(), 3u);
    const assetgen::CueKind kinds[] = {assetgen::CueKind::FadeIn, assetgen::CueKind::Flash, assetgen::CueKind::FadeOut};
    const double times[] = {0.0, 2.0, 5.0};
    for (size_t i = 0; i < cues.fades.size(); i++) {
        EXPECT_EQ(cues.fades[i].seconds, times[i]) << i;
        EXPECT_EQ(cues.fades[i].kind, kinds[i]) << i;
    }
}

}  // namespace
