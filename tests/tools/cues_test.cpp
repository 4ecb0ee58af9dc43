// The music's cues, read from a show's tables: each fade trigger's kind is
// what its fade looks like, and a show the music cannot follow (an entry
// whose function no scene or fade trigger declares, a fade it has no
// gesture for) is an error that stops the generator in every build.
#include "assetgen/cues.h"
#include "assetgen/score.h"

#include "core/fade.h"
#include "core/show.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

namespace {

void drawNothing() {}
void drawNothingElse() {}
void fadeToRed() { setFade(0.0f, 1.0f, 5.0f, 1.0f, 0.0f, 0.0f); }
void flashBlack() { setFade(1.0f, 0.0f, 0.1f, 0.0f, 0.0f, 0.0f); }
void flashIntoWhite() { setFade(0.0f, 1.0f, 0.1f, 1.0f, 1.0f, 1.0f); }

constexpr Scene knownScenes[] = {{"nothing", drawNothing, drawNothing, {sceneRender(drawNothing, "drawNothing")}, {}}};

constexpr TimelineFunction knownTriggers[] = {
    fadeTrigger(fadeIn, "fadeIn"),         fadeTrigger(fadeOut, "fadeOut"),
    fadeTrigger(fadeToWhite, "fadeToWhite"), fadeTrigger(fadeFromWhite, "fadeFromWhite"),
    fadeTrigger(fadeStrobo, "fadeStrobo"),   fadeTrigger(fadeToRed, "fadeToRed"),
    fadeTrigger(flashBlack, "flashBlack"),   fadeTrigger(flashIntoWhite, "flashIntoWhite"),
};

// A show of one scene: `first` at 1 s over the scene, then the show ends.
assetgen::ShowCues cuesOf(void (*first)())
{
    static Event events[4];
    events[0] = {0.0f, drawNothing};
    events[1] = {1.0f, first};
    events[2] = {1.0f, drawNothing};
    events[3] = {3.0f, nullptr};
    const Show show = {{events, 4}, {knownScenes, 1}, {knownTriggers, int(std::size(knownTriggers))}};
    return assetgen::readCues(show);
}

// The show's five triggers give the five kinds of cue.
TEST(MusicCues, EachFadeTriggersKindIsWhatItsFadeLooksLike)
{
    const struct {
        void (*trigger)();
        assetgen::CueKind kind;
    } cases[] = {
        {fadeIn, assetgen::CueKind::FadeIn},        {fadeOut, assetgen::CueKind::FadeOut},
        {fadeToWhite, assetgen::CueKind::ToWhite},  {fadeFromWhite, assetgen::CueKind::FromWhite},
        {fadeStrobo, assetgen::CueKind::Flash},
    };
    setFade(0.25f, 0.75f, 2.0f, 0.5f, 0.5f, 0.5f);
    for (const auto& c : cases) {
        const assetgen::ShowCues cues = cuesOf(c.trigger);
        SCOPED_TRACE(timelineFunction(c.trigger)->name);
        EXPECT_EQ(cues.error, "");
        ASSERT_EQ(cues.fades.size(), 1u);
        EXPECT_EQ(cues.fades[0].seconds, 1.0);
        EXPECT_EQ(cues.fades[0].kind, c.kind);
        EXPECT_EQ(cues.sceneChanges, std::vector<double>{0.0}) << "the same scene on both sides of the cue";
    }
    // Reading a trigger's fade leaves the fade in progress as it was.
    EXPECT_EQ(fadeState().start, 0.25f);
    EXPECT_EQ(fadeState().timer, 2.0f);
}

// What the music cannot follow, each said with the entry and its time.
TEST(MusicCues, AShowTheMusicCannotFollowIsAnError)
{
    const struct {
        void (*func)();
        const char* error;
    } cases[] = {
        {drawNothingElse, "entry 1 (at 1.000 s) runs a function that is neither a render function of a scene"},
        {fadeToRed, "entry 1 (at 1.000 s) runs fade trigger 'fadeToRed', whose fade the music has no gesture for"},
        {flashBlack, "entry 1 (at 1.000 s) runs fade trigger 'flashBlack'"},
        {flashIntoWhite, "entry 1 (at 1.000 s) runs fade trigger 'flashIntoWhite'"},
    };
    for (const auto& c : cases) {
        const assetgen::ShowCues cues = cuesOf(c.func);
        EXPECT_EQ(cues.error.rfind(c.error, 0), 0u) << cues.error;
    }
    EXPECT_EQ(cuesOf(drawNothing).error, "");
    EXPECT_EQ(assetgen::readCues(theShow).error, "");
}

// The generator reading such a show stops with the reason and status 1,
// whatever the build type.
TEST(MusicCues, TheGeneratorStopsOnARenderFunctionUnknownToIt)
{
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    static const Event events[] = {{0.0f, drawNothing}, {2.5f, drawNothingElse}, {3.0f, nullptr}};
    const Show show = {{events, 3}, {knownScenes, 1}, {knownTriggers, 1}};
    EXPECT_EXIT(assetgen::followedCues(show), ::testing::ExitedWithCode(1),
                "^assetgen: entry 1 \\(at 2\\.500 s\\) runs a function that is neither a render function of a "
                "scene in the scene list nor a fade trigger; the music cannot follow it\n$");
    EXPECT_EQ(assetgen::followedCues(theShow).sceneChanges, assetgen::showForm().cues.sceneChanges);
}

}  // namespace
