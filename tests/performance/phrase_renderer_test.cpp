/*
 * Tests PerformancePlanCompiler's rendering of a resolved plan into a phrase: the main and bass
 * note lists, clip labels, phrase length and the failures it throws. planOf assembles plans from
 * trigger rows built with the shared testing builders, and documents supply the slot symbols used
 * in labels. renderFailure turns any std::runtime_error into its message so failure cases compare
 * plain strings. NoteView reduces each rendered note to pitch, start and duration for list
 * comparisons.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "tonquill/document/perf_log.hpp"
#include "tonquill/performance/performance_plan_compiler.hpp"
#include "tonquill/performance/phrase_render_limits.hpp"
#include "tonquill/performance/rendered_phrase.hpp"
#include "trigger_row_builders.hpp"

namespace tonquill {
namespace {

using testing::chordRow;
using testing::documentOfSlots;
using testing::restRow;
using testing::rhythmRow;
using testing::rhythmStep;

UserSettingsSection const kSettings{"flats", true, true};

// Sets the phrase length to the sum of the rows' slot durations, so the plan spans its rows unless
// a test overwrites phraseLengthBeats afterwards. Rhythm is enabled in every plan.
ResolvedPerformancePlan planOf(std::vector<TriggerRow> rows, bool legato = false) {
    ResolvedPerformancePlan plan;
    for (auto const& row : rows) plan.phraseLengthBeats += row.slotDurationBeats;
    plan.rows = std::move(rows);
    plan.rhythmEnabled = true;
    plan.legato = legato;
    return plan;
}

// Given durations, the render goes through renderPhrasePreview, which uses them instead of the
// slot durations. The result is either the thrown message or "no failure".
std::string renderFailure(ProjectDocument const& document, ResolvedPerformancePlan const& plan,
                          BassDisposition disposition, std::vector<double> const* durations = nullptr) {
    PerformancePlanCompiler const compiler;
    try {
        if (durations) {
            compiler.renderPhrasePreview(document, kSettings, plan, *durations, disposition);
        } else {
            compiler.renderPhrase(document, kSettings, plan, disposition);
        }
    } catch (std::runtime_error const& error) {
        return error.what();
    }
    return "no failure";
}

struct NoteView {
    std::int32_t pitch;
    double start;
    double duration;
    bool operator==(NoteView const&) const = default;
};

std::vector<NoteView> view(std::vector<RenderedPerformanceNote> const& notes) {
    std::vector<NoteView> out;
    for (auto const& note : notes) out.push_back({note.pitch, note.startBeats, note.durationBeats});
    return out;
}

TEST(PhraseRender, FailuresAndTheirOrder) {
    auto const twoChords = documentOfSlots({"C", "G"});
    auto const oneRow = planOf({chordRow({60, 64, 67})});
    std::vector<double> const tooFew = {4.0};
    std::vector<double> const tiny = {2.0, 0.0001};
    auto const twoRows = planOf({chordRow({60, 64}), chordRow({55, 59})});
    auto emptyRow = planOf({chordRow({60}), chordRow({55})});
    // Clears the notes of the second row's first page so the chord expansion check fails.
    emptyRow.rows[1].pages[0].noteCount = 0;
    auto zeroLength = twoRows;
    zeroLength.phraseLengthBeats = 0.0;
    // A first row with a very dense rhythm, expected to hit the note limit rather than be
    // rendered.
    auto hostile = planOf({rhythmRow({60}, 16, 0.0002, 4.0, 0.001), chordRow({55})});

    struct Case {
        char const* name;
        ResolvedPerformancePlan const* plan;
        BassDisposition disposition;
        std::vector<double> const* durations;
        char const* message;
    };
    // The cases fix which check wins when several apply: with duplicate, the missing bass label is
    // reported before the mismatch between one row and two slots.
    Case const cases[] = {
        {"rows missing", &oneRow, BassDisposition::none, nullptr, "Performance phrase requires matching resolved slots"},
        {"labels first", &oneRow, BassDisposition::duplicate, nullptr, "Bass clip label is missing a resolved row"},
        {"override count", &twoRows, BassDisposition::none, &tooFew, "Performance phrase requires matching resolved slots"},
        {"override too short", &twoRows, BassDisposition::none, &tiny, "Performance slot duration is invalid"},
        {"phrase length", &zeroLength, BassDisposition::none, nullptr, "Performance phrase length is invalid"},
        {"chord without notes", &emptyRow, BassDisposition::none, nullptr, "Performance chord expansion failed"},
        {"hostile rhythm", &hostile, BassDisposition::none, nullptr, "Performance phrase exceeds the note limit"},
    };
    for (auto const& c : cases) {
        EXPECT_EQ(renderFailure(twoChords, *c.plan, c.disposition, c.durations), c.message) << c.name;
    }
    // An empty document with an empty plan has matching counts, yet it is still refused with the
    // matching-slots message.
    EXPECT_EQ(renderFailure(documentOfSlots({}), planOf({}), BassDisposition::none),
              "Performance phrase requires matching resolved slots");
}

TEST(PhraseRender, RestsOnlyGiveEmptyListsOfThePhraseLength) {
    // Rests emit no notes, but the phrase still lasts the 2 + 3 = 5 beats of their slots.
    // Duplicate still marks the phrase as having bass and gives it a label.
    auto const phrase = PerformancePlanCompiler{}.renderPhrase(documentOfSlots({"-", "-"}), kSettings,
                                                               planOf({restRow(2.0), restRow(3.0)}),
                                                               BassDisposition::duplicate);
    EXPECT_TRUE(phrase.mainNotes.empty());
    EXPECT_TRUE(phrase.bassNotes.empty());
    EXPECT_EQ(phrase.lengthBeats, 5.0);
    EXPECT_EQ(phrase.mainClipLabel, "TQ [Rest Rest]");
    EXPECT_EQ(phrase.bassClipLabel, "TQ Bass [Rest Rest]");
    EXPECT_TRUE(phrase.hasBass);
}

TEST(PhraseRender, BassDispositions) {
    auto const document = documentOfSlots({"Cmaj7", "G"});
    // The first row lists 48 between 64 and 67, yet main notes come out in ascending pitch within
    // each hit. The lowest pitch of each slot, 48 and 55, is the bass note: duplicate copies it to
    // the bass list, and migrate moves it out of main.
    auto const plan = planOf({chordRow({64, 48, 67}, 2.0), chordRow({55, 59, 62}, 2.0)});
    PerformancePlanCompiler const compiler;
    struct Case {
        BassDisposition disposition;
        std::vector<NoteView> main;
        std::vector<NoteView> bass;
        char const* bassLabel;
    };
    Case const cases[] = {
        {BassDisposition::none,
         {{48, 0, 2}, {64, 0, 2}, {67, 0, 2}, {55, 2, 2}, {59, 2, 2}, {62, 2, 2}},
         {},
         ""},
        {BassDisposition::duplicate,
         {{48, 0, 2}, {64, 0, 2}, {67, 0, 2}, {55, 2, 2}, {59, 2, 2}, {62, 2, 2}},
         {{48, 0, 2}, {55, 2, 2}},
         "TQ Bass [C G]"},
        {BassDisposition::migrate, {{64, 0, 2}, {67, 0, 2}, {59, 2, 2}, {62, 2, 2}}, {{48, 0, 2}, {55, 2, 2}},
         "TQ Bass [C G]"},
    };
    for (auto const& c : cases) {
        auto const phrase = compiler.renderPhrase(document, kSettings, plan, c.disposition);
        EXPECT_EQ(view(phrase.mainNotes), c.main);
        EXPECT_EQ(view(phrase.bassNotes), c.bass);
        // The bass label names the first slot C while the main label keeps its symbol Cmaj7; none
        // gives an empty bass label.
        EXPECT_EQ(phrase.bassClipLabel, c.bassLabel);
        EXPECT_EQ(phrase.hasBass, c.disposition != BassDisposition::none);
        EXPECT_EQ(phrase.mainClipLabel, "TQ [Cmaj7 G]");
    }
}

TEST(PhraseRender, MigrateMovesARhythmicTopNoteOfTheBassPitch) {
    // A one-step rhythm whose only note is the slot's lowest page-0 pitch, played by a "top" event.
    TriggerRow row = chordRow({48, 60}, 4.0);
    row.rhythmic = 1;
    row.stepCount = 2;
    row.steps[0] = rhythmStep(0.0, {60}, 1.0);
    row.steps[1] = rhythmStep(2.0, {48}, 1.0);
    // Only the rhythm step at beat 2 plays 48, the lowest page-0 pitch. Migrate moves just that
    // note into the bass list and leaves the 60 at beat 0 in main.
    auto const phrase = PerformancePlanCompiler{}.renderPhrase(documentOfSlots({"C"}), kSettings, planOf({row}),
                                                               BassDisposition::migrate);
    EXPECT_EQ(view(phrase.mainNotes), (std::vector<NoteView>{{60, 0, 1}}));
    EXPECT_EQ(view(phrase.bassNotes), (std::vector<NoteView>{{48, 2, 1}}));
}

TEST(PhraseRender, LegatoTiesSlotsOnTheBoundary) {
    auto const document = documentOfSlots({"C", "C", "-", "C"});
    // In the second slot, pitch 60 is strummed 0.05 beats after 55. The legato case still expects
    // that 60 to extend the first slot's 60 to beat 4.
    TriggerRow strummed = chordRow({55, 60}, 2.0);
    strummed.pages[0].offsetMultiplier = {0.0, 1.0};
    strummed.timing.start = strummed.timing.mid = strummed.timing.end = 0.05;
    struct Case {
        char const* name;
        bool legato;
        TriggerRow second;
        std::vector<NoteView> main;
    };
    // With legato, the second slot's 60 continues the first, giving one note from 0 to 4. The rest
    // from 4 to 6 breaks the tie, so the last slot starts a new note at 6.
    Case const cases[] = {
        {"legato on", true, chordRow({60}, 2.0), {{60, 0, 4}, {60, 6, 2}}},
        {"legato off", false, chordRow({60}, 2.0), {{60, 0, 2}, {60, 2, 2}, {60, 6, 2}}},
        {"strummed 0.05 late", true, strummed, {{60, 0, 4}, {55, 2, 2}, {60, 6, 2}}},
    };
    for (auto const& c : cases) {
        auto const plan = planOf({chordRow({60}, 2.0), c.second, restRow(2.0), chordRow({60}, 2.0)}, c.legato);
        auto const phrase = PerformancePlanCompiler{}.renderPhrase(document, kSettings, plan, BassDisposition::none);
        EXPECT_EQ(view(phrase.mainNotes), c.main) << c.name;
    }
}

TEST(PhraseRender, DurationOverridesReplaceTheSlotDurations) {
    auto const document = documentOfSlots({"C", "G"});
    auto const plan = planOf({chordRow({60}, 3.0), chordRow({67}, 5.0)});
    // Overrides of 2 beats replace the 3- and 5-beat slots, so the phrase is 4 beats long and the
    // second chord starts at beat 2.
    std::vector<double> const durations = {2.0, 2.0};
    auto const phrase =
        PerformancePlanCompiler{}.renderPhrasePreview(document, kSettings, plan, durations, BassDisposition::none);
    EXPECT_EQ(phrase.lengthBeats, 4.0);
    EXPECT_EQ(view(phrase.mainNotes), (std::vector<NoteView>{{60, 0, 2}, {67, 2, 2}}));
}

TEST(PhraseRender, RhythmRowsRepeatTheirCycleOverTheSlot) {
    // The expected list has a hit at beats 0, 1 and 2 of the 3-beat slot, each sounding both
    // pitches for half a beat, so the cycle keeps repeating until the slot ends.
    auto const plan = planOf({rhythmRow({60, 64}, 2, 2.0, 3.0, 0.5)});
    auto const phrase =
        PerformancePlanCompiler{}.renderPhrase(documentOfSlots({"C"}), kSettings, plan, BassDisposition::none);
    EXPECT_EQ(view(phrase.mainNotes),
              (std::vector<NoteView>{{60, 0, 0.5}, {64, 0, 0.5}, {60, 1, 0.5}, {64, 1, 0.5}, {60, 2, 0.5}, {64, 2, 0.5}}));
}

TEST(PhraseRender, HugeSlotsStayBounded) {
    // A 1e7-beat plain chord is one hit; a 1e7-beat rhythm slot is refused before any walk.
    auto const plain = PerformancePlanCompiler{}.renderPhrase(documentOfSlots({"C"}), kSettings,
                                                              planOf({chordRow({60, 64}, 1e7)}), BassDisposition::none);
    // A plain chord row yields one hit however long its slot, so both notes last the full 1e7
    // beats.
    EXPECT_EQ(view(plain.mainNotes), (std::vector<NoteView>{{60, 0, 1e7}, {64, 0, 1e7}}));
    auto const rhythm = planOf({rhythmRow({60, 64, 67}, 16, 4.0, 1e7, 0.25)});
    EXPECT_EQ(renderFailure(documentOfSlots({"C"}), rhythm, BassDisposition::none),
              "Performance phrase exceeds the note limit");
}

TEST(PhraseRender, NoteLimitCountsBothLists) {
    // 60,000 hits of two notes: 120,000 notes fit; a duplicated bass adds 60,000 and passes the bound.
    auto const plan = planOf({rhythmRow({60, 64}, 16, 4.0, 15000.0 - 4.0, 0.25)});
    auto const document = documentOfSlots({"C"});
    auto const none = PerformancePlanCompiler{}.renderPhrase(document, kSettings, plan, BassDisposition::none);
    EXPECT_EQ(none.mainNotes.size(), 120000u - 32u);
    EXPECT_LE(none.mainNotes.size(), kMaxRenderedPhraseNotes);
    EXPECT_EQ(renderFailure(document, plan, BassDisposition::duplicate), "Performance phrase exceeds the note limit");
    auto const migrated = PerformancePlanCompiler{}.renderPhrase(document, kSettings, plan, BassDisposition::migrate);
    EXPECT_EQ(migrated.mainNotes.size() + migrated.bassNotes.size(), none.mainNotes.size());
}

TEST(PhraseRender, PerformanceLogLine) {
    setTonquillPerfLogEnabled(true);
    // Draining the log right after enabling it discards earlier lines, so exactly one line from
    // this render is counted. Logging is turned off again afterwards.
    consumeTonquillPerfLog();
    PerformancePlanCompiler{}.renderPhrase(documentOfSlots({"C"}), kSettings, planOf({chordRow({60, 64})}),
                                           BassDisposition::migrate);
    auto const lines = consumeTonquillPerfLog();
    setTonquillPerfLogEnabled(false);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].starts_with("render_phrase_resolved ms=")) << lines[0];
    // With migrate, the two-note chord splits into one main note and one bass note, which the line
    // reports as notes_main=1 notes_bass=1.
    EXPECT_NE(lines[0].find(" slots=1 notes_main=1 notes_bass=1 thread="), std::string::npos) << lines[0];
}

}  // namespace
}  // namespace tonquill
