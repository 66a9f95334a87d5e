/*
 * Cuts a progression's slots at their anchors into segments, solves each with the voicer port, and
 * returns one ascending MIDI list per slot. The anchors are slot 0 and every slot that is not
 * auto-voiced. Each anchor first gets its own notes: a manual list as written, or its octave-3
 * anchor list. AnchorMidiMemo builds each anchor's octave-3 list once and shares it between the
 * results and the segments. Solved lists then replace the lists of free slots and generated
 * anchors, but never those of manual anchors. In the lending variant, free slots' chords move into
 * the segments, and ChordsBack moves them back on return or throw.
 */
#include "tonquill/voicing/progression/auto_voice_leading.hpp"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <utility>

#include "tonquill/theory/pitch.hpp"
#include "tonquill/voicing/progression/voice_lead_style_profile.hpp"
#include "tonquill/voicing/solver/base/cache.hpp"
#include "tonquill/voicing/solver/search/voicer_port.hpp"

namespace tonquill {

namespace detail {

namespace {

// The window reaches far past 0-127, so only absurd values move; for example, 60 stays 60.
int saturateToNoteRange(int midi) { return std::clamp(midi, kVoiceLeadLowestMidi, kVoiceLeadHighestMidi); }

// The MIDI numbers of voiceLeadResultFromMidi's notes, without making them.
std::vector<int> saturatedAscending(std::vector<int> midi) {
    for (int& m : midi) m = saturateToNoteRange(m);
    std::sort(midi.begin(), midi.end());
    return midi;
}

// Comma-separated with no spaces: {48, 52, 55} appends "48,52,55", and an empty list appends
// nothing.
void appendJoined(std::string& out, std::vector<int> const& values) {
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i != 0) out += ',';
        out += std::to_string(values[i]);
    }
}

}  // namespace

// The result stays absolute: unlike anchorSlotMidi, the slot's octave is never subtracted here.
std::vector<int> manualAnchorMidi(VoiceLeadSlot const& slot) {
    std::vector<int> midi(slot.manualMidi.size());
    // Transforming into a pre-sized vector, so each index receives exactly one saturated value.
    std::transform(slot.manualMidi.begin(), slot.manualMidi.end(), midi.begin(), saturateToNoteRange);
    std::sort(midi.begin(), midi.end());
    return midi;
}

std::vector<int> anchorSlotMidi(VoiceLeadSlot const& slot) {
    if (!slot.manualMidi.empty()) {
        // The solver works at octave 3: the notes move down by what rendering adds to solved slots.
        std::int64_t const shift = 12 * std::int64_t{slot.octave} - 36;
        std::vector<int> midi(slot.manualMidi.size());
        std::transform(slot.manualMidi.begin(), slot.manualMidi.end(), midi.begin(), [shift](int m) {
            // The subtraction is done in 64 bits so that a huge octave cannot overflow before the
            // clamp. For example, octave 5 gives a shift of 24, so manual {72, 76, 79} becomes
            // {48, 52, 55}.
            return static_cast<int>(std::clamp<std::int64_t>(m - shift, kVoiceLeadLowestMidi, kVoiceLeadHighestMidi));
        });
        std::sort(midi.begin(), midi.end());
        return midi;
    }
    // Without a manual list, the anchor is the canonical voicing built from the slot's chord,
    // style and options.
    return Voicing::canonicalForAutoVoiceLeading(slot.chord, slot.style, slot.options).toMidi();
}

int distinctChordPitchClassCount(Chord const& chord) {
    // Twelve pitch classes are kept as bits in one mask, so a tone that is named twice sets the
    // same bit and counts once.
    unsigned seen = 1u << pitchClassOfSemitones(chord.root);
    if (chord.bass) seen |= 1u << pitchClassOfSemitones(*chord.bass);
    // The interval is added to the root in 64 bits, so a large root plus interval cannot overflow
    // before the pitch class is taken.
    for (int const iv : chord.quality.intervals) seen |= 1u << pitchClassOfSemitones(std::int64_t{chord.root} + iv);
    int count = 0;
    // Each pass clears the lowest set bit, so the loop runs once per distinct pitch class. C major
    // sets bits 0, 4 and 7 and gives 3; C/E adds E again and still gives 3.
    for (; seen != 0; seen &= seen - 1) ++count;
    return count;
}

