// One run over a window (WindowRun) and the checked request it reads (CheckedRequest): the run
// places one list at a time, over a free bass or above one bass note, and keeps what it finds in a
// list, streams it to a sink past the list's limit, or is abandoned there for a hand-over. Its hot
// bodies are in window_run_inline.hpp. Shared by the files of a window's enumeration; not installed.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "tonquill/voicing/solver/base/cache.hpp"
#include "tonquill/voicing/solver/base/options.hpp"
#include "tonquill/voicing/solver/enumerate/candidate_sink.hpp"
#include "tonquill/voicing/solver/enumerate/enumeration_request_detail.hpp"
#include "tonquill/voicing/solver/enumerate/enumeration_scratch_detail.hpp"
#include "tonquill/voicing/solver/enumerate/list_placement.hpp"
#include "tonquill/voicing/solver/vector/compiler.hpp"

namespace tonquill::detail {

// A window's request once checked: the request itself, its pitch-class set sorted without repeats,
// and what the runs over it read besides (set by the entry as it learns them).
struct CheckedRequest {
    EnumerationRequest const& request;
    std::vector<int> const& set;
    std::int64_t setSize = 0;
    std::int64_t smallest = 0;  // the fewest notes a run places, the fixed bass counted
    std::int64_t largest = 0;   // ... and the most
    bool cutOffs = false;       // placements may cut off branches that complete nothing
};

// The window above one fixed bass as bits over its low end, when it is narrower than 64 notes:
// per pitch class 0-11 its notes there, and the notes that reach the least span above the bass.
// Left unset until made (a run keeps one per bass on the stack).
struct BitsAbove {
    bool fits;
    std::int64_t low;
    std::uint64_t reaching;
    std::uint64_t notes[12];
};

// Basses whose windows a run keeps as bits (the clipped grid has 13 octaves).
constexpr std::size_t kBitBasses = 16;

// One run over a window, on the buffers it is given (its placer is the thread's).
class WindowRun {
public:
    // The run reads the request's set, options, floor and ceiling. A probe stops at the first
    // voicing. With a sink every voicing goes to it and the list keeps at most `storeLimit` of them
    // (none once that is passed). With `handOver` a run past the store limit stops instead of
    // streaming, and the caller walks the voicings in register order (abandoned() tells).
    WindowRun(CheckedRequest const& checked, bool probe, CandidateSink* sink, std::size_t storeLimit,
              EnumerationBuffers& buffers, bool handOver = false);

    // Sizes past the number of distinct notes in the window, or past maxSpan + 1 (distinct notes
    // within the span), can never be placed.
    std::int64_t sizeLimit(std::int64_t maximum) const {
        return std::min({maximum, m_availableNotes, std::int64_t{m_options.maxSpan} + 1});
    }

    // One list placed with its own lowest note as the bass (of a class in `requiredBassMask`).
    void placeListOverFreeBass(std::vector<int> const& list, std::uint16_t requiredBassMask);

    // One list placed above `bass`. With `bits` (see allowBitWalk) and no bound the run walks the
    // window's bits itself instead of the placer.
    void placeListAboveBass(std::vector<int> const& list, std::int64_t bass, BitsAbove const* bits = nullptr);

    // Placements over a bass may walk bits instead of the placer when the walk goes uncounted
    // (`cutOffs`), every class of the set lies in 0-11 and the grid bases share one class: then
    // distinct classes never meet on a note, and the bits give the placer's placements in its order.
    void allowBitWalk(bool cutOffs);
    bool bitWalk() const { return m_bitWalk; }
    // Whether voicings are kept whole (else end to end in the flat buffer).
    bool keepsWhole() const { return m_direct; }

    // The window placeListAboveBass uses above `bass`, as bits (`fits` is false when it is too wide);
    // only the classes of the set are filled.
    void bitsAbove(std::int64_t bass, BitsAbove& bits) const;

    // The placer's walk over a note below (positions in list order, each note ascending, equal
    // classes on rising notes, every placement reaching the least span) on bits: a position's
    // options are a mask, so a node costs a few operations. Like the placer it charges only the
    // setup, and it cuts off only branches that complete nothing.
    void walkBits(std::vector<int> const& list, std::int64_t bass, BitsAbove const& bits);

