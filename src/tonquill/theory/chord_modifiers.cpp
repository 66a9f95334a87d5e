/*
 * Turns modifier-button clicks into selections of modifier ids, and works out which buttons a
 * chord shows as active and which clicks to refuse. An id's group is the prefix it starts with,
 * and resolveModifierClick replaces the clicked group within a selection. getAvailableModifiers
 * parses the chord into an editable state and takes the selection as the base, or the chord's own
 * active ids when nothing is selected. It then tries every catalogue button against that base
 * through applyModifierSelection and serialization, refusing those that yield no resolvable
 * quality. applyModifiers runs the same apply-and-serialize path for a final selection and returns
 * a symbol.
 */
#include "tonquill/theory/chord_modifiers.hpp"

#include <algorithm>
#include <string_view>
#include <utility>

#include "tonquill/theory/chord_quality.hpp"

namespace tonquill {
namespace {

// Matching is on the whole prefix including its hyphen, and the group name is that prefix minus
// the hyphen; "slash" matches none of them.
constexpr std::array<std::string_view, 7> kGroupPrefixes{
    "third-", "fifth-", "sixth-", "seventh-", "ninth-", "eleventh-", "thirteenth-"};

// Returns a view into one of the constant prefixes, so it stays valid after id is gone;
// "ninth-flat9" gives "ninth", and "slash" or an unknown id gives an empty view.
std::string_view groupOf(std::string_view id) {
    for (std::string_view prefix : kGroupPrefixes) {
        if (id.starts_with(prefix)) return prefix.substr(0, prefix.size() - 1);
    }
    return {};
}

// Groups whose active button a second click switches off; the third and fifth always hold one.
bool isToggleGroup(std::string_view group) {
    return group == "sixth" || group == "seventh" || group == "ninth" || group == "eleventh" ||
           group == "thirteenth";
}

bool containsId(std::vector<std::string> const& ids, std::string_view id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// Pairs each id with its catalogue position and sorts by that position, so {"ninth-9",
// "third-minor"} becomes {"third-minor", "ninth-9"} (positions 14 and 1). The strings are moved
// out and back, so ids holds the sorted list on return.
void sortIntoCatalogOrder(std::vector<std::string>& ids) {
    std::vector<std::pair<std::int32_t, std::string>> keyed;
    keyed.reserve(ids.size());
    for (auto& id : ids) {
        std::int32_t const index = modifierCatalogIndex(id);
        keyed.emplace_back(index, std::move(id));
    }
    // Unknown ids share the largest key, so they end up last.
    std::sort(keyed.begin(), keyed.end(),
              [](auto const& a, auto const& b) { return a.first < b.first; });
    for (std::size_t i = 0; i < ids.size(); ++i) ids[i] = std::move(keyed[i].second);
}

// Whether clicking x is refused for a chord in state, with the current selection base.
bool isClickRefused(EditableChordState const& state, std::vector<std::string> const& base,
                    std::string const& x) {
    std::string_view const id = x;
    // Slash is never refused and skips the trial below.
    if (id == "slash") return false;
    // A sixth and a seventh exclude each other.
    if (id == "sixth-6" && std::any_of(base.begin(), base.end(), [](std::string const& b) {
            return std::string_view(b).starts_with("seventh-");
        })) {
        return true;
    }
    if (id.starts_with("seventh-") && containsId(base, "sixth-6")) return true;

    // A click that leaves the selection unchanged, such as clicking the selected third again, is
    // allowed without a trial.
    std::vector<std::string> const next = resolveModifierClick(base, x);
    if (next == base) return false;
    // The trial has keepSymbol false, so serialization goes through the decomposition map; no
    // entry for its key, or a symbol ChordQuality cannot resolve, refuses the click.
    EditableChordState const trial = applyModifierSelection(state, next);
    std::optional<std::string> const symbol = serializeEditableChordState(trial);
    if (!symbol || !ChordQuality::fromSymbol(*symbol)) return true;
    // Refuse a click whose result would not show the clicked button as active.
    if (containsId(base, id)) return false;
    // A toggle-off click (id already in base) is allowed. Otherwise normalisation can turn the
    // clicked tone into another: with base third-major, fifth-perfect, seventh-flat7, clicking
    // ninth-add9 writes ninth code 1, the seventh raises it to 4, the projection shows ninth-9,
    // and add9 is refused.
    return !containsId(projectedActiveModifierIds(trial), id);
}

}  // namespace

// Copies the view, so the result owns its text.
std::string modifierGroupKey(std::string const& id) { return std::string(groupOf(id)); }

// Linear search over the catalogue rows; an unknown id gets the largest int32 value, so it sorts
// after every known one.
std::int32_t modifierCatalogIndex(std::string const& id) {
    for (std::size_t i = 0; i < kModifierCatalog.size(); ++i) {
        if (kModifierCatalog[i].id == id) return static_cast<std::int32_t>(i);
    }
    return kUnknownModifierIndex;
}

// A click on an id with no group, "slash" included, replaces the whole selection with that id
// alone. Otherwise every id of the clicked group is dropped and the clicked id added back, unless
// it was already selected in a toggle group: {"third-minor", "ninth-9"} plus "ninth-9" gives
// {"third-minor"}, while plus "third-minor" leaves it as it was.
std::vector<std::string> resolveModifierClick(std::vector<std::string> const& selection,
                                              std::string const& clickedId) {
    std::string_view const group = groupOf(clickedId);
    if (group.empty()) return {clickedId};
    std::vector<std::string> result;
    result.reserve(selection.size() + 1);
    for (auto const& id : selection) {
        if (groupOf(id) != group) result.push_back(id);
    }
    if (!(isToggleGroup(group) && containsId(selection, clickedId))) result.push_back(clickedId);
    // Sorted, so the same ids clicked in a different order give an equal vector.
    sortIntoCatalogOrder(result);
    return result;
}

std::vector<std::string> effectiveModifierSelection(EditableChordState const& state,
                                                    std::vector<std::string> const& selectedIds) {
    // With nothing selected, the ids the chord's state shows become the base that clicks act on.
    if (!selectedIds.empty()) return selectedIds;
    return projectedActiveModifierIds(state);
}

// activeIds come from the chord alone and are not affected by selectedIds. Every catalogue row is
// tested as a click against the base, so disabledIds follows catalogue order, and each test runs a
// full apply and serialization.
AvailableModifiers getAvailableModifiers(Chord const& chord,
                                         std::vector<std::string> const& selectedIds) {
    AvailableModifiers result;
    result.modifiers.reserve(kModifierCatalog.size());
    for (auto const& row : kModifierCatalog) {
        result.modifiers.push_back(ModifierDefinition{std::string(row.id), std::string(row.label),
                                                      std::string(row.category)});
    }
    EditableChordState const state = parseEditableChordState(chord);
    result.activeIds = projectedActiveModifierIds(state);
    std::vector<std::string> const base = effectiveModifierSelection(state, selectedIds);
    for (auto const& row : result.modifiers) {
        if (isClickRefused(state, base, row.id)) result.disabledIds.push_back(row.id);
    }
    return result;
}

// An empty selection returns the chord's symbol untouched. Otherwise a state with no
// decomposition-map entry gives an empty string, a symbol ChordQuality resolves gives its
// canonical spelling, and any other serialized symbol is returned as is.
std::string applyModifiers(Chord const& chord, std::vector<std::string> const& selectedIds) {
    if (selectedIds.empty()) return chord.quality.symbol;
    EditableChordState const edited =
        applyModifierSelection(parseEditableChordState(chord), selectedIds);
    std::optional<std::string> symbol = serializeEditableChordState(edited);
    if (!symbol) return {};
    if (auto const quality = ChordQuality::fromSymbol(*symbol)) return quality->symbol;
    return std::move(*symbol);
}

}  // namespace tonquill
