// Depth-first placement of a pitch-class list on the voicer port's octave grid, with a step budget.
// Internal to candidate enumeration; the tests compare it against a literal search.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace tonquill::detail {

// Shared by every placement of one enumeration; once exhausted, every placement stops at once.
struct PlacementBudget {
    std::uint64_t stepsLeft = 0;
    bool exhausted = false;
};

// A live upper bound of the score a placement can still reach, from its register alone: the caller
// keeps `threshold` at the score a placement must beat (-infinity while anything goes). A branch
// whose best possible score, count term plus the least above-top, below-bottom and centre
// penalties its notes so far force, lies below the threshold is cut off. Every coefficient is a
// penalty (not positive); `margin` covers rounding.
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

using PlacementSink = std::function<bool(std::vector<int> const&)>;

// Tries, for each entry of the pitch-class list in turn, every base (ascending); a note is taken when
// it lies in the window, is not used yet and keeps the span so far within maxSpan. Complete
// placements are sorted and passed to the sink in the order found, each note set once; the sink
// returns false to stop. Equal pitch classes take strictly rising notes in list order, which skips
// only re-orderings of voicings already found, so the order of first discovery is unchanged. Every
// cut-off is one the end checks would make anyway. Setting up costs the budget one step per
// candidate note, every note tried one more. Keeps its work buffers between calls.
class PitchClassPlacer {
public:
    void place(std::vector<int> const& pitchClasses, std::vector<std::int64_t> const& bases,
               PlacementWindow const& window, PlacementBudget& budget, PlacementSink const& emit);
    // Whether the bound cut off any branch since the placer was made.
    bool pruned() const { return m_pruned; }

private:
    struct Option {
        std::size_t used;  // index into the used flags
        std::int64_t note;
    };

    bool prepare(std::vector<int> const& pitchClasses, std::vector<std::int64_t> const& bases);
    void descend(std::size_t position, std::int64_t low, std::int64_t high);
    bool lowestAllowed(std::int64_t note) const;
    bool hopeless(std::size_t position, std::int64_t low, std::int64_t high, std::int64_t sum) const;
    void finish();

    PlacementWindow m_window;
    PlacementBudget* m_budget = nullptr;
    PlacementSink const* m_emit = nullptr;
    std::size_t m_count = 0;
    std::vector<Option> m_options;           // m_count rows of m_stride entries
    std::vector<std::size_t> m_optionCount;  // per position
    std::size_t m_stride = 0;
    std::vector<int> m_previousSame;
    std::vector<char> m_used;
    std::vector<std::int64_t> m_notes;  // distinct candidate notes when they do not fit the direct table
    std::vector<std::int64_t> m_suffixLow;
    std::vector<std::int64_t> m_suffixHigh;
    std::vector<std::int64_t> m_restLowestSum;   // per position: sum of the lowest options from it on
    std::vector<std::int64_t> m_restHighestSum;  // the same with the highest options
    std::int64_t m_sum = 0;                      // notes placed so far, the note below included
    bool m_pruned = false;
    std::vector<std::int64_t> m_chosen;
    std::vector<std::int64_t> m_sorted;
    std::vector<int> m_voicing;
    bool m_stopped = false;
};

// One placement with fresh buffers.
void placePitchClasses(std::vector<int> const& pitchClasses, std::vector<std::int64_t> const& bases,
                       PlacementWindow const& window, PlacementBudget& budget, PlacementSink const& emit);

}  // namespace tonquill::detail