VoiceLeadResult voiceLeadResultFromMidi(std::vector<int> const& midi) {
    VoiceLeadResult result;
    auto& notes = result.voicing.notes;
    notes.reserve(midi.size());
    // The value is saturated first, so every number handed to Note::fromMidi lies in the window
    // the header gives.
    for (int const m : midi) notes.push_back(Note::fromMidi(saturateToNoteRange(m)));
    // Ascending by MIDI number; saturated numbers map to notes one to one, so this is their order.
    std::sort(notes.begin(), notes.end(), [](Note const& a, Note const& b) { return a.midi() < b.midi(); });
    return result;
}

// For example, this gives "AVL segment start=0 end=2 anchor_style=closed anchor_octave=4
// anchor_midi=[48,52,55] top=…", followed by the remaining options in fixed order.
std::string autoVoiceLeadSegmentDebugLine(AutoVoiceLeadSegment const& segment, VoiceLeadSlot const& startSlot) {
    VoicerPortOptions const& o = segment.options;
    std::string line = "AVL segment start=" + std::to_string(segment.start) + " end=" + std::to_string(segment.end);
    line += " anchor_style=";
    line += voicingStyleId(startSlot.style);  // "closed" for any value outside the styles
    line += " anchor_octave=" + std::to_string(startSlot.octave) + " anchor_midi=[";
    appendJoined(line, segment.anchorMidi);
    line += "] top=" + std::to_string(o.top) + " bottom=" + std::to_string(o.bottom) +
            " middle=" + std::to_string(o.middle) + " minSpan=" + std::to_string(o.minSpan) +
            " maxSpan=" + std::to_string(o.maxSpan) + " minNotes=" + std::to_string(o.minNotes) +
            " maxNotes=" + std::to_string(o.maxNotes);
    return line;
}

}  // namespace detail

namespace {

// Anchor notes of each slot, made on first use and then shared by results, segments and options.
class AnchorMidiMemo {
public:
    // Holds a reference to the slots, so they must outlive the memo; each slot starts with an
    // empty entry.
    explicit AnchorMidiMemo(std::vector<VoiceLeadSlot> const& slots) : m_slots(slots), m_midi(slots.size()) {}

