// The music's form, read from the show's table when the music is
// generated: its bars put every cue and change of picture on a downbeat,
// its sections begin on the chapters they accompany, and its length is the
// show's. A show whose music cannot be placed (an entry between two beats,
// a section's chapter missing) stops the generator with a message naming
// the entry or the chapter and status 1, in every build; one that merely
// differs (a scene moved, a flash removed, a longer show) gets its music.
#include "assetgen/music.h"
#include "assetgen/score.h"
#include "core/fade.h"

#include <gtest/gtest.h>
#include <libopenmpt/libopenmpt.hpp>

#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

// theShow's table, to be changed by a test and read as a show.
struct EditedShow {
    std::vector<Event> events{theShow.events.begin(), theShow.events.end()};

    Show show() const { return {{events.data(), int(events.size())}, theShow.scenes, theShow.fadeTriggers}; }
    // The index of the entry that begins chapter `name` for the `nth` time (from 1).
    size_t chapter(const char* name, int nth = 1) const
    {
        for (size_t i = 0; i < events.size(); i++)
            if (events[i].chapter && std::strcmp(events[i].chapter, name) == 0 && --nth == 0) return i;
        ADD_FAILURE() << "no chapter " << name;
        return 0;
    }
};

std::set<int> downbeats(const assetgen::Form& form)
{
    std::set<int> rows;
    for (const assetgen::Bar& b : form.bars) rows.insert(b.start);
    return rows;
}

// Every cue and chapter of the form's show falls on a downbeat, the bars
// run from the start to the end without a gap, and the sections begin on
// chapters, the first at the start.
void expectPlaced(const assetgen::Form& form)
{
    const std::set<int> rows = downbeats(form);
    for (const assetgen::Cue& c : form.cues.fades) EXPECT_TRUE(rows.count(assetgen::rowAt(c.seconds))) << c.seconds;
    for (const assetgen::Chapter& c : form.cues.chapters) EXPECT_TRUE(rows.count(assetgen::rowAt(c.seconds))) << c.name;
    int row = 0;
    for (const assetgen::Bar& b : form.bars) {
        EXPECT_EQ(b.start, row);
        EXPECT_GE(b.beats, 1);
        EXPECT_LE(b.beats, 4);
        row = b.end();
    }
    EXPECT_EQ(row, form.rows);
    EXPECT_EQ(form.rows, assetgen::rowAt(form.cues.end));
    ASSERT_FALSE(form.sections.empty());
    EXPECT_EQ(form.sections.front().row, 0);
    std::set<int> chapters;
    for (const assetgen::Chapter& c : form.cues.chapters) chapters.insert(assetgen::rowAt(c.seconds));
    for (const assetgen::PlacedSection& s : form.sections) EXPECT_TRUE(chapters.count(s.row)) << s.name;
}

TEST(MusicForm, TheShowsOwnIsPlacedAndLastsTheShow)
{
    expectPlaced(assetgen::showForm());
    EXPECT_EQ(assetgen::showForm().cues.end, double(showLength));
}

// A scene moved by a second takes its section and its bars with it.
TEST(MusicForm, FollowsAMovedScene)
{
    EditedShow edited;
    const size_t planes = edited.chapter("Planes");
    edited.events[planes].time += 1.0f;
    assetgen::Form form;
    std::string error;
    ASSERT_TRUE(assetgen::placeForm(edited.show(), form, error)) << error;
    expectPlaced(form);
    bool found = false;
    for (const assetgen::PlacedSection& s : form.sections)
        if (s.row == assetgen::rowAt(edited.events[planes].time)) found = true;
    EXPECT_TRUE(found) << "no section begins with the planes";
}

// A longer show gets a longer song, ending with it.
TEST(MusicForm, ALongerShowGetsALongerSong)
{
    EditedShow edited;
    edited.events.back().time += 5.0f;
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(assetgen::composeMusic(edited.show(), bytes, error)) << error;
    openmpt::module mod(bytes);
    EXPECT_NEAR(mod.get_duration_seconds(), double(edited.events.back().time), 0.5);
}

// Without the flash that brings the water back in the climax, and without
// that flash and the water both, the music is still composed (or the
// generator would say why).
TEST(MusicForm, WithoutAFlashOrItsSceneTheMusicIsStillComposed)
{
    for (bool withScene : {false, true}) {
        SCOPED_TRACE(withScene ? "flash and scene removed" : "flash removed");
        EditedShow edited;
        const size_t water = edited.chapter("Water", 2);
        ASSERT_EQ(edited.events[water - 1].func, fadeStrobo);
        edited.events.erase(edited.events.begin() + ptrdiff_t(water - 1), edited.events.begin() + ptrdiff_t(water + withScene));
        std::vector<uint8_t> bytes;
        std::string error;
        const bool composed = assetgen::composeMusic(edited.show(), bytes, error);
        EXPECT_TRUE(composed ? error.empty() && !bytes.empty() : error.rfind("entry ", 0) == 0) << error;
        EXPECT_TRUE(composed) << error;
        assetgen::Form form;
        ASSERT_TRUE(assetgen::placeForm(edited.show(), form, error));
        expectPlaced(form);
    }
}

// What the music cannot follow stops the generator, naming the entry or
// the chapter, whatever the build type.
TEST(MusicForm, WhatCannotBePlacedStopsTheGeneratorWithItsEntry)
{
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    EditedShow offBeat;
    const size_t planes = offBeat.chapter("Planes");
    offBeat.events[planes].time += 0.25f;
    const std::string entry = "entry " + std::to_string(planes);
    EXPECT_EXIT(assetgen::encodeMusicFor(offBeat.show()), ::testing::ExitedWithCode(1),
                "^assetgen: " + entry + " \\(at [0-9]+\\.250 s\\) falls between two beats of the music \\(one every "
                "500 ms\\); the music puts every cue and change of picture on a downbeat\n$");

    EditedShow renamed;
    renamed.events[renamed.chapter("Planes")].chapter = "Jets";
    EXPECT_EXIT(assetgen::encodeMusicFor(renamed.show()), ::testing::ExitedWithCode(1),
                "^assetgen: the music's section for the planes begins where chapter 'Planes' begins for the first "
                "time; the show's table begins it nowhere\n$");

    EditedShow endless;
    endless.events.pop_back();
    EXPECT_EXIT(assetgen::encodeMusicFor(endless.show()), ::testing::ExitedWithCode(1),
                "^assetgen: the show's table has no final entry");
}

}  // namespace
