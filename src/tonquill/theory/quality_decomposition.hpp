// Fixed maps between canonical quality symbols and the six component codes of an editable chord.
// Read by the editable chord state (taking a quality apart and putting it back together).
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include "tonquill/theory/quality_tables.hpp"

namespace tonquill {

struct EditableChordState;

// editable is 1 when the six codes describe the quality; with 0 every code is 0 too.
// The codes mean what the same-named fields of EditableChordState mean.
struct QualityDecomposition {
    std::uint8_t editable = 0;
    std::uint8_t third = 0;
    std::uint8_t fifth = 0;
    std::uint8_t seventh = 0;
    std::uint8_t ninth = 0;
    std::uint8_t eleventh = 0;
    std::uint8_t thirteenth = 0;
    friend bool operator==(QualityDecomposition const&, QualityDecomposition const&) = default;
};

// Copies the six component codes into a state; its other fields stay as they are.
void assignComponentCodes(EditableChordState& state, QualityDecomposition const& codes);

using QualityDecompositionTable =
    std::unordered_map<std::string, QualityDecomposition, QualityTextHash, std::equal_to<>>;
using DecompositionKeyMap =
    std::unordered_map<std::string, std::string, QualityTextHash, std::equal_to<>>;

// One row per canonical symbol (382: 364 editable, 18 not). Built on first use, then read-only.
QualityDecompositionTable const& qualityDecompositionTable();

// Six-digit code key (see editableChordStateKey) -> preferred canonical symbol, 363 entries.
// Builds a fresh map on every call; callers keep it in a static of their own.
DecompositionKeyMap qualityByDecompositionKey();

// Internal: reached by Tonquill's own code and tests only; not part of the public interface (docs/cpp.md).
namespace detail {

struct QualityDecompositionRow {
    std::string_view symbol;
    QualityDecomposition codes;
};

// The literal rows behind qualityDecompositionTable.
std::span<QualityDecompositionRow const> qualityDecompositionRows();

}  // namespace detail

}  // namespace tonquill
