// The sweep behind DistanceBlock::distancesTo(): the cost matrices of up to sixteen voicings (one
// 16-bit lane each) against one voicing, in the form given (kernel_form.hpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "tonquill/voicing/solver/vector/kernel_form.hpp"

namespace tonquill::detail {

// The block's layout, as DistanceBlock keeps it.
struct DistanceSweepInput {
    std::int16_t const* rows;    // row r: every lane's note r (its first note again at its length, 0 past it)
    std::int16_t const* counts;  // each lane's note count, -1 for an unused lane
    std::size_t fewestNotes;     // no lane ends before this row
    std::size_t mostNotes;       // no lane runs past this row
};

inline namespace TONQUILL_KERNEL_BODIES {
// Each lane's distance to `to` (1-13 notes within 0-127) into `out`, 0x7fff for unused lanes; with
// `cells`, every lane's matrix there, cell (row, column) of lane k at (row * 14 + column) * 16 + k.
void sweepDistances(KernelForm form, DistanceSweepInput const& block, std::span<int const> to, std::int16_t* out,
                    std::int16_t* cells);
}  // namespace TONQUILL_KERNEL_BODIES

}  // namespace tonquill::detail
