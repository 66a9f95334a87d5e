/*
 * Picks the most widely shared fixed-length progressions from the imported token sources.
 * selectTemplates collects every window of rule.length tokens that starts on a tonic token in
 * sources of the rule's mode. Each window is weighted by the summed weight of the distinct sources
 * holding it and ranked by that weight, then by how common its tokens are. The first rule.wanted
 * windows that pass hasClearTonalCentre are kept, each with its first source index and up to 32
 * tokens of that source around it.
 */
#include "corpus/template_selection.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string_view>

#include "corpus/corpus_import.hpp"
#include "tonquill/theory/roman_mode_inference.hpp"
#include "tonquill/theory/roman_numeral_parse.hpp"

namespace tonquill::corpus_tool {
namespace {

// Context kept around a template: up to 8 tokens before its first occurrence, and 32 tokens in
// total.
constexpr std::size_t kSourceContextBefore = 8;
constexpr std::size_t kSourceWindow = 32;

struct WindowStats {
    std::uint64_t weight = 0;
    std::size_t firstSource = 0;
    std::size_t firstStart = 0;
    // The largest value is used as "no source yet", so the first source always adds its weight.
    std::size_t lastSource = static_cast<std::size_t>(-1);
    double commonness = 0.0;  // sum of the logarithms of the window's token counts in the mode
};

}  // namespace

bool hasClearTonalCentre(std::vector<std::string> const& romans, Mode mode, bool modeTestOnly) {
    // Tokens are read as chords in a key on pitch class 0; the window passes when Key::detect
    // finds the same mode and, unless modeTestOnly, that pitch class as tonic.
    if (romans.empty() || inferRomanModeDetailed(romans).mode != mode) return false;
    Key const home{0, mode, MinorScaleType::Natural};
    std::vector<ChordLike> chords;
    for (auto const& token : romans) {
        auto chord = parseExtendedRoman(token, home);
        if (!chord) return false;
        chords.push_back(std::move(*chord));
    }
    Key const detected = Key::detect(chords);
    return detected.mode == mode && (modeTestOnly || detected.tonic == 0);
}

std::vector<ProgressionTemplate> selectTemplates(std::vector<SourceProgression> const& sources, SelectionRule const& rule) {
    auto const length = static_cast<std::size_t>(rule.length);
    // Views into the sources: windows overlap heavily, so copying their tokens would dominate.
    std::map<std::vector<std::string_view>, WindowStats> windows;
    for (std::size_t si = 0; si < sources.size(); ++si) {
        auto const& source = sources[si];
        if (source.mode != rule.mode) continue;
        for (std::size_t start = 0; start + length <= source.tokens.size(); ++start) {
            // With windowsAtStartOnly only the window at position 0 of each source is taken.
            if (rule.windowsAtStartOnly && start > 0) break;
            if (!isTonicToken(source.tokens[start], rule.mode == Mode::Minor)) continue;
            std::vector<std::string_view> window(source.tokens.begin() + static_cast<std::ptrdiff_t>(start),
                                                 source.tokens.begin() + static_cast<std::ptrdiff_t>(start + length));
            auto [it, fresh] = windows.try_emplace(std::move(window));
            if (fresh) {
                it->second.firstSource = si;
                it->second.firstStart = start;
            }
            // A source adds its weight once per window, however often the window repeats inside
            // it.
            if (it->second.lastSource != si) {
                it->second.weight += source.weight;
                it->second.lastSource = si;
            }
        }
    }

    // Windows of length 4 or less need 3 distinct tokens, longer ones 4, so near-static loops are
    // left out.
    std::size_t const minDistinct = length <= 4 ? 3 : 4;
    // Among windows shared by as many songs, those made of the mode's common chords come first.
    std::map<std::string_view, std::uint64_t> tokenCounts;
    for (auto const& source : sources) {
        if (source.mode != rule.mode) continue;
        for (auto const& token : source.tokens) tokenCounts[token] += source.weight;
    }
    std::vector<std::pair<std::vector<std::string_view> const*, WindowStats*>> ranked;
    for (auto& [window, stats] : windows) {
        if (std::set<std::string_view>(window.begin(), window.end()).size() < minDistinct) continue;
        stats.commonness = 0.0;
        // Summing logarithms of the token counts favours windows of frequent tokens when weights
        // tie.
        for (auto token : window) stats.commonness += std::log(static_cast<double>(tokenCounts[token]));
        ranked.emplace_back(&window, &stats);
    }
    // The map already orders windows by their tokens, so a stable sort is deterministic.
    std::stable_sort(ranked.begin(), ranked.end(), [](auto const& a, auto const& b) {
        if (a.second->weight != b.second->weight) return a.second->weight > b.second->weight;
        return a.second->commonness > b.second->commonness;
    });
    // Key detection is the costly test: run it in rank order only until enough windows pass.
    std::size_t kept = 0;
    // Stops once rule.wanted windows pass, so lower-ranked windows are never tested.
    for (std::size_t i = 0; i < ranked.size() && kept < rule.wanted; ++i) {
        std::vector<std::string> const window(ranked[i].first->begin(), ranked[i].first->end());
        // Passing windows are compacted to the front; kept never exceeds i, so no untested entry
        // is overwritten.
        if (hasClearTonalCentre(window, rule.mode, rule.modeTestOnly)) ranked[kept++] = ranked[i];
    }
    ranked.resize(kept);

    std::vector<ProgressionTemplate> templates;
    for (auto const& [window, stats] : ranked) {
        auto const& source = sources[stats->firstSource].tokens;
        // Example: firstStart 3 gives from 0; firstStart 20 gives from 12 and to min(size, 44).
        std::size_t const from = stats->firstStart > kSourceContextBefore ? stats->firstStart - kSourceContextBefore : 0;
        std::size_t const to = std::min(source.size(), from + kSourceWindow);
        ProgressionTemplate t;
        t.romans.assign(window->begin(), window->end());
        t.mode = rule.mode;
        // The source index is narrowed to 16 bits.
        t.sourceIndex = static_cast<std::uint16_t>(stats->firstSource);
        t.sourceRomans.assign(source.begin() + static_cast<std::ptrdiff_t>(from), source.begin() + static_cast<std::ptrdiff_t>(to));
        templates.push_back(std::move(t));
    }
    return templates;
}

}  // namespace tonquill::corpus_tool
