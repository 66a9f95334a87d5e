// The alignment's kernels: a cost matrix filled a row at a time in 16-bit lanes, and the alignment
// floor's nearest-note sums, each in the form given (kernel_form.hpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "tonquill/voicing/solver/vector/kernel_form.hpp"

namespace tonquill::detail::inline TONQUILL_KERNEL_BODIES {

// Rows 0 .. longer.size() of the cyclic cost matrix of `longer` (its first note again after its
// last) against `cycle`, the shorter voicing's cycle in `columns` (1-16) lanes, into `cost`, rows
// `stride` entries apart. Every note within 0-127, `longer` at most 13 notes, `cycle` 16-byte
// aligned with zeros past its columns. Only the first `columns` entries of a row are defined.
void fillPackedRows(KernelForm form, std::span<int const> longer, std::int16_t const* cycle, std::size_t columns,
                    std::int16_t* cost, std::size_t stride);

// For each note after the first of `a`, the distance to the nearest note of `b`, summed into `aToB`,
// and the same the other way into `bToA`. False (nothing written) when a side is empty, holds more
// than eight notes or a note outside 0-127.
bool packedNearestSums(KernelForm form, std::span<int const> a, std::span<int const> b, std::int64_t& aToB,
                       std::int64_t& bToA);

}  // namespace tonquill::detail::inline TONQUILL_KERNEL_BODIES
