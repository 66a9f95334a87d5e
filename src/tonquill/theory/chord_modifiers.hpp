// The 24 modifier buttons of the chord editor and what clicking and applying them does.
// Called by the get_available_modifiers and apply_modifiers request handlers.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tonquill/theory/chord.hpp"
#include "tonquill/theory/editable_chord_state.hpp"

namespace tonquill {

struct ModifierDefinition {
    std::string id;        // group, hyphen, variant ("ninth-flat9"); "slash" has no group
    std::string label;     // button text, UTF-8 ("♭9")
    std::string category;  // "third", "fifth", "sixth", ..., "thirteenth" or "slash"
    friend bool operator==(ModifierDefinition const&, ModifierDefinition const&) = default;
};

// A catalogue row as constant data, so the catalogue exists before any code runs.
struct ModifierCatalogEntry {
    std::string_view id;
    std::string_view label;
    std::string_view category;
};

inline constexpr std::size_t kModifierCount = 24;
inline constexpr std::int32_t kUnknownModifierIndex = 2147483647;

// The buttons in display order; the index is the catalogue position.
extern std::array<ModifierCatalogEntry, kModifierCount> const kModifierCatalog;

struct AvailableModifiers {
    std::vector<ModifierDefinition> modifiers;  // all 24 rows, catalogue order
    std::vector<std::string> activeIds;         // what the chord itself shows
    std::vector<std::string> disabledIds;       // clicks refused, catalogue order
};

// "third" ... "thirteenth" from the id's prefix; empty for "slash" and unknown ids.
std::string modifierGroupKey(std::string const& id);
// Catalogue position 0-23, or kUnknownModifierIndex.
std::int32_t modifierCatalogIndex(std::string const& id);
// The selection after a click: replaces the clicked group, toggles upper groups off, sorted.
std::vector<std::string> resolveModifierClick(std::vector<std::string> const& selection,
                                              std::string const& clickedId);
AvailableModifiers getAvailableModifiers(Chord const& chord,
                                         std::vector<std::string> const& selectedIds);
// The chord's new canonical quality symbol, or empty when the selection names no quality.
// An empty selection gives the chord's own quality symbol.
std::string applyModifiers(Chord const& chord, std::vector<std::string> const& selectedIds);
// selectedIds when not empty, else the ids the state shows as active.
std::vector<std::string> effectiveModifierSelection(EditableChordState const& state,
                                                    std::vector<std::string> const& selectedIds);

}  // namespace tonquill
