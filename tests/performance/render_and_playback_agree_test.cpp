// A compiled rhythm slot sounds the same in a rendered clip and in a live trigger: same pitches,
// onsets, lengths and velocities, page rotation included.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <tuple>
#include <vector>

#include "performance_test_support.hpp"
#include "tonquill/performance/performance_plan_compiler.hpp"
#include "tonquill/performance/rendered_phrase.hpp"
#include "tonquill/performance/trigger_program.hpp"
#include "tonquill/performance/trigger_program_player.hpp"

namespace tonquill {
namespace {

using Note = std::tuple<int, double, double, int>;  // pitch, start, length, velocity

// Compiles one 8-beat Cmaj7 slot under the "dotted-quarter" rhythm with a three-page attack. It
// then gets the notes two ways, from renderPhrase and from the lowered trigger program run through
// the player, and requires the same set of (pitch, start, length, velocity) tuples from both.
TEST(RenderAndPlayback, CompiledRhythmSlotAgrees) {
    RhythmSection rhythm;
    rhythm.pattern = "dotted-quarter";
    rhythm.retriggerOnBlock = true;
    DocumentSlot slot = testing::chordSlot("Cmaj7", 8.0);
    slot.attack = testing::advancedAttack(3);
    // Only the second order is "down", so the pages differ. A hit that uses a different page in
    // one path than in the other changes the onsets and fails the comparison.
    slot.attack.orderKinds = {"up", "down", "up", "up", "up", "up", "up", "up"};
    auto const document = testing::documentWith({slot}, rhythm);
    UserSettingsSection const settings = testing::defaultSettings();
    PerformancePlanCompiler const compiler;
    // The trailing true enables the rhythm. The two assertions pin a single row flagged rhythmic,
    // so playback goes through the row's steps.
    auto const plan = compiler.compileRows(document, settings, testing::voicingsOf({{48, 64, 67, 71}}), true);
    ASSERT_EQ(plan.rows.size(), 1u);
    ASSERT_EQ(plan.rows[0].rhythmic, 1);

    auto const phrase = compiler.renderPhrase(document, settings, plan, BassDisposition::none);
    std::vector<Note> rendered;
    for (auto const& note : phrase.mainNotes) {
        rendered.emplace_back(note.pitch, note.startBeats, note.durationBeats, note.velocity);
    }

    auto lowered = compiler.lowerTriggerProgram(plan, 1);
    auto player = std::make_unique<TriggerProgramPlayer>();
    // start and render both write into this fixed 4096-entry buffer, and count reports how many
    // entries are filled.
    std::vector<TriggerBeatEvent> events(4096);
    std::size_t count = 0;
    ASSERT_EQ(player->start(*lowered.program, 0, plan.rows[0].velocity, 5, events.data(), events.size(), count),
              kTriggerStartStarted);
    // A little past the phrase end, so the note-offs at beat 8 are in; phrase 1's notes are not.
    ASSERT_TRUE(player->render(0.0, 8.0 + 0.001, events.data(), events.size(), count));
    std::vector<Note> played;
    for (std::size_t i = 0; i < count; ++i) {
        // Only note-ons before beat 8 are kept. Each one's note-off is matched by token anywhere
        // in the filled range, and a note-on without a matching off fails the test.
        if (!events[i].noteOn || events[i].beat >= 8.0) continue;
        auto const off = std::find_if(events.begin(), events.begin() + static_cast<std::ptrdiff_t>(count),
                                      [&](auto const& e) { return !e.noteOn && e.token == events[i].token; });
        ASSERT_NE(off, events.begin() + static_cast<std::ptrdiff_t>(count));
        played.emplace_back(events[i].pitch, events[i].beat, off->beat - events[i].beat, events[i].velocity);
    }
    // Tuples sort by pitch, then start, length and velocity, so the order in which the two paths
    // emit notes does not matter.
    std::sort(rendered.begin(), rendered.end());
    std::sort(played.begin(), played.end());
    // Without this check, an empty render and silent playback would compare equal.
    ASSERT_FALSE(rendered.empty());
    ASSERT_EQ(played.size(), rendered.size());
    for (std::size_t i = 0; i < played.size(); ++i) {
        EXPECT_EQ(std::get<0>(played[i]), std::get<0>(rendered[i]));
        EXPECT_NEAR(std::get<1>(played[i]), std::get<1>(rendered[i]), 1e-9);
        EXPECT_NEAR(std::get<2>(played[i]), std::get<2>(rendered[i]), 1e-9);
        EXPECT_EQ(std::get<3>(played[i]), std::get<3>(rendered[i]));
    }
}

}  // namespace
}  // namespace tonquill
