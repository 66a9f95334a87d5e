// The placement of one list: its pitch classes put depth-first on the octave grid, with a step budget.
// Internal to candidate enumeration; the tests compare it against a literal search.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

namespace tonquill::detail {

struct NoteRoughnessTables;

// Shared by every placement of one enumeration; once exhausted, every placement stops at once.
struct PlacementBudget {
    std::uint64_t stepsLeft = 0;
    bool exhausted = false;
};

// What the notes placed so far settle about every completion of a placement, for the terms that
// hang on the lowest notes and the span.
struct PlacementShape {
    std::int64_t notes = 0;          // final note count
    bool lowestSettled = false;      // no later note can go below `lowest`
    std::int64_t lowest = 0;
    bool hasSecond = false;          // the final second-lowest note is at most `second`
    bool secondSettled = false;      // ... and is exactly `second`
    std::int64_t second = 0;
    std::int64_t spanFloor = 0;      // the final span is at least this
};

// A placement under way as the unary rule terms read it (unary_rules_inline.hpp): what its notes so
// far settle about every completion.
struct PlacementShapeNotes {
    PlacementShape const& s;

    std::int64_t count() const { return s.notes; }
    bool lowestSettled() const { return s.lowestSettled; }
    std::int64_t lowest() const { return s.lowest; }
    bool hasSecond() const { return s.hasSecond; }      // `second` bounds the second note from above
    bool secondSettled() const { return s.secondSettled; }
    std::int64_t second() const { return s.second; }
    bool settled(std::int64_t i) const { return i == 0 || (i == 1 && s.secondSettled); }
    std::int64_t note(std::int64_t i) const { return i == 0 ? s.lowest : s.second; }
    std::int64_t spanFloor() const { return s.spanFloor; }
    static constexpr bool topPairSettled() { return false; }
};

// A live upper bound of the score a placement can still reach: the caller keeps `threshold` at the
// score a placement must beat (-infinity while anything goes). A branch whose best possible score,
// count term plus the least above-top, below-bottom and centre penalties its notes so far force,
// plus what `shapeCeiling` allows for the rest, lies below the threshold is cut off. Every
// coefficient is a penalty (not positive); a margin covers rounding.
struct PlacementBound {
    double const* threshold = nullptr;
    std::int64_t targetNotes = 0;
    double countCoefficient = 0.0;   // times abs(notes - targetNotes)
    std::int64_t top = 0;
    double topCoefficient = 0.0;     // times semitones above top
    std::int64_t bottom = 0;
    double bottomCoefficient = 0.0;  // times semitones below bottom
    std::int64_t middle = 0;
    double middleCoefficient = 0.0;  // times the mean note's distance from middle
    double roughnessCoefficient = 0.0;  // times a floor of the roughness (0: roughness not bounded)
    // An upper bound (never positive) of the remaining unary terms of any completion with this
    // shape; none when null. It must depend on the shape alone: callers may ask once per shape.
    double (*shapeCeiling)(void const* context, PlacementShape const& shape) = nullptr;
    void const* shapeContext = nullptr;
};

struct PlacementWindow {
    std::int64_t low = 0;  // notes within [low, high]
    std::int64_t high = 0;
    std::int64_t minSpan = 0;  // kept voicings span [minSpan, maxSpan]
    std::int64_t maxSpan = 0;
    // A note below the window already sounding (a fixed bass): spans are measured from it, but it
    // is not part of the emitted placement.
    std::optional<std::int64_t> below;
    // Pitch classes the lowest note may have (bit per class); placements whose lowest note is
    // settled on another class are cut off.
    std::uint16_t lowestMask = 0x0FFF;
    // Cuts off branches that cannot score well enough; none when null.
    PlacementBound const* bound = nullptr;
};

// A borrowed callable taking each placement (no allocation, unlike std::function); it must outlive
// the call it is passed to.
class PlacementSink {
public:
    template <typename F>
        requires(!std::is_same_v<std::remove_cvref_t<F>, PlacementSink>)
    PlacementSink(F&& f)  // NOLINT: converts like std::function
        : m_object(const_cast<void*>(static_cast<void const*>(std::addressof(f)))),
          m_call([](void* object, std::vector<int> const& voicing) {
              return static_cast<bool>((*static_cast<std::remove_reference_t<F>*>(object))(voicing));
          }) {}
    bool operator()(std::vector<int> const& voicing) const { return m_call(m_object, voicing); }

private:
    void* m_object;
    bool (*m_call)(void*, std::vector<int> const&);
};

// Voicings back to back in one buffer, so that keeping one allocates nothing (once the buffer is
// grown). The storage is written through a pointer: only its first `m_size` notes count.
class FlatVoicings {
public:
    // Room for `notes` more notes at the end: write them there, then close() the voicing.
    int* room(std::size_t notes) {
        if (m_storage.size() - m_size < notes) m_storage.resize(std::max(2 * m_storage.size(), m_size + notes));
        return m_storage.data() + m_size;
    }
    void close(std::size_t notes) {
        m_size += notes;
        m_ends.push_back(m_size);
    }
    void append(std::vector<int> const& voicing) {
        std::copy(voicing.begin(), voicing.end(), room(voicing.size()));
        close(voicing.size());
    }
    std::size_t count() const { return m_ends.size(); }
    // Calls `visit` with the note range of each voicing, in the order kept.
    template <typename Visit>
    void forEach(Visit&& visit) const {
        std::size_t begin = 0;
        for (std::size_t end : m_ends) {
            visit(m_storage.data() + begin, m_storage.data() + end);
            begin = end;
        }
    }
    // Empties it, giving back the storage when it grew past `notes` notes or `voicings` voicings.
    void clear(std::size_t notes, std::size_t voicings) {
        m_size = 0;
        m_ends.clear();
        if (m_storage.size() > notes) std::vector<int>().swap(m_storage);
        if (m_ends.capacity() > voicings) std::vector<std::size_t>().swap(m_ends);
    }
    // Room for at least `notes` notes and `voicings` voicings (never less than it has).
    void reserve(std::size_t notes, std::size_t voicings) {
        if (m_storage.size() < notes) m_storage.resize(notes);
        m_ends.reserve(voicings);
    }

private:
    std::vector<int> m_storage;
    std::size_t m_size = 0;
    std::vector<std::size_t> m_ends;  // where each voicing ends
};

// Where complete placements over a note below go straight into a caller's flat buffer (the note
// below, then the placement's notes) while `*kept` is below `limit`, each one counted there; the
// ones past it go to the sink. Saves a call and a copy per placement.
struct PlacementCollector {
    FlatVoicings* voicings = nullptr;
    std::size_t* kept = nullptr;
    std::size_t limit = 0;
};

// Tries, for each entry of the pitch-class list in turn, every base (ascending); a note is taken when
// it lies in the window, is not used yet and keeps the span so far within maxSpan. Complete
// placements are sorted and passed to the sink in the order found, each note set once; the sink
// returns false to stop. Equal pitch classes take strictly rising notes in list order, which skips
// only re-orderings of voicings already found, so the order of first discovery is unchanged. Every
// cut-off is one the end checks would make anyway. Setting up costs the budget one step per
// candidate note, every note tried one more. Keeps its work buffers between calls.
class PitchClassPlacer {
public:
    // With `collect` (only for a window with a note below) placements go there first.
    void place(std::vector<int> const& pitchClasses, std::vector<std::int64_t> const& bases,
               PlacementWindow const& window, PlacementBudget& budget, PlacementSink const& emit,
               PlacementCollector const* collect = nullptr);
    // What place() costs the budget before it looks at the window (false: nothing to walk, or the
    // budget ran out): a caller that knows a placement finds nothing skips it at this cost.
    static bool chargeSetup(std::size_t pitchClasses, std::size_t bases, PlacementBudget& budget) {
        if (pitchClasses == 0 || budget.exhausted) return false;
        std::uint64_t const setup = static_cast<std::uint64_t>(pitchClasses) * (bases + 1);
        if (budget.stepsLeft < setup) {
            budget.stepsLeft = 0;
            budget.exhausted = true;
            return false;
        }
        budget.stepsLeft -= setup;
        return true;
    }
    // Whether the bound cut off any branch since the placer was made or last reset.
    bool pruned() const { return m_pruned; }
    void resetPruned() { m_pruned = false; }
    // Lets walks without a bound skip branches that cannot complete (a pitch class left with too
    // few notes for its later repeats). They spend fewer steps, so the caller allows this only when
    // the budget cannot run out either way; the placements found are then the same.
    void allowCutOffs(bool allow) { m_cutOffs = allow; }

private:
    struct Option {
        std::size_t used;  // index into the used flags
        std::int64_t note;
    };
    // Each pitch class's candidate notes in one window (direct offsets in `used`), filled on first
    // use: the placements of one enumeration repeat a few windows over many pitch-class lists.
    struct WindowRows {
        std::int64_t low = 0;
        std::int64_t high = -1;
        std::uint16_t built = 0;       // bit per pitch class whose row is filled
        std::uint16_t offTable = 0;    // ... whose notes leave the direct table
        std::size_t count[12] = {};
        std::vector<Option> options;   // 12 rows of m_stride entries
    };
    static constexpr std::size_t kWindowRowSets = 4;
    WindowRows& windowRows(std::vector<std::int64_t> const& bases);
    // The notes of `pc` on `bases` within [low, high], ascending, with their direct offsets; clears
    // `direct` when one leaves the direct table.
    static std::size_t fillRow(Option* row, int pc, std::vector<std::int64_t> const& bases, std::int64_t low,
                               std::int64_t high, bool& direct);

