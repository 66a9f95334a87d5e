/*
 * Turns the literal decomposition rows into a symbol-to-codes map once, on first use. It also
 * inverts that map into a map from the six-digit code key to a single preferred symbol. For the
 * inversion, each editable row's codes are copied into an EditableChordState, normalized and keyed
 * with editableChordStateKey. When several symbols land on one key, the one with the lowest
 * preferenceScore is kept. On a tied score, the symbol met first in the table's iteration order
 * stays.
 */
#include "tonquill/theory/quality_decomposition.hpp"

#include "tonquill/theory/editable_chord_state.hpp"

namespace tonquill {

void assignComponentCodes(EditableChordState& state, QualityDecomposition const& codes) {
    state.third = codes.third;
    state.fifth = codes.fifth;
    state.seventh = codes.seventh;
    state.ninth = codes.ninth;
    state.eleventh = codes.eleventh;
    state.thirteenth = codes.thirteenth;
}
namespace {

QualityDecompositionTable buildDecompositionTable() {
    auto const rows = detail::qualityDecompositionRows();
    QualityDecompositionTable table;
    table.reserve(rows.size());
    // emplace does not overwrite, so if a symbol appears in two rows, the first row's codes are
    // the ones kept.
    for (auto const& row : rows) table.emplace(std::string(row.symbol), row.codes);
    return table;
}

bool isDiminishedSpelling(std::string_view symbol) {
    return symbol.find("dim") != std::string_view::npos || symbol == "o" || symbol == "o7";
}

bool isMinorFlatFiveSpelling(std::string_view symbol) {
    return symbol.starts_with('m') && symbol.find("b5") != std::string_view::npos;
}

// Lower wins. Short symbols first; among diminished-triad codes, "dim" spellings win without a
// minor seventh and "m...b5" spellings with one; the plain "maj" beats any other major spelling.
int preferenceScore(std::string_view symbol, EditableChordState const& normalized) {
    // Worked example for a normalized state whose third, fifth and seventh codes are all 1. "m7b5"
    // scores 4 - 10 = -6, while the four-letter "dim7" scores 4 + 40 = 44. With a seventh code
    // other than 1, "dim" scores 3 - 10 = -7 instead.
    int score = static_cast<int>(symbol.size());
    if (normalized.third == 1 && normalized.fifth == 1) {
        bool const diminished = isDiminishedSpelling(symbol);
        bool const minorFlatFive = isMinorFlatFiveSpelling(symbol);
        if (normalized.seventh == 1) {
            if (diminished) score += 40;
            if (minorFlatFive) score -= 10;
        } else {
            if (diminished) score -= 10;
            if (minorFlatFive) score += 40;
        }
    }
    // This gives "maj" a score of 3 - 5 = -2. That puts it below every one- or two-letter spelling
    // that gets no diminished adjustment.
    if (symbol == "maj") score -= 5;
    return score;
}

}  // namespace

QualityDecompositionTable const& qualityDecompositionTable() {
    // A function-local static is initialized exactly once, even when first reached from several
    // threads. After that, every call returns the same map.
    static QualityDecompositionTable const table = buildDecompositionTable();
    return table;
}

DecompositionKeyMap qualityByDecompositionKey() {
    auto const& table = qualityDecompositionTable();
    DecompositionKeyMap result;
    std::unordered_map<std::string, int, QualityTextHash, std::equal_to<>> bestScore;
    for (auto const& [symbol, codes] : table) {
        // Rows with editable 0 carry all-zero codes, so they are left out of the key map entirely.
        if (codes.editable != 1) continue;
        EditableChordState state;
        assignComponentCodes(state, codes);
        EditableChordState const normalized = normalizeEditableChordState(std::move(state));
        std::string key = editableChordStateKey(normalized);
        int const score = preferenceScore(symbol, normalized);
        auto const best = bestScore.find(key);
        // A candidate only replaces the stored one when its score is strictly lower, so an equal
        // score keeps the earlier symbol.
        if (best != bestScore.end() && best->second <= score) continue;
        if (best != bestScore.end()) {
            best->second = score;
        } else {
            bestScore.emplace(key, score);
        }
        // This overwrites whatever symbol a worse-scoring spelling stored under the same key
        // earlier in the loop.
        result.insert_or_assign(std::move(key), symbol);
    }
    return result;
}

}  // namespace tonquill
