/*
 * Builds smart suggestions from corpus statistics. It looks up the followers of the last previous
 * chord's token, widens them through slash, alternative-suffix and last-resort variants when fewer
 * than five come back, merges in bridges toward the next chord's token, then sorts and caps the
 * list. Each surviving token is parsed as an extended Roman numeral in the key, spelled, and
 * turned into a ChordSuggestion whose score is its probability. Fallback probabilities are scaled
 * down (0.8, 0.7, 0.5) so exact followers tend to rank above them, while bridge probabilities are
 * scaled up tenfold.
 */
#include "tonquill/generation/suggestions/corpus_generator.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <unordered_map>

#include "tonquill/generation/corpus/chord_tone_letters.hpp"
#include "tonquill/generation/suggestions/building.hpp"
#include "tonquill/generation/suggestions/list_passes.hpp"
#include "tonquill/theory/roman_numeral_parse.hpp"
#include "tonquill/theory/roman_rendering.hpp"

namespace tonquill {

namespace {

// Followers requested per corpus query; shuffle mode asks for 200 and also skips the final
// 30-suggestion cap.
constexpr int kNormalFollowers = 20;
constexpr int kShuffleFollowers = 200;
// Below this many followers the token is widened through its fallback variants.
constexpr std::size_t kEnoughFollowers = 5;
constexpr float kSlashFallbackFactor = 0.8f;
constexpr float kAlternativeFactor = 0.7f;
constexpr float kLastResortFactor = 0.5f;
constexpr int kBridgeCount = 20;
// Bridges under this probability are ignored; the rest are multiplied by kBridgeFactor, and at
// most kBridgeLimit are kept.
constexpr float kBridgeFloor = 0.001f;
constexpr float kBridgeFactor = 10.0f;
constexpr std::size_t kBridgeLimit = 15;
constexpr std::size_t kSuggestionCap = 30;

// Numeral part: I, V, i, v, b, #, + and any non-ASCII byte ("°", "ø", "♭", "♯").
std::size_t numeralLength(std::string_view token) {
    // Splits a token such as "viim7b5" after "vii", leaving the suffix "m7b5". Multi-byte symbols
    // like "°" count byte by byte, so "vii°7" splits before "7".
    std::size_t i = 0;
    while (i < token.size()) {
        auto const c = static_cast<unsigned char>(token[i]);
        bool const numeral = c == 'I' || c == 'V' || c == 'i' || c == 'v' || c == 'b' || c == '#' || c == '+' || c >= 0x80;
        if (!numeral) break;
        ++i;
    }
    return i;
}

// Related qualities to try in order. The caller stops once it has n followers, so earlier entries
// win. The prefix loop sends "7b9b13" or "7#11" to "7".
std::vector<std::string_view> alternativeSuffixes(std::string_view s) {
    if (s == "6" || s == "69") return {"maj7", "maj9"};
    if (s == "9") return {"7"};
    if (s == "m9") return {"m7", "m6", "m69"};
    if (s == "m6" || s == "m69") return {"m7", "m9"};
    if (s == "m7") return {"m9", "m6"};
    if (s == "13") return {"9", "7"};
    if (s == "sus4") return {"sus2"};
    if (s == "sus2") return {"sus4"};
    if (s == "add9") return {"maj9", "maj7", "6", "69"};
    if (s == "maj9") return {"maj7", "6", "69"};
    if (s == "maj7") return {"maj9", "6"};
    if (s == "7") return {"9", "13"};
    for (std::string_view prefix : {"7#11", "7b13", "7#9", "7b9", "7#5", "7b5"}) {
        if (s.starts_with(prefix)) return {"7"};
    }
    if (s == "mM9") return {"mM7", "m7"};
    if (s == "mM7") return {"m7"};
    return {};
}

// One step toward a plainer chord: "m9" becomes "m7", "m7" becomes "m", and "7#9" becomes "7"
// through the '7' check. "maj7", "7", "sus4" and other suffixes without a 7 fall back to the bare
// numeral "".
std::string_view lastResortSuffix(std::string_view s) {
    if (s == "6" || s == "69" || s == "add9" || s == "maj9") return "maj7";
    if (s == "m9" || s == "m6" || s == "m69") return "m7";
    if (s == "m7") return "m";
    if (s == "13" || s == "9") return "7";
    if (s == "maj7") return "";
    if (s != "7" && s.find('7') != std::string_view::npos) return "7";
    return "";
}

void appendScaled(CorpusTransitionList& into, CorpusTransitionList more, float factor) {
    // Takes more by value so each token can be moved rather than copied.
    for (auto& [token, p] : more) into.emplace_back(std::move(token), p * factor);
}

void sortByProbability(CorpusTransitionList& list) {
    std::sort(list.begin(), list.end(),
              [](CorpusTransition const& a, CorpusTransition const& b) { return scoreOrdersBefore(a.second, b.second); });
}

// One entry per token with its highest probability, sorted, first n.
void mergeWidened(CorpusTransitionList& list, std::size_t n) {
    // The map collapses duplicates from the different fallback queries. Its iteration order is
    // arbitrary, which is why the list is sorted again afterwards.
    std::unordered_map<std::string, float> best;
    best.reserve(list.size());
    for (auto& [token, p] : list) {
        auto [it, inserted] = best.try_emplace(token, p);
        if (!inserted && p > it->second) it->second = p;
    }
    list.assign(best.begin(), best.end());
    sortByProbability(list);
    if (list.size() > n) list.resize(n);
}

// Example: "V7/IV" returns 2 followers. The base "V7" is added at 0.8. If there are still fewer
// than 5, numeral "V" with suffix "7" tries "V9" and "V13" at 0.7. If still short, it tries "V"
// (lastResortSuffix of "7" is "") at 0.5.
CorpusTransitionList widenedFollowers(ChordCorpus const& corpus, std::string const& token, int n) {
    auto const count = static_cast<std::size_t>(n);
    CorpusTransitionList followers = corpus.getFollowing(token, n);
    if (followers.size() >= kEnoughFollowers) return followers;

    std::string const base = token.substr(0, token.find('/'));
    bool enough = false;
    if (base != token) {
        appendScaled(followers, corpus.getFollowing(base, n), kSlashFallbackFactor);
        enough = followers.size() >= kEnoughFollowers;
    }
    if (!enough) {
        std::size_t const split = numeralLength(base);
        std::string const numeral = base.substr(0, split);
        std::string_view const suffix = std::string_view(base).substr(split);
        for (auto const alternative : alternativeSuffixes(suffix)) {
            appendScaled(followers, corpus.getFollowing(numeral + std::string(alternative), n), kAlternativeFactor);
            // The size still counts duplicate tokens, so after merging the list can end up shorter
            // than n.
            if (followers.size() >= count) break;
        }
        if (followers.size() < kEnoughFollowers) {
            std::string_view const last = lastResortSuffix(suffix);
            // When both the suffix and the last-resort suffix are empty, the query would equal
            // base, which was already covered.
            if (!(last.empty() && suffix.empty())) {
                appendScaled(followers, corpus.getFollowing(numeral + std::string(last), n), kLastResortFactor);
            }
        }
    }
    mergeWidened(followers, count);
    return followers;
}

void mergeBridges(CorpusTransitionList& followers, ChordCorpus const& corpus, std::string const& from,
                  std::string const& to) {
    CorpusTransitionList bridges;
    for (auto& [token, p] : corpus.getBridge(from, to, kBridgeCount)) {
        // The negated comparison also drops NaN probabilities.
        if (!(p >= kBridgeFloor)) continue;
        bridges.emplace_back(std::move(token), p * kBridgeFactor);
        if (bridges.size() >= kBridgeLimit) break;
    }
    // Bridges merge by token. An existing follower keeps the higher value, so a 0.05 bridge
    // becomes 0.5 and overrides a follower at 0.3.
    for (auto& bridge : bridges) {
        auto const existing = std::find_if(followers.begin(), followers.end(),
                                           [&bridge](CorpusTransition const& f) { return f.first == bridge.first; });
        if (existing == followers.end()) followers.push_back(std::move(bridge));
        else if (bridge.second > existing->second) existing->second = bridge.second;
    }
}

std::optional<ChordSuggestion> suggestionForToken(std::string const& token, float probability,
                                                  SuggestionContext const& context) {
    // A token that does not parse, does not spell, or names an unknown quality is skipped without
    // error.
    auto const parsed = parseExtendedRoman(token, context.key);
    if (!parsed) return std::nullopt;
    auto const analysisKey = suggestionAnalysisKey(context);
    auto const preferFlats = romanTokenSpellingPreference(token);
    auto spelling = renderDerivedChordForKey(*parsed, analysisKey, context.simplifyAccidentals, preferFlats,
                                             chordToneBassPlacement(*parsed, analysisKey, preferFlats));
    if (!spelling) return std::nullopt;
    auto const quality = ChordQuality::fromSymbol(parsed->quality);
    if (!quality) return std::nullopt;

    ChordSuggestion s;
    s.chord = Chord::fromParts(parsed->root, *quality, parsed->bass, spelling->displaySymbol);
    s.category = SuggestionCategory::Smart;
    s.label = std::move(spelling->displaySymbol);
    // The Roman label is rederived from the spelled symbol rather than copied from the corpus
    // token; this call can throw.
    s.roman = deriveRomanNumeralForSymbol(spelling->spelledSymbol, analysisKey);
    s.spelledSymbol = std::move(spelling->spelledSymbol);
    s.score = probability;
    s.isDiatonic = isChordDiatonicForSuggestions(s.chord, context.key);
    return s;
}

}  // namespace

std::vector<ChordSuggestion> generateCorpusBased(SuggestionContext const& context, ChordCorpus const& corpus) {
    // Builds a throwaway cache for this one call; the other overload lets the caller supply a
    // cache.
    return generateCorpusBased(SuggestionContextCache(context), corpus);
}

std::vector<ChordSuggestion> generateCorpusBased(SuggestionContextCache const& cache, ChordCorpus const& corpus) {
    auto const& context = cache.context();
    std::vector<ChordSuggestion> out;
    // Returning here when there are no previous chords also keeps previousToken from calling
    // back() on an empty list.
    if (corpus.bigramRowCount() == 0 || context.previousChords.empty()) return out;

    int const n = context.shuffleMode ? kShuffleFollowers : kNormalFollowers;
    std::string const& token = cache.previousToken();
    CorpusTransitionList followers = widenedFollowers(corpus, token, n);
    if (context.nextChord) mergeBridges(followers, corpus, token, cache.nextToken());
    sortByProbability(followers);
    // In shuffle mode everything widened and bridged is kept, up to 200 followers plus bridges.
    if (!context.shuffleMode && followers.size() > kSuggestionCap) followers.resize(kSuggestionCap);

    out.reserve(followers.size());
    for (auto const& [follower, p] : followers) {
        if (std::isnan(p)) continue;  // never from a loaded corpus; a NaN score would poison the sorts
        auto suggestion = suggestionForToken(follower, p, context);
        if (suggestion) out.push_back(std::move(*suggestion));
    }
    return out;
}

}  // namespace tonquill
