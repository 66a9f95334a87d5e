/*
 * Tests how voice leading behaves when a manual anchor holds many notes. The first test checks
 * only the segment options built from an anchor's note count. The fixture tests run the solver
 * with cleared caches and with the debug log on. They then read the log to count the enumerated
 * voicings, or the beam candidates. TearDown turns the log off again, so later tests do not write
 * to it.
 */
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "../voicing_test_support.hpp"
#include "tonquill/theory/chord.hpp"
#include "tonquill/voicing/progression/auto_voice_leading.hpp"
#include "tonquill/voicing/progression/voice_lead_style_profile.hpp"
#include "tonquill/voicing/solver/base/cache.hpp"
#include "tonquill/voicing/solver/search/voicer_port.hpp"

namespace tonquill {
namespace {

using test_support::chordOf;

using S = VoicingStyle;
using Midi = std::vector<int>;

// Twelve ascending notes spanning 38 semitones, which lies between the expected minSpan of 30 and
// maxSpan of 46.
Midi const kTwelve = {36, 40, 43, 46, 50, 54, 57, 60, 64, 67, 70, 74};

// An empty manual list makes the slot auto-voiced; a non-empty one pins it as an anchor.
// autoVoiced is set before the move, since the list may be empty afterwards.
VoiceLeadSlot slotOf(char const* chord, Midi manual = {}, int octave = 4) {
    VoiceLeadSlot slot;
    slot.chord = chordOf(chord);
    slot.style = S::Anthem;
    slot.octave = octave;
    slot.autoVoiced = manual.empty();
    slot.manualMidi = std::move(manual);
    return slot;
}

class VoiceLeadLongAnchor : public ::testing::Test {
protected:
    void SetUp() override {
        // Clearing caches stops results stored by earlier tests from cutting short the enumeration
        // and its logged counts.
        clearVoicerPortCaches();
        setVoicerPortDebugEnabled(true);
    }
    void TearDown() override { setVoicerPortDebugEnabled(false); }
};

// Every anchor note counts: twelve notes ask twelve of every free chord, whatever the style.
TEST(VoiceLeadLongAnchorOptions, TwelveNotesAskTwelve) {
    for (S const style : test_support::allVoicingStyles()) {
        VoicerPortOptions const o = voiceLeadSegmentOptions(kTwelve, {chordOf("C"), chordOf("F")}, style, true);
        EXPECT_EQ(o.minNotes, 12);
        EXPECT_EQ(o.maxNotes, 12);
        EXPECT_EQ(o.targetNotes, 12);
        EXPECT_EQ(o.minSpan, 30);
        EXPECT_EQ(o.maxSpan, 46);
    }
    // With nine anchor notes maxNotes is 10, so the upper bound need not equal the anchor's count.
    VoicerPortOptions const nine =
        voiceLeadSegmentOptions({36, 40, 43, 46, 50, 54, 57, 60, 64}, {chordOf("C")}, S::Anthem, true);
    EXPECT_EQ(nine.minNotes, 9);
    EXPECT_EQ(nine.maxNotes, 10);
}

// The whole enumeration of a rich chord under an eight-note anchor is searched, not a first part of it.
TEST_F(VoiceLeadLongAnchor, EnumerationIsExhaustive) {
    std::vector<VoiceLeadSlot> const slots = {slotOf("Abmaj7", {43, 47, 50, 58, 67, 74, 78, 83}, 3),
                                              slotOf("Dbdim7", {}, 3), slotOf("Emaj9", {}, 3),
                                              slotOf("Cm11", {}, 3), slotOf("Fm7", {}, 3)};
    std::vector<Midi> const expected = {{43, 47, 50, 58, 67, 74, 78, 83},
                                        {49, 58, 61, 64, 67, 76, 79, 82},
                                        {40, 56, 59, 64, 71, 75, 78, 83},
                                        {48, 55, 60, 65, 74, 75, 77, 82},
                                        {41, 48, 53, 60, 65, 75, 77, 80}};
    // Without the debug log the enumeration may skip voicings that cannot be kept; with it every
    // voicing is counted. Both choose the same.
    for (bool const debug : {false, true}) {
        // Each pass clears the caches so it enumerates afresh. The debug pass runs last, so it
        // fills the log read below.
        clearVoicerPortCaches();
        setVoicerPortDebugEnabled(debug);
        std::vector<Midi> midi;
        for (auto const& result : optimizeVoiceLeading(slots, AutoVoicingMode::Auto, true, nullptr)) {
            midi.push_back(result.voicing.toMidi());
        }
        EXPECT_EQ(midi, expected) << "debug " << debug;
    }

    // Captures the slot index and its raw enumeration count; raw is indexed by slot.
    std::regex const chordLine("AVL chord\\[([0-9]+)\\] \\S+ .* raw=([0-9]+) .*");
    std::vector<std::string> raw(slots.size());
    for (std::string const& line : consumeVoicerPortDebugLog()) {
        std::smatch match;
        if (std::regex_match(line, match, chordLine)) raw[std::stoul(match[1])] = match[2];
    }
    // Only Emaj9 and Cm11 have their counts pinned.
    EXPECT_EQ(raw[2], "140932");
    EXPECT_EQ(raw[3], "367367");
}

// Behind twelve-note manual anchors every free chord gets twelve notes, and at most 500 reach the beam.
TEST_F(VoiceLeadLongAnchor, FreeChordsGetTwelveNotes) {
    std::vector<VoiceLeadSlot> const slots = {slotOf("C7", kTwelve), slotOf("F"), slotOf("Bb7"),
                                              slotOf("Eb", kTwelve), slotOf("Ab"), slotOf("G7")};
    auto const results = optimizeVoiceLeading(slots, AutoVoicingMode::Auto, true, nullptr);
    std::regex const beamLine("AVL beam candidates=([0-9/]+)");
    int beams = 0;
    for (std::string const& line : consumeVoicerPortDebugLog()) {
        std::smatch match;
        if (!std::regex_match(line, match, beamLine)) continue;
        ++beams;
        std::string const counts = match[1];
        std::size_t from = 0;
        // For "500/320": from 0 gives to 3 and "500", then from 4 gives to 7 and "320", then from
        // 8 exceeds 7 and the loop ends; min clamps npos to the string's end.
        while (from <= counts.size()) {
            std::size_t const to = std::min(counts.find('/', from), counts.size());
            EXPECT_LE(std::stoul(counts.substr(from, to - from)), kVoicerPortMaxCandidates) << line;
            from = to + 1;
        }
    }
    EXPECT_EQ(beams, 2);
    ASSERT_EQ(results.size(), slots.size());
    for (std::size_t i = 0; i < slots.size(); ++i) {
        if (slots[i].autoVoiced) {
            EXPECT_EQ(results[i].voicing.notes.size(), 12u) << "slot " << i;
        } else {
            // Anchors must come back with exactly their manual notes.
            EXPECT_EQ(results[i].voicing.toMidi(), kTwelve) << "slot " << i;
        }
    }
}

}  // namespace
}  // namespace tonquill