    std::vector<int> const& at(std::size_t index) {
        auto& entry = m_midi[index];
        // If anchorSlotMidi throws, the entry stays empty, and a later call tries again instead of
        // reading a half-made list.
        if (!entry) entry = detail::anchorSlotMidi(m_slots[index]);
        return *entry;
    }

private:
    std::vector<VoiceLeadSlot> const& m_slots;
    std::vector<std::optional<std::vector<int>>> m_midi;
};

// Slot 0, then every later slot that is not auto-voiced.
std::vector<std::size_t> anchorIndexes(std::vector<VoiceLeadSlot> const& slots) {
    // Slot 0 is an anchor even when it is auto-voiced. Callers return early on an empty list,
    // because this always starts with index 0.
    std::vector<std::size_t> anchors{0};
    for (std::size_t i = 1; i < slots.size(); ++i) {
        if (!slots[i].autoVoiced) anchors.push_back(i);
    }
    return anchors;
}

// A free slot (auto-voiced, not slot 0) lies in exactly one segment; an anchor may end one and start the next.
bool isFreeSlot(std::vector<VoiceLeadSlot> const& slots, std::size_t index) {
    return index != 0 && slots[index].autoVoiced;
}

// `lent`: the free slots' chords move into the segments (see ChordsBack) instead of being copied;
// each segment is in `segments` before it takes one, so a throw leaves none unaccounted for.
void buildSegments(std::vector<VoiceLeadSlot> const& slots, std::vector<std::size_t> const& anchors,
                   AnchorMidiMemo& memo, bool allowBassChanges, std::vector<VoiceLeadSlot>* lent,
                   std::vector<AutoVoiceLeadSegment>& segments) {
    for (std::size_t k = 0; k < anchors.size(); ++k) {
        std::size_t const start = anchors[k];
        // The last anchor's segment runs to the final slot. With five slots and anchors {0, 3},
        // the segments are 0..3 and 3..4; an anchor at the final slot gives end == start and is
        // skipped.
        std::size_t const end = k + 1 < anchors.size() ? anchors[k + 1] : slots.size() - 1;
        if (end <= start) continue;
        // Only slots after start are checked. Two adjacent anchors, such as 2 and 3, enclose
        // nothing to solve, so they form no segment.
        bool const anyFree =
            std::any_of(slots.begin() + static_cast<std::ptrdiff_t>(start) + 1,
                        slots.begin() + static_cast<std::ptrdiff_t>(end) + 1,
                        [](VoiceLeadSlot const& slot) { return slot.autoVoiced; });
        if (!anyFree) continue;

        AutoVoiceLeadSegment& segment = segments.emplace_back();
        segment.start = start;
        segment.end = end;
        segment.chords.reserve(end - start + 1);
        segment.fixedVoicings.reserve(end - start + 1);
        for (std::size_t j = start; j <= end; ++j) {
            // Only free slots are lent; anchors are copied, because the start anchor may also be
            // the previous segment's end.
            if (lent != nullptr && isFreeSlot(slots, j)) {
                segment.chords.push_back(std::move((*lent)[j].chord));
            } else {
                segment.chords.push_back(slots[j].chord);
            }
            // j == start covers slot 0, which is fixed even when auto-voiced; every other start is
            // a non-auto slot.
            if (j == start || !slots[j].autoVoiced) {
                segment.fixedVoicings.emplace_back(memo.at(j));
            } else {
                segment.fixedVoicings.emplace_back(std::nullopt);
            }
        }
        segment.anchorMidi = memo.at(start);
        // The options are derived from the anchor's notes, the segment's chords and the start
        // slot's style.
        segment.options =
            voiceLeadSegmentOptions(segment.anchorMidi, segment.chords, slots[start].style, allowBassChanges);
    }
}

}  // namespace

// An exact, case-sensitive match, so "Auto" or " auto" gives none.
std::optional<AutoVoicingMode> parseAutoVoicingMode(std::string const& text) {
    if (text == "auto") return AutoVoicingMode::Auto;
    return std::nullopt;
}

std::vector<VoiceLeadResult> optimizeVoiceLeading(std::vector<VoiceLeadSlot> const& slots, AutoVoicingMode /*mode*/,
                                                  bool allowBassChanges, VoicerPortSessionState* session) {
    std::vector<detail::VoiceLeadMidi> const lists = detail::optimizeVoiceLeadingMidi(slots, allowBassChanges, session);
    std::vector<VoiceLeadResult> results;
    results.reserve(lists.size());
    for (detail::VoiceLeadMidi const& list : lists) {
        // The lists from optimizeVoiceLeadingMidi are already saturated, so saturating them again
        // here changes no value.
        results.push_back(detail::voiceLeadResultFromMidi(list.midi));
        results.back().fromManualMidi = list.fromManualMidi;
    }
    return results;
}