    // Keeps the bass plus `count` notes given as bits over `low`, as placeListAboveBass keeps what the
    // placer finds; false: stop.
    bool putBits(std::int64_t bass, std::uint64_t notes, std::size_t count, std::int64_t low);

    // Past the list's room: the voicing goes through keep() (kept out of the walk's loop).
    TONQUILL_NOINLINE bool passBits(std::int64_t bass, std::uint64_t notes, std::int64_t low);

    // The pitch classes (bit per class 0-11) with a note in the window placeListAboveBass uses.
    std::uint16_t classesAboveBass(std::int64_t bass) const;

    // What the window placeListAboveBass uses holds for the classes of the set; `most` (per index of
    // the set) keeps the most notes any window so far holds of each.
    void roomAbove(std::int64_t bass, RoomAbove& room, std::uint8_t* most) const;

    // Whether a placement of `list` over `bass` surely finds nothing: a class repeated more often
    // than the window has notes of it (repeats take distinct notes), or no note high enough for
    // the least span above the bass. `repeats` counts the list's classes 0-11 (`needed`); with
    // `offClasses` it holds others, which are never ruled out.
    bool holdsNothing(RoomAbove const& room, std::uint16_t needed, std::uint8_t const* repeats, bool offClasses,
                      std::int64_t bass) const;

    // Whether placements are cut off by the sink's bound (which may mark the answer pruned).
    bool bounded() const { return bound() != nullptr; }
    // Whether the run may stream to its sink, and so come under the sink's bound.
    bool mayStream() const { return m_sink != nullptr && !m_handOver; }

    // A placement with a pitch class that has no note in its window finds nothing: it only costs
    // the placer's setup.
    void skipPlacement(std::vector<int> const& list) {
        PitchClassPlacer::chargeSetup(list.size(), m_bases.size(), m_budget);
    }

    void bassNotes(int bassPc, std::vector<std::int64_t>& notes) const;

    std::vector<std::int64_t> const& room() const { return m_room; }
    PlacementBudget& budget() { return m_budget; }
    bool stopped() const { return m_budget.exhausted || m_abandoned || (m_probe && m_count > 0); }
    bool abandoned() const { return m_abandoned; }
    std::vector<std::int64_t> const& bases() const { return m_bases; }
    std::int64_t floor() const { return m_floor; }
    std::int64_t ceiling() const { return m_ceiling; }
    // The kept voicings as a list (empty when not stored); the buffers are left empty.
    SharedCandidateList takeList();
    std::size_t count() const { return m_count; }
    // Complete and short enough to keep.
    bool stored() const { return m_count <= m_storeLimit && !m_placer.pruned(); }
    bool pruned() const { return m_placer.pruned(); }

private:
    // Empties the kept buffers, giving back capacity past what the thread keeps between calls.
    void forgetKept();

    PlacementBound const* bound() const { return m_sink && m_streaming ? m_sink->placementBound() : nullptr; }

    // Voicings are kept in the list until it passes the store limit; from then on they go to the
    // sink, the ones kept so far first, and the list is dropped.
    bool keep(std::vector<int> const& voicing);

    // Positions a bit walk holds (more never fit a window narrower than 64 notes).
    static constexpr std::size_t kBitPositions = 64;

    std::vector<int> const& m_set;
    VoicerPortOptions const& m_options;
    std::int64_t m_floor;
    std::int64_t m_ceiling;
    bool m_probe;
    CandidateSink* m_sink;
    std::size_t m_storeLimit;
    bool m_handOver;
    bool m_abandoned = false;
    std::size_t m_count = 0;
    bool m_streaming = false;
    bool m_bitWalk = false;
    bool m_direct = false;  // voicings are kept in m_voicings, not m_kept
    std::vector<std::int64_t>& m_bases;
    std::vector<std::int64_t>& m_room;
    std::int64_t m_availableNotes = 0;
    PlacementBudget m_budget;
    FlatVoicings& m_kept;
    std::vector<CandidateVoicing>& m_voicings;  // the voicings kept whole (m_direct)
    std::vector<int>& m_scratch;
    PitchClassPlacer& m_placer;
};

}  // namespace tonquill::detail