    bool prepare(std::vector<int> const& pitchClasses, std::vector<std::int64_t> const& bases);
    void run();
    // `numerator` and `energy` are the roughness sums of the notes so far (when m_roughness).
    void descend(std::size_t position, std::int64_t low, std::int64_t second, std::int64_t high, double numerator,
                 double energy);
    // The same walk for a window without a bound (no roughness, no sums), as a loop: the levels are
    // shallow and narrow, so a call per node would cost more than the node.
    // kMask: the window is narrower than 64 notes, so the notes chosen are kept as bits above its
    // low end, which come out sorted.
    template <bool kCounted, bool kCheckUsed, bool kReach, bool kReachAtEntry, bool kMask>
    void walkPlain(std::int64_t low, std::int64_t high);
    template <bool kCounted, bool kCheckUsed, bool kReach, bool kReachAtEntry>
    void walkPlainMasked(std::int64_t low, std::int64_t high);
    template <bool kCounted>
    void walkPlainFrom(std::int64_t low, std::int64_t high);
    // The uncounted walk over a note below that settles the lowest note, in a window within maxSpan
    // of it and narrower than 64 notes: only the least span can cut a branch.
    void walkAbove();
    struct Level {
        std::size_t k = 0;    // the option tried
        std::size_t end = 0;  // past the last option tried
        std::int64_t low = 0;  // lowest and highest note on entering
        std::int64_t high = 0;
        std::uint64_t mask = 0;  // the notes chosen before this position (kMask)
    };
    std::vector<Level> m_levels;  // per position
    bool lowestAllowed(std::int64_t note) const;
    bool hopeless(std::size_t position, std::int64_t low, std::int64_t second, std::int64_t high, std::int64_t sum,
                  double numerator, double energy) const;
    void prepareRoughness();
    double m_countTerm = 0.0;  // the bound's count term, fixed for one placement
    void finish();
    // A complete placement given as bits above the window's low end; kCheck: the span and
    // lowest-note rules still need checking.
    template <bool kCheck>
    void finishMask(std::uint64_t mask);
    // Passes the sorted m_voicing on, or writes it (after the note below) straight to the collector.
    void deliver();

