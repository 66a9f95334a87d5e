/*
 * Lays up to sixteen voicings into a DistanceBlock, one 16-bit lane each, and passes its rows,
 * counts and note-count bounds to the vector sweep, which prices every lane against one voicing at
 * once. assign() must run before distancesTo(), and each voicing given must pass fits().
 */
#include "tonquill/voicing/solver/score/batch_distance.hpp"

#include <algorithm>

#include "tonquill/voicing/solver/vector/distance_sweep.hpp"

namespace tonquill {

// The sweep in the vector room takes the block in this layout.
static_assert(DistanceBlock::kLanes == 16 && DistanceBlock::kMostNotes == 13);

bool DistanceBlock::fits(std::span<int const> voicing) {
    if (voicing.empty() || voicing.size() > kMostNotes) return false;
    return std::all_of(voicing.begin(), voicing.end(), [](int note) { return note >= 0 && note <= 127; });
}

void DistanceBlock::assign(std::span<std::vector<int> const* const> voicings) {
    for (auto& row : m_rows) row.fill(0);
    m_counts.fill(-1);  // matches no row: an unused lane keeps 0x7fff
    m_mostNotes = 0;
    m_form = detail::kernelForm(SolverKernel::DistanceSweep);
    // Starts at the most so each lane can lower it; with no voicings it stays 13 beside a most of
    // 0.
    m_fewestNotes = kMostNotes;
    // Voicings past the sixteenth are skipped.
    for (std::size_t lane = 0; lane < voicings.size() && lane < kLanes; ++lane) {
        auto const& notes = *voicings[lane];
        for (std::size_t r = 0; r < notes.size(); ++r) m_rows[r][lane] = static_cast<std::int16_t>(notes[r]);
        // Row `length` repeats the first note to close the cycle; a 13-note voicing reaches row
        // 13, the last of the fourteen.
        m_rows[notes.size()][lane] = static_cast<std::int16_t>(notes[0]);
        m_counts[lane] = static_cast<std::int16_t>(notes.size());
        m_mostNotes = std::max(m_mostNotes, notes.size());
        m_fewestNotes = std::min(m_fewestNotes, notes.size());
    }
}

void DistanceBlock::distancesTo(std::span<int const> to, std::int16_t* out, std::int16_t* cells) const {
    detail::sweepDistances(m_form, {m_rows[0].data(), m_counts.data(), m_fewestNotes, m_mostNotes}, to, out, cells);
}

}  // namespace tonquill
