// The walk back over an alignment's 16-bit cost matrix, for the two places it runs: walkBack() and,
// inlined, the scorer's transition of a pair the solver prices exactly (on a distance block's matrix).
#pragma once

#include <cstddef>
#include <cstdint>

#include "tonquill/voicing/solver/score/alignment.hpp"
#include "tonquill/voicing/solver/vector/compiler.hpp"

namespace tonquill {

namespace detail {

// A 16-bit matrix's strides, fixed at compile time or given.
template <std::ptrdiff_t kRow, std::ptrdiff_t kColumn>
struct FixedAlignmentStrides {
    static constexpr std::ptrdiff_t row = kRow;
    static constexpr std::ptrdiff_t column = kColumn;
};

struct GivenAlignmentStrides {
    std::ptrdiff_t row = 0;
    std::ptrdiff_t column = 0;
};

}  // namespace detail

// walkPath() on the 16-bit matrix, reading the notes from the measured voicings themselves: the
// cycles' repeated first notes are only reached in the last row or column, and once the path
// leaves the inner cells it runs straight along row 0 or column 0 to the start.
template <bool kSwapped, typename Strides>
TONQUILL_ALWAYS_INLINE inline void VoiceAlignment::walkPackedWith(std::int16_t const* base, Strides strides) {
    m_pairStart = walkPacked<kSwapped>(base, strides);
    m_pairCount = m_rows + m_columns - m_pairStart;
}

template <bool kSwapped, typename Strides>
TONQUILL_ALWAYS_INLINE inline std::size_t VoiceAlignment::walkPacked(std::int16_t const* base, Strides strides) {
    std::size_t const nl = m_rows;
    std::size_t const ns = m_columns;
    std::ptrdiff_t const rowStride = strides.row;
    std::ptrdiff_t const columnStride = strides.column;
    std::ptrdiff_t const diagonalStride = rowStride + columnStride;
    int const* const longer = m_longer.data();
    int const* const shorter = m_shorter.data();
    AlignedNotePair* const pairs = m_fixedPairs.data();
    AlignedNotePair* out = pairs + nl + ns;
    auto const emit = [&out](int longNote, int shortNote) TONQUILL_LAMBDA_ALWAYS_INLINE {
        --out;
        out->from = kSwapped ? shortNote : longNote;
        out->to = kSwapped ? longNote : shortNote;
    };
    std::size_t i = nl;
    std::size_t j = ns;
    std::int16_t const* cell =
        base + static_cast<std::ptrdiff_t>(nl) * rowStride + static_cast<std::ptrdiff_t>(ns) * columnStride;
    // One move back: diagonal, then up, then left, a later move winning only with a strictly
    // smaller cost. In the last row or column a note may be the cycle's repeated first one.
    while ((i == nl || j == ns) && i > 0 && j > 0) {
        std::int16_t const diagonal = cell[-diagonalStride];
        std::int16_t const up = cell[-rowStride];
        std::int16_t const left = cell[-columnStride];
        if (up < diagonal ? left < up : left < diagonal) {
            --j;
            cell -= columnStride;
        } else if (up < diagonal) {
            --i;
            cell -= rowStride;
        } else {
            --i;
            --j;
            cell -= diagonalStride;
        }
        emit(longer[i == nl ? 0 : i], shorter[j == ns ? 0 : j]);
    }
    // Inside: each move has its own code, which tests only the index it lowers.
    if (i > 0 && j > 0) {
        for (;;) {
            std::int16_t const diagonal = cell[-diagonalStride];
            std::int16_t const up = cell[-rowStride];
            std::int16_t const left = cell[-columnStride];
            if (up < diagonal ? left < up : left < diagonal) {
                --j;
                cell -= columnStride;
                emit(longer[i], shorter[j]);
                if (j == 0) break;
            } else if (up < diagonal) {
                --i;
                cell -= rowStride;
                emit(longer[i], shorter[j]);
                if (i == 0) break;
            } else {
                --i;
                --j;
                cell -= diagonalStride;
                emit(longer[i], shorter[j]);
                if (i == 0 || j == 0) break;
            }
        }
    }
    // Straight along row 0 or column 0 to the start; the indexes read are below nl and ns.
    while (j > 0) emit(longer[0], shorter[--j]);
    while (i > 0) emit(longer[--i], shorter[0]);
    return static_cast<std::size_t>(out - pairs);
}

TONQUILL_ALWAYS_INLINE inline void VoiceAlignment::walkBackInline() {
    constexpr auto kBlockRow = static_cast<std::ptrdiff_t>(kBlockRowStride);
    constexpr auto kBlockColumn = static_cast<std::ptrdiff_t>(kBlockColumnStride);
    if (m_walk == Walk::Block) {
        walkPackedWith<false>(m_adopted, detail::FixedAlignmentStrides<kBlockRow, kBlockColumn>{});
    } else if (m_walk == Walk::BlockSwapped) {
        walkPackedWith<true>(m_adopted, detail::FixedAlignmentStrides<kBlockColumn, kBlockRow>{});
    } else {
        walkBack();
    }
}

}  // namespace tonquill
