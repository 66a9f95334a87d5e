// Voice alignment of two consecutive voicings for the voicer port: a cyclic cost matrix, the
// voice-leading distance and the aligned note pairs. Used by voicer-port transition scoring.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "tonquill/voicing/solver/score/batch_distance.hpp"
#include "tonquill/voicing/solver/vector/kernel_form.hpp"

namespace tonquill {

// One aligned pair: a note of the previous voicing and the note of the following one it moves to.
struct AlignedNotePair {
    int from = 0;
    int to = 0;
    friend bool operator==(AlignedNotePair const&, AlignedNotePair const&) = default;
};

// For each note after the first of `a`, the distance to the nearest note of `b`, summed into
// `aToB`, and the same the other way into `bToA`, in the form the calling thread runs
// (kernel_form.hpp). False (nothing written) when a side is empty, holds more than eight notes or a
// note outside 0-127.
bool voicerPortPackedNearestSums(std::span<int const> a, std::span<int const> b, std::int64_t& aToB,
                                 std::int64_t& bToA);

// Reusable work space for aligning voicings. Voicings of up to 13 notes use fixed arrays; longer
// ones (only hand-fixed voicings get there) use vectors that grow once and are then reused, so
// repeated alignments allocate nothing.
class VoiceAlignment {
public:
    static constexpr std::size_t kFixedNotes = 13;

    // Aligns `from` (the previous voicing) with `to`; both must be non-empty. Distances are
    // summed in 64 bits, so any int notes are safe.
    void align(std::span<int const> from, std::span<int const> to);
    // align() in two halves: the cost matrix and distance first, so a caller can stop on the
    // distance alone; then the pairs, from the matrix the last measure() left. The voicings given
    // to measure() must still be alive at walkBack().
    void measure(std::span<int const> from, std::span<int const> to);
    void walkBack();
    // walkBack(), inlined on a distance block's matrix (alignment_inline.hpp).
    void walkBackInline();
    // In place of measure(): a 16-bit cost matrix of `from` -> `to` worked out elsewhere, `cells`
    // pointing at cell (0, 0) with rows the notes of `from` and columns those of `to` (each closed
    // into its cycle) `rowStride` and `columnStride` entries apart, and its distance. Both voicings
    // must have 1 to 13 notes within 0-127; they and the matrix must still be alive at walkBack().
    // Inline: the solver adopts a matrix for every pair it scores exactly, with the block's strides.
    void adopt(std::span<int const> from, std::span<int const> to, std::int16_t const* cells, std::size_t rowStride,
               std::size_t columnStride, std::int64_t distance) {
        // The longer voicing runs down the rows, as measure() has it: on a longer `to` the
        // adopted matrix is read transposed.
        // The walk takes the swap and a block's strides from m_walk alone.
        bool const swapped = to.size() > from.size();
        m_longer = swapped ? to : from;
        m_shorter = swapped ? from : to;
        m_rows = m_longer.size();
        m_columns = m_shorter.size();
        m_usesDynamic = false;
        if (rowStride == kBlockRowStride && columnStride == kBlockColumnStride) {
            m_walk = swapped ? Walk::BlockSwapped : Walk::Block;
        } else {
            m_walk = swapped ? Walk::StridedSwapped : Walk::Strided;
            m_adoptedRowStride = static_cast<std::ptrdiff_t>(swapped ? columnStride : rowStride);
            m_adoptedColumnStride = static_cast<std::ptrdiff_t>(swapped ? rowStride : columnStride);
        }
        m_adopted = cells;
        m_distance = distance;
        m_pairCount = 0;
        m_pairStart = 0;
    }

    // The voice-leading distance of the last alignment.
    std::int64_t distance() const { return m_distance; }
    // The aligned pairs of the last alignment, lowest-cost path from the first notes on.
    std::span<AlignedNotePair const> pairs() const {
        return {(m_usesDynamic ? m_dynamicPairs.data() : m_fixedPairs.data()) + m_pairStart, m_pairCount};
    }

private:
    static constexpr std::size_t kFixedSide = kFixedNotes + 1;
    // The packed fill: the shorter voicing's cycle in one row of up to sixteen 16-bit lanes.
    static constexpr std::size_t kPackedColumns = 16;
    // The strides of a distance block's matrices.
    static constexpr std::size_t kBlockRowStride = DistanceBlock::kCellColumns * DistanceBlock::kLanes;
    static constexpr std::size_t kBlockColumnStride = DistanceBlock::kLanes;

    bool measurePacked(std::span<int const> longer, std::span<int const> shorter);
    static void copyCycles(std::span<int const> longer, std::span<int const> shorter, std::int64_t* x);
    template <typename CostAt>
    void walkPath(CostAt const& at, std::int64_t const* x, std::int64_t const* y, AlignedNotePair* pairs);
    // The walk over a 16-bit matrix in the longer voicing's rows, cell (0, 0) at `base`, rows and
    // columns the given strides apart; returns the first pair's slot in m_fixedPairs.
    template <bool kSwapped, typename Strides>
    std::size_t walkPacked(std::int16_t const* base, Strides strides);
    template <bool kSwapped, typename Strides>
    void walkPackedWith(std::int16_t const* base, Strides strides);

    std::array<std::int64_t, kFixedSide * kFixedSide> m_fixedCost{};
    alignas(16) std::array<std::int16_t, kFixedSide * kPackedColumns> m_packedCost{};
    std::array<std::int64_t, 2 * kFixedSide> m_fixedNotes{};  // both cycles, back to back
    std::array<AlignedNotePair, 2 * kFixedSide> m_fixedPairs{};
    std::vector<std::int64_t> m_dynamicCost;
    std::vector<std::int64_t> m_dynamicNotes;
    std::vector<AlignedNotePair> m_dynamicPairs;

    // The walk back the last matrix takes: set once by measure() or adopt(), so walkBack() goes
    // straight to it. A 16-bit matrix's walk is built for its strides and which voicing is longer.
    enum class Walk : std::uint8_t {
        None,  // nothing measured
        Wide,  // m_fixedCost or m_dynamicCost
        Packed,
        PackedSwapped,  // m_packedCost, the longer voicing `to`
        Block,
        BlockSwapped,  // a distance block's matrix, read transposed
        Strided,
        StridedSwapped,  // an adopted matrix of other strides
    };
    Walk m_walk = Walk::None;
    // The packed fill's form, read once when the alignment is made (a solver makes one per solve).
    detail::KernelForm m_packedForm = detail::kernelForm(SolverKernel::PackedRows);
    bool m_usesDynamic = false;
    std::int16_t const* m_adopted = nullptr;  // an adopted matrix's cell (0, 0), in the longer one's rows
    std::ptrdiff_t m_adoptedRowStride = 0;
    std::ptrdiff_t m_adoptedColumnStride = 0;
    std::span<int const> m_longer;
    std::span<int const> m_shorter;
    bool m_swapped = false;  // the wide walk's: `to` is the longer voicing
    std::size_t m_rows = 0;
    std::size_t m_columns = 0;
    std::size_t m_pairStart = 0;  // the pairs fill the end of their array
    std::size_t m_pairCount = 0;
    std::int64_t m_distance = 0;
};

}  // namespace tonquill
