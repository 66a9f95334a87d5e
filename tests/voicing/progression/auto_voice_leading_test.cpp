/*
 * Tests turning a chord progression into voicings, where each slot is either an anchor with fixed
 * notes or a free slot whose notes the solver chooses. The checks follow the order the pipeline
 * uses the pieces: the mode text and per-style profile, then the solver options derived from a
 * segment's anchor notes, then the anchor and result helpers. After those come the split of a
 * progression into segments that start at anchors, the solve itself, and the per-segment debug
 * line. Anchors and results live in a frame pinned to octave 3, so several tests check how notes
 * move into that frame and are rendered back into 0-127.
 */
#include "tonquill/voicing/progression/auto_voice_leading.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "../voicing_test_support.hpp"
#include "tonquill/voicing/progression/slot_voicing.hpp"
#include "tonquill/voicing/progression/voice_lead_style_profile.hpp"
#include "tonquill/voicing/solver/base/cache.hpp"

namespace tonquill {
namespace {

using test_support::chordOf;

using S = VoicingStyle;
using Midi = std::vector<int>;
using Fixed = std::vector<std::optional<Midi>>;

// The defaults give a free, closed-style slot at octave 4 with no manual notes; passing autoVoiced
// false turns the slot into an anchor.
VoiceLeadSlot slotOf(char const* chord, bool autoVoiced = true, Midi manual = {}, S style = S::Closed,
                     int octave = 4) {
    VoiceLeadSlot slot;
    slot.chord = chordOf(chord);
    slot.style = style;
    slot.octave = octave;
    slot.manualMidi = std::move(manual);
    slot.autoVoiced = autoVoiced;
    return slot;
}

// Turns the result's voicing back into MIDI numbers, which the solver's results hold in ascending
// order.
Midi notesOf(VoiceLeadResult const& result) { return result.voicing.toMidi(); }

// The MIDI lists progression voicing renders must be the results' notes, slot by slot.
void expectMidiListsMatch(std::vector<VoiceLeadSlot> const& slots, std::vector<VoiceLeadResult> const& results) {
    // Each list must agree with its result in the notes and in whether the notes came from the
    // slot's manual list.
    auto const lists = detail::optimizeVoiceLeadingMidi(slots, false, nullptr);
    ASSERT_EQ(lists.size(), results.size());
    for (std::size_t i = 0; i < lists.size(); ++i) {
        EXPECT_EQ(lists[i].midi, notesOf(results[i])) << i;
        EXPECT_EQ(lists[i].fromManualMidi, results[i].fromManualMidi) << i;
    }
    // Lending the chords to the solve gives the same lists and leaves every slot as it was.
    std::vector<VoiceLeadSlot> lent = slots;
    auto const lentLists = detail::optimizeVoiceLeadingMidiLendingChords(lent, false, nullptr);
    ASSERT_EQ(lentLists.size(), lists.size());
    for (std::size_t i = 0; i < lists.size(); ++i) {
        EXPECT_EQ(lentLists[i].midi, lists[i].midi) << i;
        EXPECT_EQ(lentLists[i].fromManualMidi, lists[i].fromManualMidi) << i;
        Chord const& before = slots[i].chord;
        Chord const& after = lent[i].chord;
        EXPECT_EQ(after.text, before.text) << i;
        EXPECT_EQ(after.root, before.root) << i;
        EXPECT_EQ(after.quality, before.quality) << i;
        EXPECT_EQ(after.bass, before.bass) << i;
    }
}

// Leaves the calling thread's debug logging off whatever a test does.
class AutoVoiceLeading : public ::testing::Test {
protected:
    // Runs after every TEST_F here, even one that fails midway, so logging switched on by one test
    // cannot leak into later tests on the same thread.
    void TearDown() override { setVoicerPortDebugEnabled(false); }
};

// ---- mode, profiles and options ----

TEST(AutoVoicingModeText, OnlyExactAutoParses) {
    // Only the exact lower-case word parses; changed case, surrounding spaces, the empty string
    // and other mode names all give nullopt.
    EXPECT_EQ(parseAutoVoicingMode("auto"), AutoVoicingMode::Auto);
    for (char const* text : {"Auto", "", "AUTO", "auto ", " auto", "manual"}) {
        EXPECT_EQ(parseAutoVoicingMode(text), std::nullopt) << '"' << text << '"';
    }
}

TEST(VoiceLeadStyleProfile, PerStyleValues) {
    struct Case {
        S style;
        double nonRootBass;
        VoicerPortRule lowCluster;
        int lowClusterMinGap;
        int topPadding;
        int extraNotes;
    };
    // The last row is a value outside the named styles: it gets a zero non-root-bass weight, the
    // shared low-cluster rule and one extra note.
    Case const cases[] = {
        {S::Closed, -1.5, {-18.0, 0x01}, 3, 4, 0},      {S::Shell, -2.5, {-18.0, 0x01}, 3, 4, 1},
        {S::Anthem, -5.0, {-18.0, 0x01}, 3, 2, 1},      {S::Split, -7.0, {-18.0, 0x01}, 3, 4, 1},
        {S::GuideColor, -2.5, {-22.0, 0x10}, 5, 4, 1},  {S::KennyBarron, -4.0, {-18.0, 0x01}, 3, 4, 1},
        {static_cast<S>(9), 0.0, {-18.0, 0x01}, 3, 4, 1},
    };
    for (Case const& c : cases) {
        StyleProfile const p = styleProfileFor(c.style);
        int const id = static_cast<int>(c.style);
        // The non-root-bass rule always carries mask 0xFF; only its weight changes from style to
        // style.
        EXPECT_EQ(p.nonRootBassRule, (VoicerPortRule{c.nonRootBass, 0xFF})) << id;
        EXPECT_EQ(p.lowClusterRule, c.lowCluster) << id;
        EXPECT_EQ(p.lowClusterMinGap, c.lowClusterMinGap) << id;
        EXPECT_EQ(p.topPadding, c.topPadding) << id;
        EXPECT_EQ(p.extraNotes, c.extraNotes) << id;
        // Bottom padding and the note cap are the same for every style.
        EXPECT_EQ(p.bottomPadding, 5);
        EXPECT_EQ(p.maxNotesCap, 12);
    }
}

TEST(VoiceLeadSegmentOptions, RegisterCountsAndSpansFromTheAnchor) {
    std::vector<Chord> const triads{chordOf("C"), chordOf("F"), chordOf("G")};
    struct Case {
        char const* name;
        Midi anchor;
        std::vector<Chord> chords;
        S style;
        int minNotes, maxNotes, targetNotes, top, middle, bottom, minSpan, maxSpan;
    };
    // Worked closed triad: top 59 is the highest note 55 plus top padding 4, bottom 43 is the
    // lowest note 48 minus 5, and middle 52 is the mean 51.67 rounded. maxNotes is the larger of
    // anchor size plus the style's extra notes and the chord's distinct pitch classes, capped at
    // 12. So C9 with two notes gives max(2, 5) = 5, and twenty notes under Shell give 12. minNotes
    // and targetNotes follow the anchor size, with a floor of 1.
    Case const cases[] = {
        {"closed triad", {48, 52, 55}, triads, S::Closed, 3, 3, 3, 59, 52, 43, 0, 127},
        {"kenny-barron adds a note", {48, 52, 55}, triads, S::KennyBarron, 3, 4, 3, 59, 52, 43, 0, 127},
        {"anthem pads the top by 2", {48, 52, 55}, triads, S::Anthem, 3, 4, 3, 57, 52, 43, 0, 127},
        {"five notes spanning 16", {48, 52, 55, 60, 64}, triads, S::Closed, 5, 5, 5, 68, 56, 43, 8, 24},
        {"three notes spanning 20", {48, 55, 68}, triads, S::Closed, 3, 3, 3, 72, 57, 43, 12, 28},
        {"five notes spanning 5", {60, 61, 62, 63, 65}, triads, S::Closed, 5, 5, 5, 69, 62, 55, 0, 13},
        {"more pitch classes than notes", {48, 52}, {chordOf("C9")}, S::Closed, 2, 5, 2, 56, 50, 43, 0, 127},
        {"slash bass counts", {48, 52}, {chordOf("C/D")}, S::Closed, 2, 4, 2, 56, 50, 43, 0, 127},
        {"long anchors ask at most twelve notes", Midi(20, 60), triads, S::Shell, 12, 12, 12, 64, 60, 55, 0, 8},
        {"halves round away from zero", {48, 49}, triads, S::Closed, 2, 3, 2, 53, 49, 43, 0, 127},
        {"negative halves too", {-3, -2}, triads, S::Closed, 2, 3, 2, 2, -3, -8, 0, 127},
        {"empty anchor", {}, triads, S::Closed, 1, 3, 1, 72, 60, 48, 0, 127},
    };
    for (Case const& c : cases) {
        // A triad spanning 7 keeps the 0-127 span bounds, while the larger or wider anchors here
        // get span-8 to span+8 floored at 0. For example, span 16 gives 8-24, span 5 gives 0-13
        // and span 0 gives 0-8. An empty anchor falls back to top 72, middle 60 and bottom 48.
        VoicerPortOptions const o = voiceLeadSegmentOptions(c.anchor, c.chords, c.style, false);
        EXPECT_EQ(o.minNotes, c.minNotes) << c.name;
        EXPECT_EQ(o.maxNotes, c.maxNotes) << c.name;
        EXPECT_EQ(o.targetNotes, c.targetNotes) << c.name;
        EXPECT_EQ(o.top, c.top) << c.name;
        EXPECT_EQ(o.middle, c.middle) << c.name;
        EXPECT_EQ(o.bottom, c.bottom) << c.name;
        EXPECT_EQ(o.minSpan, c.minSpan) << c.name;
        EXPECT_EQ(o.maxSpan, c.maxSpan) << c.name;
        EXPECT_EQ(o.style, c.style) << c.name;
    }
}

TEST(VoiceLeadSegmentOptions, FixedFieldsAndRules) {
    // GuideColor's profile values, a -2.5 non-root-bass weight and a low-cluster rule with gap 5,
    // are carried into the options; the other fields are checked against fixed numbers.
    VoicerPortOptions const o = voiceLeadSegmentOptions({48, 52, 55}, {chordOf("C")}, S::GuideColor, true);
    EXPECT_EQ(o.lowestOctave, -2);
    EXPECT_EQ(o.highestOctave, 1);
    EXPECT_TRUE(o.allowBassChanges);
    EXPECT_TRUE(o.allowDoubling);
    EXPECT_EQ(o.middleScale, 2.0);
    EXPECT_EQ(o.bottomScale, 1.5);
    EXPECT_EQ(o.topScale, 1.0);
    EXPECT_EQ(o.staticTopRule, (VoicerPortRule{-3.0, 0xFF}));
    EXPECT_EQ(o.staticBassRule, (VoicerPortRule{-12.0, 0xFF}));
    EXPECT_EQ(o.bassOctaveJumpRule, (VoicerPortRule{-1000.0, 0xFF}));
    EXPECT_EQ(o.closedTopGapRule, (VoicerPortRule{-5.0, 0x01}));
    EXPECT_EQ(o.closedTopGapLimit, 5);
    EXPECT_EQ(o.lowIntervalRule, (VoicerPortRule{-25.0, 0x2C}));
    EXPECT_EQ(o.lowIntervalMin, 5);
    EXPECT_EQ(o.splitFifthRule, (VoicerPortRule{-18.0, 0x08}));
    EXPECT_EQ(o.splitFifthCeiling, 62);
    EXPECT_EQ(o.lowClusterRule, (VoicerPortRule{-22.0, 0x10}));
    EXPECT_EQ(o.lowClusterMinGap, 5);
    EXPECT_EQ(o.lowClusterCeiling, 60);
    EXPECT_EQ(o.lowTensionRule, (VoicerPortRule{-8.0, 0x04}));
    EXPECT_EQ(o.lowTensionVoices, 2);
    EXPECT_EQ(o.nonRootBassRule, (VoicerPortRule{-2.5, 0xFF}));
    EXPECT_EQ(o.bassIntervalRule, (VoicerPortRule{-4.0, 0xFF}));
    EXPECT_EQ(o.bassFifthFactor, 1.0);
    EXPECT_EQ(o.bassSeventhFactor, 4.0);
    EXPECT_EQ(o.bassOtherFactor, 4.0);
    EXPECT_EQ(o.highNonRootBassRule, (VoicerPortRule{-5.0, 0xFF}));
    EXPECT_EQ(o.nonRootBassHeadroom, 7);
    EXPECT_EQ(o.lowRootBassRule, (VoicerPortRule{-6.0, 0xFF}));
    EXPECT_EQ(o.wideSpanRule, (VoicerPortRule{-1.0, 0x00}));
    EXPECT_EQ(o.wideSpanLimit, 13);
    EXPECT_EQ(o.topGapRule, (VoicerPortRule{-2.0, 0x00}));
    EXPECT_EQ(o.topGapLimit, 5);
    // Every entry of featureWeights must have weight 1 and mask 0.
    for (VoicerPortRule const& rule : o.featureWeights) EXPECT_EQ(rule, (VoicerPortRule{1.0, 0x00}));
}

TEST(VoiceLeadSegmentOptions, ExtremeAnchorNotesSaturateInsteadOfOverflowing) {
    // INT_MAX + 4 and INT_MIN - 5 would overflow, and the span INT_MAX - INT_MIN does not fit an
    // int; each result saturates at the int limits instead.
    VoicerPortOptions const o = voiceLeadSegmentOptions({INT_MIN, INT_MAX}, {chordOf("C")}, S::Closed, false);
    EXPECT_EQ(o.top, INT_MAX);
    EXPECT_EQ(o.bottom, INT_MIN);
    EXPECT_EQ(o.middle, -1);  // -0.5 rounds away from zero
    EXPECT_EQ(o.minSpan, INT_MAX);
    EXPECT_EQ(o.maxSpan, INT_MAX);
}

TEST(VoiceLeadInternals, DistinctPitchClassesIncludeTheSlashBass) {
    struct Case {
        char const* chord;
        int count;
    };
    // The count covers distinct chord pitch classes plus any slash bass. C/E adds nothing because
    // E is already a chord tone, C/D adds D, and C5 has only two.
    for (Case const& c : {Case{"C", 3}, Case{"C/E", 3}, Case{"C/D", 4}, Case{"C7", 4}, Case{"C9", 5}, Case{"C5", 2}}) {
        EXPECT_EQ(detail::distinctChordPitchClassCount(chordOf(c.chord)), c.count) << c.chord;
    }
}

TEST(VoiceLeadInternals, AnchorsAreManualNotesOrGeneratedAtOctaveThree) {
    VoiceLeadSlot generated = slotOf("C", false, {}, S::Closed, 6);
    // With no manual notes, the anchor is generated from the chord and the slot's options directly
    // in the octave-3 frame.
    generated.options = VoicingOptions{0, true, 0};
    EXPECT_EQ(detail::anchorSlotMidi(generated), (Midi{48, 52, 55}));  // slot octave and drop bass ignored
    generated.options = VoicingOptions{1, true, 1};
    EXPECT_EQ(detail::anchorSlotMidi(generated), (Midi{64, 67, 72}));
    // Manual notes move from the slot's octave to the solver's octave 3 (down 12 at octave 4).
    EXPECT_EQ(detail::anchorSlotMidi(slotOf("C", false, {67, 60, 64, 60})), (Midi{48, 48, 52, 55}));
    // Octave 3 needs no shift, so only the ascending sort happens and the duplicate 60 is kept; at
    // octave 1 the notes move up 24, so 67 and 60 become 84 and 91.
    EXPECT_EQ(detail::anchorSlotMidi(slotOf("C", false, {67, 60, 64, 60}, S::Closed, 3)), (Midi{60, 60, 64, 67}));
    EXPECT_EQ(detail::anchorSlotMidi(slotOf("C", false, {67, 60}, S::Closed, 1)), (Midi{84, 91}));
    // Sorts the manual list but applies no octave shift.
    EXPECT_EQ(detail::manualAnchorMidi(slotOf("C", false, {67, 60, 64, 60})), (Midi{60, 60, 64, 67}));
    // Notes beyond what a Note can hold saturate rather than wrap their octave byte.
    EXPECT_EQ(detail::anchorSlotMidi(slotOf("C", false, {100000, INT_MIN, 60})),
              (Midi{detail::kVoiceLeadLowestMidi, 48, detail::kVoiceLeadHighestMidi}));
    // Shifting from octave INT_MIN to octave 3 cannot be held in an int, so the shift saturates
    // upward and 60 becomes the highest allowed note.
    VoiceLeadSlot far = slotOf("C", false, {60}, S::Closed, INT_MIN);
    EXPECT_EQ(detail::anchorSlotMidi(far), (Midi{detail::kVoiceLeadHighestMidi}));
}

TEST(VoiceLeadInternals, ResultsAreSortedNotesThatKeepDuplicates) {
    // Results are sorted ascending and keep repeated notes. Values beyond -1524..1547 are clamped
    // to those bounds, and a result built this way is not marked as manual.
    EXPECT_EQ(notesOf(detail::voiceLeadResultFromMidi({67, 60, 64, 60})), (Midi{60, 60, 64, 67}));
    EXPECT_EQ(notesOf(detail::voiceLeadResultFromMidi({-1524, 1547, -1, 0})), (Midi{-1524, -1, 0, 1547}));
    EXPECT_EQ(notesOf(detail::voiceLeadResultFromMidi({100000, -100000})), (Midi{-1524, 1547}));
    EXPECT_FALSE(detail::voiceLeadResultFromMidi({60}).fromManualMidi);
}

// ---- segments ----

TEST(AutoVoiceLeadingSegments, CutAtAnchorsAndSkipSegmentsWithoutFreeSlots) {
    struct Case {
        char const* name;
        std::vector<bool> autoVoiced;
        std::vector<std::pair<std::uint64_t, std::uint64_t>> spans;
        std::vector<std::vector<bool>> fixed;
    };
    // Spans are inclusive slot indices. Slot 0 always starts a segment and is fixed even when
    // auto-voiced, and each later anchor ends one segment and starts the next. A segment made only
    // of anchors is dropped: in the adjacent case the pairs 0-1 and 1-2 hold no free slot, leaving
    // only 2-3. A lone slot forms no segment.
    Case const cases[] = {
        {"single slot", {true}, {}, {}},
        {"all anchors", {false, false, false}, {}, {}},
        {"one run to the end", {true, true, true}, {{0, 2}}, {{true, false, false}}},
        {"inner anchor", {true, true, true, false, true}, {{0, 3}, {3, 4}}, {{true, false, false, true}, {true, false}}},
        {"anchor at the end", {false, true, false}, {{0, 2}}, {{true, false, true}}},
        {"adjacent anchors skipped", {true, false, false, true}, {{2, 3}}, {{true, false}}},
    };
    char const* const chords[] = {"C", "Am", "F", "G", "C"};
    for (Case const& c : cases) {
        std::vector<VoiceLeadSlot> slots;
        // Chords come from the shared list by position, so each segment's chords can be checked
        // against that list.
        for (std::size_t i = 0; i < c.autoVoiced.size(); ++i) slots.push_back(slotOf(chords[i], c.autoVoiced[i]));
        auto const segments = debugAutoVoiceLeadingSegments(slots, false);
        ASSERT_EQ(segments.size(), c.spans.size()) << c.name;
        for (std::size_t s = 0; s < segments.size(); ++s) {
            EXPECT_EQ(segments[s].start, c.spans[s].first) << c.name;
            EXPECT_EQ(segments[s].end, c.spans[s].second) << c.name;
            ASSERT_EQ(segments[s].fixedVoicings.size(), c.fixed[s].size()) << c.name;
            ASSERT_EQ(segments[s].chords.size(), c.fixed[s].size()) << c.name;
            for (std::size_t j = 0; j < c.fixed[s].size(); ++j) {
                EXPECT_EQ(segments[s].fixedVoicings[j].has_value(), c.fixed[s][j]) << c.name << " slot " << j;
                EXPECT_EQ(segments[s].chords[j].text, chords[segments[s].start + j]) << c.name;
            }
            // A segment's anchor notes are its start slot's anchor in the octave-3 frame, and its
            // first fixed voicing is that same list.
            EXPECT_EQ(segments[s].anchorMidi, detail::anchorSlotMidi(slots[segments[s].start])) << c.name;
            EXPECT_EQ(segments[s].fixedVoicings.front(), segments[s].anchorMidi) << c.name;
        }
    }
    EXPECT_TRUE(debugAutoVoiceLeadingSegments({}, false).empty());
}

TEST(AutoVoiceLeadingSegments, OptionsComeFromTheStartAnchor) {
    std::vector<VoiceLeadSlot> slots{slotOf("C", true, {}, S::KennyBarron), slotOf("F"), slotOf("G", false, {40, 50})};
    // The whole segment is solved with the start anchor's KennyBarron style, even though the later
    // slots are closed.
    auto const segments = debugAutoVoiceLeadingSegments(slots, true);
    ASSERT_EQ(segments.size(), 1u);
    EXPECT_EQ(segments[0].options,
              voiceLeadSegmentOptions(detail::anchorSlotMidi(slots[0]), segments[0].chords, S::KennyBarron, true));
    EXPECT_EQ(segments[0].fixedVoicings.back(), (Midi{28, 38}));  // octave 4 seen from octave 3
}

// ---- solving ----

TEST_F(AutoVoiceLeading, EmptyAndAnchorOnlyProgressionsNeverReachTheSolver) {
    VoicerPortSessionState session;
    EXPECT_TRUE(optimizeVoiceLeading({}, AutoVoicingMode::Auto, false, &session).empty());

    // One slot forms no segment, so it gets its generated closed voicing in the octave-3 frame
    // without a solve.
    auto const single = optimizeVoiceLeading({slotOf("C")}, AutoVoicingMode::Auto, false, &session);
    ASSERT_EQ(single.size(), 1u);
    EXPECT_EQ(notesOf(single[0]), (Midi{48, 52, 55}));

    auto const anchors = optimizeVoiceLeading({slotOf("C", false), slotOf("F", false, {53, 57, 60}), slotOf("G", false)},
                                              AutoVoicingMode::Auto, false, &session);
    ASSERT_EQ(anchors.size(), 3u);
    EXPECT_EQ(notesOf(anchors[0]), (Midi{48, 52, 55}));
    EXPECT_EQ(notesOf(anchors[1]), (Midi{53, 57, 60}));
    // G at octave 4 with no manual notes is generated the same way as the C anchor, giving 55, 59,
    // 62.
    EXPECT_EQ(notesOf(anchors[2]), (Midi{55, 59, 62}));
    EXPECT_FALSE(anchors[0].fromManualMidi);
    EXPECT_TRUE(anchors[1].fromManualMidi);
    // No segment reached the solver, so the shared session stays invalid.
    EXPECT_FALSE(session.valid);
}

TEST_F(AutoVoiceLeading, AnchorsKeepTheirVoicingsAndFreeSlotsAreSolved) {
    std::vector<VoiceLeadSlot> const slots{slotOf("C", true, {60, 67, 64}), slotOf("Am"), slotOf("F"),
                                           slotOf("G", false), slotOf("C")};
    VoicerPortSessionState session;
    auto const results = optimizeVoiceLeading(slots, AutoVoicingMode::Auto, false, &session);
    ASSERT_EQ(results.size(), slots.size());
    EXPECT_EQ(notesOf(results[0]), (Midi{60, 64, 67}));  // slot 0 is an anchor even when auto-voiced
    EXPECT_TRUE(results[0].fromManualMidi);
    EXPECT_EQ(notesOf(results[3]), (Midi{55, 59, 62}));
    // At least one segment was solved, so the session is now valid.
    EXPECT_TRUE(session.valid);
    for (std::size_t i = 0; i < results.size(); ++i) {
        Midi const notes = notesOf(results[i]);
        EXPECT_FALSE(notes.empty()) << i;
        EXPECT_TRUE(std::is_sorted(notes.begin(), notes.end())) << i;
    }
    // The last segment solved was 3-4; the session remembers it.
    EXPECT_EQ(session.chordSymbols.size(), 2u);

    // Without a session the same slots give the same voicings.
    auto const again = optimizeVoiceLeading(slots, AutoVoicingMode::Auto, false, nullptr);
    for (std::size_t i = 0; i < results.size(); ++i) EXPECT_EQ(notesOf(again[i]), notesOf(results[i])) << i;
    expectMidiListsMatch(slots, results);
}

TEST_F(AutoVoiceLeading, SolvedSlotWithAManualListRendersInItsOctave) {
    // Slot 1 carries notes but is auto-voiced: the solver ignores them and its voicing is in the
    // octave-3 frame, so it must be rendered with the octave shift, not as absolute notes.
    std::vector<VoiceLeadSlot> slots{slotOf("C", false, {}, S::Closed, 5), slotOf("F", true, {65, 69, 72}, S::Closed, 5)};
    auto const results = optimizeVoiceLeading(slots, AutoVoicingMode::Auto, false, nullptr);
    ASSERT_EQ(results.size(), 2u);
    EXPECT_FALSE(results[1].fromManualMidi);
    Midi const frame = notesOf(results[1]);
    // fromManualMidi is false here, so rendering applies the slot's octave shift; at octave 5 that
    // shift is +24 from the octave-3 frame.
    Midi const rendered = renderVoiceLeadSlotMidi(frame, slots[1], 0, results[1].fromManualMidi);
    ASSERT_EQ(rendered.size(), frame.size());
    for (std::size_t i = 0; i < frame.size(); ++i) EXPECT_EQ(rendered[i], std::min(frame[i] + 24, 127)) << i;
}

TEST_F(AutoVoiceLeading, ExtremeManualNotesStayDefined) {
    // Both slots are anchors whose manual notes lie far outside MIDI. Their results are clamped to
    // the voice-leading bounds, and rendering clamps them again into 0-127.
    std::vector<VoiceLeadSlot> slots{slotOf("C", false, {INT_MAX, INT_MIN, 60}), slotOf("G", false, {100000, -100000})};
    auto const results = optimizeVoiceLeading(slots, AutoVoicingMode::Auto, false, nullptr);
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(notesOf(results[0]), (Midi{detail::kVoiceLeadLowestMidi, 60, detail::kVoiceLeadHighestMidi}));
    // A transposition of 2 moves 60 to 62, while the clamped ends land on 0 and 127.
    EXPECT_EQ(renderVoiceLeadSlotMidi(notesOf(results[0]), slots[0], 2, results[0].fromManualMidi), (Midi{0, 62, 127}));
    EXPECT_EQ(renderVoiceLeadSlotMidi(notesOf(results[1]), slots[1], 0, results[1].fromManualMidi), (Midi{0, 127}));
    expectMidiListsMatch(slots, results);

    // Solving around such an anchor asks for a span no candidate has: a solver error, not a wrap.
    slots.insert(slots.begin() + 1, slotOf("F"));
    EXPECT_THROW(optimizeVoiceLeading(slots, AutoVoicingMode::Auto, false, nullptr), std::runtime_error);
}

TEST_F(AutoVoiceLeading, SegmentDebugLineComesBeforeEachSolve) {
    setVoicerPortDebugEnabled(true);
    clearVoicerPortDebugLog();
    // A five-note anchor at slot 2 closes the only segment, which therefore spans slots 0-2.
    std::vector<VoiceLeadSlot> slots{slotOf("C"), slotOf("F"), slotOf("G", false, {43, 47, 50, 53, 55})};
    slots[0].style = static_cast<S>(7);  // outside the styles: logged as closed
    slots[0].chord = chordOf("C");
    slots[0].manualMidi = {48, 52, 55};
    slots[0].octave = 3;
    optimizeVoiceLeading(slots, AutoVoicingMode::Auto, false, nullptr);
    std::vector<std::string> const lines = consumeVoicerPortDebugLog();
    ASSERT_FALSE(lines.empty());
    // In the expected line, top 59 is 55 + 4 and bottom 43 is 48 - 5. maxNotes is 4 because the
    // out-of-range style takes one extra note, even though the line names it closed.
    EXPECT_EQ(lines.front(),
              "AVL segment start=0 end=2 anchor_style=closed anchor_octave=3 anchor_midi=[48,52,55] top=59 "
              "bottom=43 middle=52 minSpan=0 maxSpan=127 minNotes=3 maxNotes=4");

    setVoicerPortDebugEnabled(false);
    // With logging switched off, the same solve adds no lines.
    optimizeVoiceLeading(slots, AutoVoicingMode::Auto, false, nullptr);
    EXPECT_TRUE(consumeVoicerPortDebugLog().empty());
}

TEST(AutoVoiceLeadSegmentLine, NamesTheStyleAndOctaveOfTheStartSlot) {
    VoiceLeadSlot slot = slotOf("C", true, {}, S::GuideColor, -2);
    AutoVoiceLeadSegment segment;
    segment.start = 3;
    segment.end = 7;
    segment.anchorMidi = {-5, 60};
    segment.options = voiceLeadSegmentOptions(segment.anchorMidi, {chordOf("C")}, S::GuideColor, false);
    // Worked numbers for the expected line: top 64 is 60 + 4, bottom -10 is -5 - 5, and middle
    // 27.5 rounds away from zero to 28. The span of 65 gives 57 to 73. maxNotes 3 is the two
    // anchor notes plus one extra, which equals C's three pitch classes.
    EXPECT_EQ(detail::autoVoiceLeadSegmentDebugLine(segment, slot),
              "AVL segment start=3 end=7 anchor_style=guide-color anchor_octave=-2 anchor_midi=[-5,60] top=64 "
              "bottom=-10 middle=28 minSpan=57 maxSpan=73 minNotes=2 maxNotes=3");
}

}  // namespace
}  // namespace tonquill