namespace {

// Moves the lent chords back into their slots on every way out.
class ChordsBack {
public:
    // A null slots pointer means nothing was lent, and the destructor then does nothing.
    ChordsBack(std::vector<VoiceLeadSlot>* slots, std::vector<AutoVoiceLeadSegment>& segments)
        : m_slots(slots), m_segments(segments) {}
    ChordsBack(ChordsBack const&) = delete;
    ChordsBack& operator=(ChordsBack const&) = delete;
    ~ChordsBack() {
        if (m_slots == nullptr) return;
        for (AutoVoiceLeadSegment& segment : m_segments) {
            // A segment cut short by a throw holds only its first chords.
            for (std::size_t k = 0; k < segment.chords.size(); ++k) {
                std::size_t const j = segment.start + k;
                // Only free slots had their chords moved out; anchors hold copies, so their own
                // chords stay untouched. Index k covers only the chords pushed so far.
                if (isFreeSlot(*m_slots, j)) (*m_slots)[j].chord = std::move(segment.chords[k]);
            }
        }
    }

private:
    std::vector<VoiceLeadSlot>* m_slots;
    std::vector<AutoVoiceLeadSegment>& m_segments;
};

std::vector<detail::VoiceLeadMidi> solveSlots(std::vector<VoiceLeadSlot> const& slots, bool allowBassChanges,
                                              VoicerPortSessionState* session, std::vector<VoiceLeadSlot>* lent) {
    using detail::VoiceLeadMidi;
    using detail::manualAnchorMidi;
    // An empty progression has no results, and it must not reach anchorIndexes, which always
    // yields index 0.
    if (slots.empty()) return {};
    // A free slot that the solver returns no list for keeps an empty list.
    std::vector<VoiceLeadMidi> results(slots.size());
    AnchorMidiMemo memo(slots);
    std::vector<std::size_t> const anchors = anchorIndexes(slots);
    for (std::size_t const index : anchors) {
        bool const manual = !slots[index].manualMidi.empty();
        // A manual anchor keeps the notes as written; the solver sees them moved to its frame.
        results[index].midi = detail::saturatedAscending(manual ? manualAnchorMidi(slots[index]) : memo.at(index));
        results[index].fromManualMidi = manual;
    }

    KeptCandidateLists keptLists;  // segments with equal options share their chords' kept lists
    std::vector<AutoVoiceLeadSegment> segments;
    // Declared after segments, so it is destroyed first, while the segments it reads are still
    // alive, on return or on a throw from buildSegments or the solver.
    ChordsBack const chordsBack(lent, segments);
    buildSegments(slots, anchors, memo, allowBassChanges, lent, segments);
    for (AutoVoiceLeadSegment const& segment : segments) {
        if (voicerPortDebugEnabled()) {
            appendVoicerPortDebugLog(detail::autoVoiceLeadSegmentDebugLine(segment, slots[segment.start]));
        }
        // The session and keptLists are shared across all segments of this call.
        auto solved = voiceWithVoicerPort(segment.chords, segment.options, segment.fixedVoicings, session, &keptLists);
        // The min keeps a solver that returns more lists than the segment's slots from writing
        // into the next segment.
        auto const count = std::min<std::size_t>(solved.size(), segment.end - segment.start + 1);
        for (std::size_t k = 0; k < count; ++k) {
            std::size_t const index = segment.start + k;
            // A manual anchor comes back as its list in the solver's frame; it keeps the notes as written.
            if (results[index].fromManualMidi) continue;
            // A generated anchor is overwritten by the solver's list. A slot that ends one segment
            // and starts the next takes the later segment's list.
            results[index].midi = detail::saturatedAscending(std::move(solved[k]));
        }
    }
    return results;
}

}  // namespace

std::vector<detail::VoiceLeadMidi> detail::optimizeVoiceLeadingMidi(std::vector<VoiceLeadSlot> const& slots,
                                                                    bool allowBassChanges,
                                                                    VoicerPortSessionState* session) {
    return solveSlots(slots, allowBassChanges, session, nullptr);
}

std::vector<detail::VoiceLeadMidi> detail::optimizeVoiceLeadingMidiLendingChords(std::vector<VoiceLeadSlot>& slots,
                                                                                 bool allowBassChanges,
                                                                                 VoicerPortSessionState* session) {
    // The same vector is passed as both the const view and the lending target; free chords move
    // out of it during the solve.
    return solveSlots(slots, allowBassChanges, session, &slots);
}

std::vector<AutoVoiceLeadSegment> debugAutoVoiceLeadingSegments(std::vector<VoiceLeadSlot> const& slots,
                                                               bool allowBassChanges) {
    if (slots.empty()) return {};
    AnchorMidiMemo memo(slots);
    std::vector<AutoVoiceLeadSegment> segments;
    // Built without lending and never sent to the solver or the debug log.
    buildSegments(slots, anchorIndexes(slots), memo, allowBassChanges, nullptr, segments);
    return segments;
}

}  // namespace tonquill
