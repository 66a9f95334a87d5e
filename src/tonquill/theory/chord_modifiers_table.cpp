// The modifier buttons in display order. Labels use the music signs U+266D and U+266F.
#include "tonquill/theory/chord_modifiers.hpp"

namespace tonquill {

// Positions here are what modifierCatalogIndex returns and the order that sortIntoCatalogOrder and
// getAvailableModifiers follow. Each id except "slash" must begin with its category and a hyphen
// for groupOf to group it. constinit makes any non-constant initialisation a compile error.
constinit std::array<ModifierCatalogEntry, kModifierCount> const kModifierCatalog{{
    {"third-major", "3", "third"},
    {"third-minor", "\u266D3", "third"},
    {"third-sus2", "sus2", "third"},
    {"third-sus4", "sus4", "third"},
    {"fifth-perfect", "5", "fifth"},
    {"fifth-flat5", "\u266D5", "fifth"},
    {"fifth-sharp5", "\u266F5", "fifth"},
    {"sixth-6", "6", "sixth"},
    {"seventh-flat7", "7", "seventh"},
    {"seventh-major7", "M7", "seventh"},
    {"seventh-dim7", "dim7", "seventh"},
    {"ninth-add9", "add9", "ninth"},
    {"ninth-flat9", "\u266D9", "ninth"},
    {"ninth-flat9sharp9", "\u266D9\u266F9", "ninth"},
    {"ninth-9", "9", "ninth"},
    {"ninth-sharp9", "\u266F9", "ninth"},
    {"eleventh-add11", "add11", "eleventh"},
    {"eleventh-flat11", "\u266D11", "eleventh"},
    {"eleventh-11", "11", "eleventh"},
    {"eleventh-sharp11", "\u266F11", "eleventh"},
    {"thirteenth-add13", "add13", "thirteenth"},
    {"thirteenth-flat13", "\u266D13", "thirteenth"},
    {"thirteenth-13", "13", "thirteenth"},
    {"slash", "/", "slash"},
}};

}  // namespace tonquill
