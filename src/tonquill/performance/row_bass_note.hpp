// The bass note of a plan row: the lowest pitch of its first gesture page.
// Shared by the phrase renderer's bass split and the bass clip label.
#pragma once

#include <algorithm>
#include <cstdint>

#include "tonquill/performance/trigger_row.hpp"

namespace tonquill {

// The first page-0 pitch when the page holds one note or none.
inline std::uint8_t rowBassPitch(TriggerRow const& row) noexcept {
    auto const& page = row.pages[0];
    std::size_t const count = std::min<std::size_t>(page.noteCount, page.pitch.size());
    if (count <= 1) return page.pitch[0];
    return *std::min_element(page.pitch.begin(), page.pitch.begin() + static_cast<std::ptrdiff_t>(count));
}

}  // namespace tonquill
