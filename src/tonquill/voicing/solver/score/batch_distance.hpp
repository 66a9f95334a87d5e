// Voice-leading distances of up to sixteen voicings to one voicing at once, one 16-bit lane each.
// The solver prices a candidate's predecessors in blocks with it before it scores any pair fully.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "tonquill/voicing/solver/vector/kernel_form.hpp"

namespace tonquill {

// The notes of up to sixteen voicings laid out lane by lane: row r holds every voicing's note r, its
// first note again at r == its length (the cycle the alignment closes), 0 past that.
class DistanceBlock {
public:
    static constexpr std::size_t kLanes = 16;
    static constexpr std::size_t kMostNotes = 13;

    // Voicings the block form can take: 1-13 notes, each within 0-127 (distances then stay far
    // inside 16 bits).
    static bool fits(std::span<int const> voicing);

    // Lane k takes voicings[k] (every one must fit); unused lanes stay empty. The block's sweeps run
    // in the form read here (kernel_form.hpp): a block is swept far more often than filled.
    void assign(std::span<std::vector<int> const* const> voicings);

    // Cost matrices kept by distancesTo(): cell (row, column) of lane k at
    // ((row * kCellColumns) + column) * kLanes + k.
    static constexpr std::size_t kCellColumns = kMostNotes + 1;
    static constexpr std::size_t kCells = kCellColumns * kCellColumns * kLanes;

    // The alignment distance of each lane's voicing (as the previous one) to `to`, which must fit;
    // unused lanes give 0x7fff. Equal to VoiceAlignment::measure()'s distance. With `cells`
    // (kCells entries) every lane's cost matrix is kept there, rows its voicing's notes and columns
    // those of `to`, for VoiceAlignment::adopt().
    void distancesTo(std::span<int const> to, std::int16_t* out, std::int16_t* cells = nullptr) const;

private:
    alignas(32) std::array<std::array<std::int16_t, kLanes>, kMostNotes + 1> m_rows{};
    alignas(32) std::array<std::int16_t, kLanes> m_counts{};
    std::size_t m_mostNotes = 0;
    // No lane ends before this row, so the rows above it hold no lane's distance.
    std::size_t m_fewestNotes = kMostNotes;
    detail::KernelForm m_form = detail::KernelForm::Scalar;
};

}  // namespace tonquill
