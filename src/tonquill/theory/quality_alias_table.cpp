/*
 * Builds the map from alternative chord-quality spellings to canonical quality symbols, once, on
 * the first call to qualityAliasTable. Each canonical symbol is split into its leading marker and
 * the rest. Every prefix rule for that marker adds a key made of prefix plus rest. A symbol
 * containing "11add13" also gets its "13add11" form. The hand-written irregular rows are added
 * last.
 */
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "tonquill/theory/quality_tables.hpp"
#include "tonquill/theory/quality_tables_detail.hpp"

namespace tonquill {
namespace {

// None of these arrays holds its own marker's text, so a key built by a rule never equals its
// canonical symbol.
constexpr std::string_view kMinorPrefixes[] = {"-", "mi", "Mi", "MI", "min", "Min", "MIN"};
constexpr std::string_view kMajorPrefixes[] = {"M", "Maj", "MAJ"};
constexpr std::string_view kDeltaPrefixes[] = {"Δ"};
constexpr std::string_view kMinorMajorPrefixes[] = {"m-M",    "m-maj",  "m/M",    "min-maj", "minmaj",
                                                    "minMaj", "MinMaj", "MINMAJ", "mmaj",    "mMaj"};
constexpr std::string_view kDiminishedPrefixes[] = {"Dim", "DIM"};

// Each prefix takes the place of the marker that opens a canonical symbol.
struct PrefixRule {
    // Compared whole against markerOf's result; an empty marker matches no rule.
    std::string_view marker;
    std::span<std::string_view const> prefixes;
    bool coversBareMarker;  // whether the marker alone gets the bare prefixes as keys
};

constexpr PrefixRule kPrefixRules[] = {
    {"m", kMinorPrefixes, true},
    {"maj", kMajorPrefixes, true},
    {"maj", kDeltaPrefixes, false},  // a lone "Δ" is the major seventh, listed below
    {"mM", kMinorMajorPrefixes, true},
    {"dim", kDiminishedPrefixes, true},
};

// The leading marker a canonical symbol belongs to; "maj" and "mM" are not minor symbols.
std::string_view markerOf(std::string_view symbol) {
    // The order matters: "maj" and "mM" also start with "m", so testing "m" first would split
    // "mM7" as "m" plus "M7". A symbol with no marker returns empty and gets keys only from the
    // eleventh swap and the irregular rows.
    for (std::string_view marker : {"mM", "maj", "dim", "m"}) {
        if (symbol.starts_with(marker)) return marker;
    }
    return {};
}

// Spellings that no prefix rule produces; keys first, canonical symbol second.
struct AliasRow {
    std::string_view key;
    std::string_view symbol;
};

// These rows cover spellings that are not a swap of the leading marker, such as reordered
// alterations ("7#9#5" to "7#5#9") or symbols with no marker ("sus" to "sus4").
constexpr AliasRow kIrregularRows[] = {
    {"+11", "11#5"}, {"aug11", "11#5"},
    {"9add13", "13"},
    {"+13", "13#5"}, {"aug13", "13#5"},
    {"13#11#9", "13#9#11"},
    {"13#11b9", "13b9#11"},
    {"13sus", "13sus4"}, {"sus413", "13sus4"},
    {"no3", "5"},
    {"add13", "6"}, {"Add13", "6"}, {"maj6", "6"},
    {"6/9", "69"}, {"maj6/9", "69"}, {"Maj6/9", "69"}, {"MAJ6/9", "69"}, {"maj69", "69"},
    {"dom7", "7"},
    {"7#11omit5", "7#11no5"},
    {"+7", "7#5"}, {"+aug7", "7#5"}, {"aug7", "7#5"},
    {"7#9#5", "7#5#9"},
    {"7b9#5", "7#5b9"},
    {"67", "7add13"},
    {"alt", "7alt"}, {"Alt", "7alt"}, {"ALT", "7alt"},
    {"7#9b5", "7b5#9"},
    {"7b9b5", "7b5b9"},
    {"7b9sus", "7b9sus4"}, {"7sus4b9", "7b9sus4"}, {"7susb9", "7b9sus4"},
    {"7omit5", "7no5"},
    {"sus27", "7sus2"},
    {"7sus", "7sus4"}, {"sus47", "7sus4"},
    {"7add9", "9"},
    {"+9", "9#5"}, {"+aug9", "9#5"}, {"aug9", "9#5"},
    {"9sus", "9sus4"}, {"sus49", "9sus4"},
    {"Add11", "add11"}, {"ADD11", "add11"}, {"add4", "add11"},
    {"add2", "add9"}, {"Add9", "add9"}, {"ADD9", "add9"},
    {"+", "aug"}, {"Aug", "aug"}, {"AUG", "aug"},
    {"°", "dim"}, {"mb5", "dim"}, {"o", "dim"},
    {"°7", "dim7"}, {"o7", "dim7"},
    {"dimb911", "dim7b911"},
    {"dimb911b13", "dim7b911b13"},
    {"m9add13", "m13"},
    {"madd13", "m6"}, {"Madd13", "m6"}, {"MADD13", "m6"},
    {"m6/9", "m69"}, {"min6/9", "m69"}, {"Min6/9", "m69"}, {"MIN6/9", "m69"},
    {"m#11b13", "m7#11b13"}, {"m11#11b13", "m7#11b13"}, {"min#11b13", "m7#11b13"},
    {"m67", "m7add13"},
    {"ø", "m7b5"}, {"ø7", "m7b5"},
    {"mb9", "m7b9"}, {"minb9", "m7b9"},
    {"m11b9#11", "m7b9#11"},
    {"m7add9", "m9"},
    {"m11#11", "m9#11"},
    {"m11b11", "m9b11"},
    {"m11b11b13", "m9b11b13"},
    {"ø9", "m9b5"},
    {"mM9add13", "mM13"},
    {"-M7", "mM7"}, {"-maj7", "mM7"},
    {"mM67", "mM7add13"},
    {"°M7", "mM7b5"}, {"°maj7", "mM7b5"}, {"°Maj7", "mM7b5"}, {"dimM7", "mM7b5"},
    {"dimmaj7", "mM7b5"}, {"dimMaj7", "mM7b5"}, {"Dimmaj7", "mM7b5"}, {"DimMaj7", "mM7b5"},
    {"DIMmaj7", "mM7b5"}, {"DIMMAJ7", "mM7b5"}, {"oM7", "mM7b5"}, {"omaj7", "mM7b5"},
    {"oMaj7", "mM7b5"},
    {"-M9", "mM9"}, {"-maj9", "mM9"},
    {"madd4", "madd11"},
    {"madd2", "madd9"},
    {"maj9add13", "maj13"},
    {"Δ", "maj7"},
    {"maj11#11b13", "maj7#11b13"},
    {"+M7", "maj7#5"}, {"+maj7", "maj7#5"}, {"+Maj7", "maj7#5"}, {"augmaj7", "maj7#5"},
    {"augMaj7", "maj7#5"},
    {"maj67", "maj7add13"},
    {"maj11b9#11", "maj7b9#11"},
    {"maj#11b9b13", "maj7b9#11b13"},
    {"M7add9", "maj9"}, {"maj7add9", "maj9"},
    {"+M9", "maj9#5"}, {"+maj9", "maj9#5"}, {"+Maj9", "maj9#5"}, {"augmaj9", "maj9#5"},
    {"augMaj9", "maj9#5"},
    {"sus", "sus4"}, {"Sus", "sus4"}, {"SUS", "sus4"},
    {"b9sus", "sus4b9"}, {"b9sus4", "sus4b9"}, {"susb9", "sus4b9"},
};

// Only passed to reserve as the expected number of entries; the table can still grow past it.
constexpr std::size_t kAliasCount = 1646;

}  // namespace

namespace detail {

QualityAliasTable buildQualityAliasTable() {
    QualityAliasTable table;
    table.reserve(kAliasCount);
    for (std::string_view symbol : canonicalQualitySymbols()) {
        std::string_view const marker = markerOf(symbol);
        std::string_view const rest = symbol.substr(marker.size());
        for (auto const& rule : kPrefixRules) {
            // A symbol that is exactly its marker (empty rest) skips rules without
            // coversBareMarker. So the Δ rule gives "Δ7" for "maj7" but never a bare "Δ" key. For
            // "mM7" the minor-major rule gives "m-M7", "mmaj7" and the rest.
            if (rule.marker != marker || (rest.empty() && !rule.coversBareMarker)) continue;
            for (std::string_view prefix : rule.prefixes) {
                std::string key;
                key.reserve(prefix.size() + rest.size());
                key.append(prefix).append(rest);
                table.emplace(std::move(key), symbol);
            }
        }
        // The added thirteenth may also be written before the eleventh.
        constexpr std::string_view kEleventhFirst = "11add13";
        // Only the first "11add13" is swapped, and only in the canonical symbol itself, so the
        // prefixed forms get no swapped key.
        if (auto const at = symbol.find(kEleventhFirst); at != std::string_view::npos) {
            std::string key(symbol);
            key.replace(at, kEleventhFirst.size(), "13add11");
            table.emplace(std::move(key), symbol);
        }
    }
    // Added after all keys built by the rules.
    for (auto const& row : kIrregularRows) table.emplace(row.key, row.symbol);
    return table;
}

}  // namespace detail

QualityAliasTable const& qualityAliasTable() {
    // A function-local static, built on the first call with the thread-safe initialization the
    // language gives such statics, and shared by every later call.
    static QualityAliasTable const table = detail::buildQualityAliasTable();
    return table;
}

}  // namespace tonquill
