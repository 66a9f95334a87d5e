/*
 * Builds one row per voicing of a candidate list, each row giving the distance from every note in
 * the list's span to that voicing's nearest note, with all rows held in one flat vector `m_width`
 * long apiece.
 */
#include "tonquill/voicing/solver/search/nearest_note_table.hpp"

#include <algorithm>
#include <limits>

namespace tonquill::detail {

NearestNoteTable::NearestNoteTable(std::vector<std::vector<int>> const& list) {
    if (list.empty()) return;
    int lowest = std::numeric_limits<int>::max();
    int highest = std::numeric_limits<int>::min();
    for (auto const& voicing : list) {
        if (voicing.empty()) return;
        for (int note : voicing) {
            // Any empty list or voicing, or any note outside -1000..1000, returns early and leaves
            // the table unusable. Within the bound the width is at most 2001, so every distance
            // fits an int32.
            if (note < -1000 || note > 1000) return;
            lowest = std::min(lowest, note);
            highest = std::max(highest, note);
        }
    }
    m_low = lowest;
    // Notes spanning 40..72, for example, give `m_low` 40 and a width of 33.
    m_width = static_cast<std::size_t>(highest - lowest + 1);
    m_rows.assign(list.size() * m_width, 0);
    for (std::size_t v = 0; v < list.size(); ++v) {
        auto const& voicing = list[v];
        std::int32_t* row = m_rows.data() + v * m_width;
        // A sorted voicing is swept with a cursor that only moves forward. The nearest note is
        // either `voicing[k]` (the last note at or below, or the first note when none is) or
        // `voicing[k + 1]`.
        if (std::is_sorted(voicing.begin(), voicing.end())) {
            std::size_t k = 0;
            for (std::size_t x = 0; x < m_width; ++x) {
                int const note = m_low + static_cast<int>(x);
                while (k + 1 < voicing.size() && voicing[k + 1] <= note) ++k;
                // For voicing {48, 55, 60} and note 57, k stops at 55 (2 away) and 60 is 3 away,
                // so the row holds 2.
                int nearest = note > voicing[k] ? note - voicing[k] : voicing[k] - note;
                if (k + 1 < voicing.size()) nearest = std::min(nearest, voicing[k + 1] - note);
                row[x] = nearest;
            }
        } else {
            // An unsorted voicing is checked against every note, which costs width times size.
            for (std::size_t x = 0; x < m_width; ++x) {
                int const note = m_low + static_cast<int>(x);
                int nearest = std::numeric_limits<int>::max();
                for (int other : voicing) nearest = std::min(nearest, note > other ? note - other : other - note);
                row[x] = nearest;
            }
        }
    }
    m_usable = true;
}

}  // namespace tonquill::detail
