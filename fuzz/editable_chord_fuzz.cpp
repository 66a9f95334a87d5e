// Drives chord-symbol text and modifier-id lists through the editable chord state and the
// modifier buttons. Input: the chord symbol, then one modifier id per line.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "tonquill/theory/chord.hpp"
#include "tonquill/theory/chord_modifiers.hpp"
#include "tonquill/theory/chord_quality.hpp"
#include "tonquill/theory/editable_chord_state.hpp"
#include "tonquill/theory/quality_decomposition.hpp"

namespace {

using namespace tonquill;

// Aborts with no message when a property fails, so libFuzzer keeps the input.
void check(bool condition) {
    if (!condition) std::abort();
}

// Checks each code field against its upper limit only, for example the fifth at most 2 and the
// ninth at most 5. No lower limit is checked.
bool codesInRange(EditableChordState const& s) {
    return s.third <= 3 && s.fifth <= 2 && s.seventh <= 3 && s.ninth <= 5 && s.eleventh <= 4 &&
           s.thirteenth <= 3;
}

// A table row matches only when it is marked editable (editable == 1) and all six of its codes
// equal the state's codes.
bool sameCodes(EditableChordState const& s, QualityDecomposition const& d) {
    return d.editable == 1 && s.third == d.third && s.fifth == d.fifth && s.seventh == d.seventh &&
           s.ninth == d.ninth && s.eleventh == d.eleventh && s.thirteenth == d.thirteenth;
}

// True when no id comes after one with a higher catalog index. Unknown ids sort by
// kUnknownModifierIndex, and equal indexes, such as a repeated id, still count as sorted.
bool inCatalogOrder(std::vector<std::string> const& ids) {
    return std::is_sorted(ids.begin(), ids.end(), [](std::string const& a, std::string const& b) {
        return modifierCatalogIndex(a) < modifierCatalogIndex(b);
    });
}

bool containsId(std::vector<std::string> const& ids, std::string const& id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// A non-empty symbol from the code maps is always a canonical quality whose codes are the key.
void checkRebuiltSymbol(std::optional<std::string> const& symbol, EditableChordState const& state) {
    // No symbol means the codes name no quality, which is allowed and checked no further.
    if (!symbol) return;
    auto const& table = qualityDecompositionTable();
    auto const row = table.find(*symbol);
    // The symbol must be a key of the decomposition table, and the normalized state must carry
    // that row's codes.
    check(row != table.end());
    check(sameCodes(normalizeEditableChordState(state), row->second));
}

void checkIds(std::vector<std::string> const& ids) {
    for (auto const& id : ids) {
        // An id is either unknown or indexes one of the 24 catalog rows, and that row's id must be
        // the id itself, so the lookup round-trips.
        std::int32_t const index = modifierCatalogIndex(id);
        check(index == kUnknownModifierIndex || (index >= 0 && index < 24));
        if (index != kUnknownModifierIndex) {
            check(kModifierCatalog[static_cast<std::size_t>(index)].id == id);
        }
        // A non-empty group key must be the start of the id, followed by a dash.
        std::string const group = modifierGroupKey(id);
        check(group.empty() || id.starts_with(group + "-"));
    }
}

// After one click the selection is in catalog order and has grown by at most one id, whether or
// not the clicked id was selected before.
void checkClick(std::vector<std::string> const& selection, std::string const& clicked) {
    std::vector<std::string> const next = resolveModifierClick(selection, clicked);
    check(inCatalogOrder(next));
    // An id with no group, including an unknown one, leaves only itself selected.
    if (modifierGroupKey(clicked).empty()) check(next == std::vector<std::string>{clicked});
    check(next.size() <= selection.size() + 1);
}

// canonical is true for a chord from Chord::parse and false for raw text taken as the quality
// symbol; ids is the selection applied to it.
void checkChord(Chord const& chord, bool canonical, std::vector<std::string> const& ids) {
    EditableChordState const state = parseEditableChordState(chord);
    check(codesInRange(state));
    // Parsing keeps the original symbol and slash bass, with keepSymbol set.
    check(state.keepSymbol && state.symbol == chord.quality.symbol && state.slashBass == chord.bass);

    std::optional<std::string> const kept = serializeEditableChordState(state);
    bool const named =
        !chord.quality.symbol.empty() && ChordQuality::fromSymbol(chord.quality.symbol).has_value();
    // A canonical or known symbol must serialize back unchanged. Other raw text may be rebuilt
    // from its codes or dropped, so only a rebuilt symbol is checked.
    if (canonical || named) {
        check(kept == chord.quality.symbol);
    } else {
        checkRebuiltSymbol(kept, state);
    }

    // Applying a selection always drops the kept symbol and the altered flag but keeps the slash
    // bass.
    EditableChordState const applied = applyModifierSelection(state, ids);
    check(codesInRange(applied));
    check(!applied.keepSymbol && applied.symbol.empty() && !applied.altered);
    check(applied.slashBass == chord.bass);
    // With no ids, the applied state must equal the normalized parse, compared through their keys.
    if (ids.empty()) {
        EditableChordState const normalized = normalizeEditableChordState(state);
        check(editableChordStateKey(applied) == editableChordStateKey(normalized));
    }
    std::optional<std::string> const rebuilt = serializeEditableChordState(applied);
    checkRebuiltSymbol(rebuilt, applied);

    std::string const result = applyModifiers(chord, ids);
    // With no ids, the chord keeps its own symbol. Otherwise the result is what the applied state
    // serializes to, or an empty string when nothing serializes.
    if (ids.empty()) {
        check(result == chord.quality.symbol);
    } else {
        check(result == rebuilt.value_or(std::string()));
    }
    // A canonical chord's result must read back through fromSymbol to the same text.
    if (canonical && !result.empty()) {
        auto const quality = ChordQuality::fromSymbol(result);
        check(quality && quality->symbol == result);
    }

    // The available list mirrors the catalog row for row. Its active ids are projected from the
    // parsed state, not from ids.
    AvailableModifiers const available = getAvailableModifiers(chord, ids);
    check(available.modifiers.size() == kModifierCatalog.size());
    for (std::size_t i = 0; i < kModifierCatalog.size(); ++i) {
        check(available.modifiers[i].id == kModifierCatalog[i].id);
    }
    check(available.activeIds == projectedActiveModifierIds(state));
    check(inCatalogOrder(available.disabledIds));
    // "slash" is never disabled, and like the disabled rows it is left out of the click check
    // below.
    check(!containsId(available.disabledIds, "slash"));
    // An enabled button that changes the selection leads to a named quality.
    std::vector<std::string> const base = effectiveModifierSelection(state, ids);
    // Each remaining button is clicked on the effective selection. Any click that changes the
    // selection must give a non-empty symbol that fromSymbol knows.
    for (auto const& row : available.modifiers) {
        if (row.id == "slash" || containsId(available.disabledIds, row.id)) continue;
        std::vector<std::string> const next = resolveModifierClick(base, row.id);
        // An empty selection asks for the chord's own quality, whatever its text.
        if (next == base || next.empty()) continue;
        std::string const clicked = applyModifiers(chord, next);
        check(!clicked.empty());
        check(ChordQuality::fromSymbol(clicked).has_value());
    }
}

}  // namespace

// The first line is the chord symbol and each later line is one id. A trailing newline adds a last
// empty id, and input with no newline gives no ids.
extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    std::string_view const input(reinterpret_cast<char const*>(data), size);
    std::size_t const end = input.find('\n');
    std::string const symbol(input.substr(0, end));
    std::vector<std::string> ids;
    if (end != std::string_view::npos) {
        std::string_view rest = input.substr(end + 1);
        while (true) {
            std::size_t const next = rest.find('\n');
            // Empty lines become empty ids, so the catalog lookups see them too.
            ids.emplace_back(rest.substr(0, next));
            if (next == std::string_view::npos) break;
            rest.remove_prefix(next + 1);
        }
    }

    checkIds(ids);
    // Clicks the last id on the whole selection, which already holds it, or clicks the symbol on
    // an empty selection; then clicks every catalog id.
    checkClick(ids, ids.empty() ? symbol : ids.back());
    for (auto const& row : kModifierCatalog) checkClick(ids, std::string(row.id));

    // Only text that Chord::parse accepts is checked as canonical.
    if (std::optional<Chord> const chord = Chord::parse(symbol)) checkChord(*chord, true, ids);
    // The same text taken as a quality symbol as it stands reaches the token-reading fallback.
    Chord raw;
    raw.quality.symbol = symbol;
    raw.text = symbol;
    checkChord(raw, false, ids);
    return 0;
}
