// The nearest-note table of a candidate list, which the nearest-note floor of a step's pairs reads.
// Used by the step scan and the searches that build its input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tonquill::detail {

// For every voicing of a list, the distance from each note the list spans to the voicing's nearest
// note, so the nearest-note floor of a pair costs one read per note; notes beyond the span add
// their distance to its edge. Unusable when some note lies far outside the grid (only hand-fixed
// voicings can).
class NearestNoteTable {
public:
    NearestNoteTable() = default;
    explicit NearestNoteTable(std::vector<std::vector<int>> const& list);

    bool usable() const { return m_usable; }

    // For each note of `notes` after the first, the distance to the nearest note of voicing v, summed.
    std::int64_t nearestSum(std::vector<int> const& notes, std::size_t v) const;

private:
    std::vector<std::int32_t> m_rows;
    int m_low = 0;
    std::size_t m_width = 0;
    bool m_usable = false;
};

// Inline: the floor reads it for every pair of long lists.
inline std::int64_t NearestNoteTable::nearestSum(std::vector<int> const& notes, std::size_t v) const {
    std::int32_t const* row = m_rows.data() + v * m_width;
    auto const last = static_cast<std::int64_t>(m_width) - 1;
    std::int64_t sum = 0;
    for (std::size_t i = 1; i < notes.size(); ++i) {
        std::int64_t const x = std::int64_t{notes[i]} - m_low;
        if (x < 0) {
            sum += row[0] - x;
        } else if (x > last) {
            sum += row[last] + (x - last);
        } else {
            sum += row[x];
        }
    }
    return sum;
}

}  // namespace tonquill::detail