    PlacementWindow m_window;
    PlacementBudget* m_budget = nullptr;
    PlacementSink const* m_emit = nullptr;
    PlacementCollector const* m_collect = nullptr;
    std::size_t m_count = 0;
    std::vector<Option> m_options;           // rows of positions not served by the window rows
    std::vector<Option const*> m_rows;       // per position: its candidate notes, ascending
    WindowRows m_windowRows[kWindowRowSets];
    std::size_t m_nextWindowRows = 0;        // the set replaced next
    std::vector<std::int64_t> m_rowBases;    // the bases every set of window rows was made for
    bool m_basesOneClass = false;            // every base has one pitch class
    bool m_checkUsed = true;                 // two positions can meet on one note (else only equal classes, which rise)
    std::size_t m_positionCapacity = 0;      // positions the per-position buffers hold
    std::vector<std::size_t> m_optionCount;  // per position
    std::size_t m_stride = 0;
    std::vector<int> m_previousSame;
    std::vector<std::size_t> m_laterSame;  // per position: later positions with the same pitch class
    std::vector<std::size_t> m_freeEnd;    // per position: past the options that leave its repeats room (when the reach matters)
    bool m_cutOffs = false;  // see allowCutOffs
    std::vector<char> m_used;
    bool m_usedDirectClean = false;  // m_used is the direct table with every flag clear
    bool m_anyLowest = true;         // the lowest note may have any pitch class
    std::vector<std::int64_t> m_notes;  // distinct candidate notes when they do not fit the direct table
    bool m_reachMatters = true;  // the suffix reach below is worked out (else never read)
    std::vector<std::int64_t> m_suffixLow;
    std::vector<std::int64_t> m_suffixHigh;
    std::vector<std::int64_t> m_restLowestSum;   // per position: sum of the lowest options from it on
    std::vector<std::int64_t> m_restHighestSum;  // the same with the highest options
    std::int64_t m_sum = 0;                      // notes placed so far, the note below included
    bool m_pruned = false;
    bool m_roughness = false;                // the bound takes a roughness floor in
    NoteRoughnessTables const* m_roughnessTables = nullptr;
    std::vector<double> m_restLeastNumerator;  // per position: least own numerator share of the notes from it on
    std::vector<double> m_restMostEnergy;      // ... and most energy they can add
    std::vector<std::int64_t> m_chosen;
    bool m_direct = false;             // notes index the used flags directly (offset from the table's low end)
    std::vector<std::int64_t> m_sorted;
    std::vector<int> m_voicing;
    bool m_stopped = false;
};

// One placement with fresh buffers.
void placePitchClasses(std::vector<int> const& pitchClasses, std::vector<std::int64_t> const& bases,
                       PlacementWindow const& window, PlacementBudget& budget, PlacementSink const& emit);

}  // namespace tonquill::detail
