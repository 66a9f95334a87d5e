/*
 * Tests that automatic voice leading limits how many notes a long anchor voicing may ask of its
 * segment, while every shorter anchor keeps the options it always got. unlimitedCountFields
 * recomputes the note counts and span bounds from the style profile without any limit. The first
 * two tests compare it against voiceLeadSegmentOptions for every generated anchor and for
 * synthetic anchors up to kVoiceLeadAnchorNoteLimit notes. The third test feeds longer lists and
 * expects counts pinned at nine, while the register and span still follow the actual notes. The
 * fixture solves a whole progression with the voicer-port debug log on and parses that log to
 * check each segment's and free chord's note range and the enumeration caps.
 */
#include "voicing/voice_lead_style_profile.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <optional>
#include <ostream>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "theory/chord.hpp"
#include "voicing/auto_voice_leading.hpp"
#include "voicing/voicer_port.hpp"
#include "voicing/voicer_port_cache.hpp"
#include "voicing/voicer_port_candidates.hpp"
#include "voicing_test_support.hpp"

namespace tonquill {
namespace {

using test_support::chordOf;

using S = VoicingStyle;
using Midi = std::vector<int>;

// The six named styles. The second test adds an out-of-range value to these.
constexpr S kStyles[] = {S::Closed, S::Shell, S::Anthem, S::Split, S::GuideColor, S::KennyBarron};

// The fields an anchor's length and span decide.
struct CountFields {
    int minNotes = 0;
    int maxNotes = 0;
    int targetNotes = 0;
    int minSpan = 0;
    int maxSpan = 0;
    // Defaulted equality together with the stream operator below lets EXPECT_EQ compare all five
    // fields at once and print both sides when they differ.
    friend bool operator==(CountFields const&, CountFields const&) = default;
};

std::ostream& operator<<(std::ostream& out, CountFields const& f) {
    return out << "notes " << f.minNotes << ".." << f.maxNotes << " target " << f.targetNotes << " span " << f.minSpan
               << ".." << f.maxSpan;
}

// Picks out only the count and span fields, so register fields such as middle, top and bottom are
// checked on their own.
CountFields countFieldsOf(VoicerPortOptions const& o) {
    return {o.minNotes, o.maxNotes, o.targetNotes, o.minSpan, o.maxSpan};
}

// The derivation as it was before long anchors were limited, for anchors of ordinary notes: every
// anchor a style generates must still get exactly these values.
CountFields unlimitedCountFields(Midi const& anchor, int widestChord, S style) {
    StyleProfile const p = styleProfileFor(style);
    int const n = static_cast<int>(anchor.size());
    // The span assumes the anchor is sorted ascending, so front is the lowest note and back the
    // highest; an empty anchor has span 0.
    int const span = anchor.empty() ? 0 : anchor.back() - anchor.front();
    // The style's extra notes widen the count, but never below the widest chord's pitch-class
    // count and never above the profile's cap.
    int const maxNotes = std::min(std::max(n + p.extraNotes, widestChord), p.maxNotesCap);
    // Span bounds apply only once the anchor has enough notes or a wide enough span. Otherwise the
    // result is 0..127.
    bool const spanLimited = n >= p.spanNoteThreshold || span >= p.spanThreshold;
    // minNotes is at least one even for an empty anchor, then clamped to maxNotes. targetNotes is
    // the anchor size clamped to maxNotes, and 1 for an empty anchor. For span 38 and a margin of
    // 8 the bounds come to 30..46, which matches the twelve-note case below.
    return {std::min(std::max(n, 1), maxNotes), maxNotes, n >= 1 ? std::min(maxNotes, n) : 1,
            spanLimited ? std::max(span, p.spanMargin) - p.spanMargin : 0, spanLimited ? span + p.spanMargin : 127};
}

// Yields 0 for an empty chord list, which the second test passes as a segment.
int widestOf(std::vector<Chord> const& chords) {
    int widest = 0;
    for (Chord const& chord : chords) widest = std::max(widest, detail::distinctChordPitchClassCount(chord));
    return widest;
}

// Every quality in every style, plain with all inversions and over every slash bass: the largest
// anchor is exactly the limit, and every anchor gets the options it always got.
TEST(VoiceLeadAnchorLimit, GeneratedAnchorsKeepTheirOptions) {
    std::size_t largest = 0;
    std::size_t anchors = 0;
    for (ChordQuality const& quality : allChordQualities()) {
        for (S const style : kStyles) {
            // A bass of -1 builds a plain chord; 0..11 put each pitch class under root C as a
            // slash bass.
            for (int bass = -1; bass < 12; ++bass) {
                Chord const chord =
                    Chord::fromParts(0, quality, bass < 0 ? std::nullopt : std::optional<PitchClass>(bass), "");
                // Inversions clamp at the note count, which never exceeds nine.
                int const widestInversion = bass < 0 ? 9 : 0;
                // Plain chords try every inversion from -9 to 9; slash chords try only inversion
                // 0.
                for (int inversion = -widestInversion; inversion <= widestInversion; ++inversion) {
                    VoiceLeadSlot slot;
                    slot.chord = chord;
                    slot.style = style;
                    slot.options.inversion = inversion;
                    Midi const anchor = detail::anchorSlotMidi(slot);
                    largest = std::max(largest, anchor.size());
                    ++anchors;
                    // ASSERT stops at the first mismatch, so a broken derivation reports one
                    // failure instead of tens of thousands.
                    ASSERT_EQ(countFieldsOf(voiceLeadSegmentOptions(anchor, {chord}, style, true)),
                              unlimitedCountFields(anchor, widestOf({chord}), style))
                        << chord.symbol(false) << " style " << static_cast<int>(style) << " inversion " << inversion;
                }
            }
        }
    }
    // Guards against the loops silently running over almost nothing.
    EXPECT_GT(anchors, 50000u);
    // The largest generated anchor equals the limit exactly, so the limit never cuts a generated
    // anchor.
    EXPECT_EQ(largest, static_cast<std::size_t>(kVoiceLeadAnchorNoteLimit));
}

// Any anchor of up to the limit's notes, any span, any widest chord of the segment: unchanged.
TEST(VoiceLeadAnchorLimit, AnchorsUpToTheLimitKeepTheirOptions) {
    std::vector<std::vector<Chord>> const segments = {
        {}, {chordOf("C5")}, {chordOf("C")}, {chordOf("C"), chordOf("G7")}, {chordOf("Dm9")}, {chordOf("C13#11")},
        {chordOf("C11b5b9#9b13/D")}};
    // static_cast<S>(9) is not a named style, so this checks that an out-of-range style also
    // derives as the unlimited formula does.
    for (S const style : {S::Closed, S::Shell, S::Anthem, S::Split, S::GuideColor, S::KennyBarron, static_cast<S>(9)}) {
        for (int n = 0; n <= kVoiceLeadAnchorNoteLimit; ++n) {
            for (int step : {0, 1, 2, 5, 7}) {
                Midi anchor;
                // Notes rise by step from 36, so the list stays sorted. A step of 0 repeats one
                // note, giving span 0 with many notes.
                for (int i = 0; i < n; ++i) anchor.push_back(36 + step * i);
                for (auto const& chords : segments) {
                    EXPECT_EQ(countFieldsOf(voiceLeadSegmentOptions(anchor, chords, style, true)),
                              unlimitedCountFields(anchor, widestOf(chords), style))
                        << "style " << static_cast<int>(style) << " notes " << n << " step " << step;
                }
            }
        }
    }
}

// Longer lists count as the limit's notes; the register and span still follow their own notes.
TEST(VoiceLeadAnchorLimit, LongAnchorsAskNoMoreNotesThanTheLimit) {
    // Sums to 661 over twelve notes, a mean of about 55.08, so middle is 55; the span is 74 - 36 =
    // 38.
    Midi const twelve = {36, 40, 43, 46, 50, 54, 57, 60, 64, 67, 70, 74};
    Midi doubled;
    // Each note twice: 24 notes with the same span and mean as the twelve.
    for (int note : twelve) doubled.insert(doubled.end(), {note, note});
    Midi everyNote;
    // All 128 MIDI notes: span 127 and mean 63.5, which rounds to 64. The expected maxSpan of 135
    // goes past 127.
    for (int note = 0; note <= 127; ++note) everyNote.push_back(note);
    struct Case {
        char const* name;
        Midi anchor;
        int middle, minSpan, maxSpan;
    };
    // With a thousand copies of 60 the span is 0, yet the long list still turns on span bounds:
    // max(0, 8) - 8 = 0 and 0 + 8 = 8. The extreme case expects the span bounds to saturate at
    // INT_MAX and the middle to come out 0.
    Case const cases[] = {
        {"twelve notes", twelve, 55, 30, 46},
        {"each note twice", doubled, 55, 30, 46},
        {"every MIDI note", everyNote, 64, 119, 135},
        {"one note a thousand times", Midi(1000, 60), 60, 0, 8},
        {"extreme notes", {INT_MIN, INT_MIN, 0, 0, 0, 0, 0, 0, 0, 0, INT_MAX, INT_MAX}, 0, INT_MAX, INT_MAX},
    };
    // Both triads have three pitch classes, fewer than nine, so maxNotes here comes from the
    // limited anchor count.
    std::vector<Chord> const triads = {chordOf("C"), chordOf("F")};
    std::vector<Chord> const wide = {chordOf("C"), chordOf("C11b5b9#9b13/D")};  // nine pitch classes
    for (Case const& c : cases) {
        for (S const style : kStyles) {
            SCOPED_TRACE(std::string(c.name) + " style " + std::to_string(static_cast<int>(style)));
            int const extra = styleProfileFor(style).extraNotes;
            VoicerPortOptions const o = voiceLeadSegmentOptions(c.anchor, triads, style, true);
            // Minimum and target notes are nine whatever the list length; the maximum adds the
            // style's extra notes.
            EXPECT_EQ(countFieldsOf(o), (CountFields{9, 9 + extra, 9, c.minSpan, c.maxSpan}));
            EXPECT_EQ(o.middle, c.middle);
            // The bottom sits five below the lowest note, but stays at INT_MIN where subtracting
            // would overflow.
            EXPECT_EQ(o.bottom, c.anchor.front() == INT_MIN ? INT_MIN : c.anchor.front() - 5);
            // The top adds the style's padding, but stays at INT_MAX where adding would overflow.
            EXPECT_EQ(o.top, c.anchor.back() == INT_MAX ? INT_MAX : c.anchor.back() + styleProfileFor(style).topPadding);
            // A chord wider than the limit still gets room for all its pitch classes.
            EXPECT_EQ(voiceLeadSegmentOptions(c.anchor, wide, style, true).maxNotes, 9 + extra);
        }
    }
}

// What the solver does for a progression behind a twelve-note manual anchor: every free chord is
// enumerated and searched with nine or ten notes, never twelve, and that holds for each segment
// when several such anchors cut the progression.
class VoiceLeadLongAnchorSolve : public ::testing::Test {
protected:
    void SetUp() override {
        // Clearing the caches makes this solve enumerate afresh, so the debug log holds segment
        // and chord lines rather than cached results.
        clearVoicerPortCaches();
        setVoicerPortDebugEnabled(true);
    }
    // Turns logging back off so later tests do not collect debug lines.
    void TearDown() override { setVoicerPortDebugEnabled(false); }

    // An empty manual list makes an auto-voiced slot; a non-empty one pins the slot to those MIDI
    // notes. Every slot is Anthem at octave 4.
    static VoiceLeadSlot slotOf(char const* chord, Midi manual = {}) {
        VoiceLeadSlot slot;
        slot.chord = chordOf(chord);
        slot.style = S::Anthem;
        slot.octave = 4;
        slot.autoVoiced = manual.empty();
        slot.manualMidi = std::move(manual);
        return slot;
    }

    static inline Midi const kTwelve = {36, 40, 43, 46, 50, 54, 57, 60, 64, 67, 70, 74};
};

TEST_F(VoiceLeadLongAnchorSolve, FreeChordsGetNineOrTenNotes) {
    // The two twelve-note anchors cut the progression into two segments, each with two free
    // chords, which is where the expected counts of 2 and 4 come from.
    std::vector<VoiceLeadSlot> const slots = {slotOf("C7", kTwelve), slotOf("F"), slotOf("Bb7"),
                                              slotOf("Eb", kTwelve), slotOf("Ab"), slotOf("G7")};
    auto const results = optimizeVoiceLeading(slots, AutoVoicingMode::Auto, true, nullptr);
    auto const lines = consumeVoicerPortDebugLog();

    // These patterns capture the min/max note counts from segment and chord lines, the raw
    // enumeration count, and the slash-separated beam candidate counts.
    std::regex const segmentLine("AVL segment start=[0-9]+ .* minNotes=([0-9]+) maxNotes=([0-9]+)");
    std::regex const chordLine("AVL chord\\[[0-9]+\\] \\S+ unique=[0-9]+ min=([0-9]+) max=([0-9]+) raw=([0-9]+) .*");
    std::regex const beamLine("AVL beam candidates=([0-9/]+)");
    int segments = 0;
    int freeChords = 0;
    for (std::string const& line : lines) {
        std::smatch match;
        if (std::regex_match(line, match, segmentLine)) {
            ++segments;
            EXPECT_EQ(match[1], "9") << line;
            EXPECT_EQ(match[2], "10") << line;
        } else if (std::regex_match(line, match, chordLine)) {
            if (std::stoul(match[3]) == 1) continue;  // a fixed anchor
            ++freeChords;
            EXPECT_EQ(match[1], "9") << line;
            EXPECT_EQ(match[2], "10") << line;
            // A free chord's raw enumeration stays within the voicer port's enumeration cap.
            EXPECT_LE(std::stoul(match[3]), kVoicerPortMaxEnumeratedVoicings) << line;
        } else if (std::regex_match(line, match, beamLine)) {
            std::istringstream counts(match[1]);
            // Each slash-separated beam count is checked on its own against the candidate cap.
            for (std::string count; std::getline(counts, count, '/');) {
                EXPECT_LE(std::stoul(count), kVoicerPortMaxCandidates) << line;
            }
        }
    }
    EXPECT_EQ(segments, 2);
    EXPECT_EQ(freeChords, 4);

    ASSERT_EQ(results.size(), slots.size());
    for (std::size_t i = 0; i < slots.size(); ++i) {
        std::size_t const notes = results[i].voicing.notes.size();
        // Auto-voiced slots must come back with nine or ten notes; manual slots must come back
        // with exactly their twelve notes, untrimmed by the limit.
        if (slots[i].autoVoiced) {
            EXPECT_GE(notes, 9u) << "slot " << i;
            EXPECT_LE(notes, 10u) << "slot " << i;
        } else {
            EXPECT_EQ(results[i].voicing.toMidi(), kTwelve) << "slot " << i;
        }
    }
}

}  // namespace
}  // namespace tonquill
