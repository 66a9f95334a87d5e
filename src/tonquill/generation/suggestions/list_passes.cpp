/*
 * Runs post-processing passes over a combined suggestion list. The passes drop duplicate
 * diminished approaches, remove the current chord and its smart variants, merge variants, prune
 * weak smart entries, sort, normalize scores per category and cap each category. Duplicate passes
 * keep the earlier entry unless the later one is preferred, so list order before a pass decides
 * survivors. Index-based removals mark a drop mask and call compactByDropMask, which keeps
 * relative order. scoreOrdersBefore puts NaN scores last so the sorts stay well ordered.
 */
#include "tonquill/generation/suggestions/list_passes.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string_view>
#include <tuple>
#include <utility>

#include "tonquill/theory/quality_family.hpp"

namespace tonquill {

namespace {

// The bass counts too, so the same root and quality over different basses are different chords.
bool sameChord(Chord const& a, Chord const& b) {
    return a.root == b.root && a.quality.symbol == b.quality.symbol && a.bass == b.bass;
}

bool isSmart(ChordSuggestion const& s) { return s.category == SuggestionCategory::Smart; }

// Suggestions with equal keys count as variants of one another for mergeSuggestionVariants.
struct MergeVariantKey {
    std::uint8_t category;
    std::uint8_t root;
    std::uint8_t isDiatonic;
    std::int32_t targetRoot;
    std::string targetRoman;
    std::string targetQuality;
    std::string family;

    friend bool operator<(MergeVariantKey const& a, MergeVariantKey const& b) {
        return std::tie(a.category, a.root, a.isDiatonic, a.targetRoot, a.targetRoman, a.targetQuality, a.family) <
               std::tie(b.category, b.root, b.isDiatonic, b.targetRoot, b.targetRoman, b.targetQuality, b.family);
    }
};

// A missing target root becomes -1, which cannot match any pitch class.
MergeVariantKey mergeKeyOf(ChordSuggestion const& s) {
    return {static_cast<std::uint8_t>(s.category),
            s.chord.root,
            static_cast<std::uint8_t>(s.isDiatonic ? 1 : 0),
            s.targetRoot ? static_cast<std::int32_t>(*s.targetRoot) : -1,
            s.targetRoman,
            s.targetQuality,
            chordMergeVariantFamily(s.chord.quality)};
}

// For each kept eligible entry i, later eligible entries in the same group are dropped, unless one
// is preferred over i. In that case i is dropped and the scan stops, and the preferred entry later
// acts as i itself. Example: i at 0.4 and j at 0.6 drops i.
template <typename Same>
void dedupePass(std::vector<ChordSuggestion>& list, PitchClass nextRoot, bool hasNext, Same const& sameGroup,
                bool (*eligible)(ChordSuggestion const&)) {
    std::vector<bool> drop(list.size(), false);
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (drop[i] || !eligible(list[i])) continue;
        for (std::size_t j = i + 1; j < list.size(); ++j) {
            if (drop[j] || !eligible(list[j]) || !sameGroup(list[i], list[j])) continue;
            if (preferDiminishedSuggestion(list[j], list[i], nextRoot, hasNext)) {
                drop[i] = true;
                break;
            }
            drop[j] = true;
        }
    }
    compactByDropMask(list, drop);
}

bool isDiminishedApproach(ChordSuggestion const& s) { return s.category == SuggestionCategory::DiminishedApproach; }
bool isDiminishedApproachDim7(ChordSuggestion const& s) { return isDiminishedApproach(s) && isDim7Quality(s); }

template <typename Predicate>
void eraseWhere(std::vector<ChordSuggestion>& list, Predicate const& predicate) {
    list.erase(std::remove_if(list.begin(), list.end(), predicate), list.end());
}

}  // namespace

// Sorts descending with NaN after every number; two NaNs are treated as equivalent.
bool scoreOrdersBefore(double a, double b) { return !std::isnan(a) && (std::isnan(b) || a > b); }

void compactByDropMask(std::vector<ChordSuggestion>& list, std::vector<bool> const& drop) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
        // Entries beyond the end of the mask are kept.
        if (i < drop.size() && drop[i]) continue;
        if (kept != i) list[kept] = std::move(list[i]);
        ++kept;
    }
    list.resize(kept);
}

bool isDim7Quality(ChordSuggestion const& suggestion) { return suggestion.chord.quality.symbol == "dim7"; }

// Dim7 chords whose roots differ by 3 semitones share all tones, so root mod 3 names the set:
// roots 1, 4, 7 and 10 all give 1.
PitchClass dim7CanonicalRoot(PitchClass root) { return static_cast<PitchClass>(root % 12 % 3); }

bool preferDiminishedSuggestion(ChordSuggestion const& a, ChordSuggestion const& b, PitchClass nextRoot,
                                bool hasNext) {
    // Scores within 1e-6 count as equal. Ties go to a suggestion with a target, then to one whose
    // target is the next chord's root. Otherwise false keeps b, which dedupePass passes as the
    // earlier entry.
    if (a.score > b.score + 0.000001) return true;
    if (b.score > a.score + 0.000001) return false;
    if (!a.targetRoot) return false;
    if (!b.targetRoot) return true;
    if (hasNext) {
        bool const aHits = *a.targetRoot == nextRoot;
        bool const bHits = *b.targetRoot == nextRoot;
        if (aHits != bHits) return aHits;
    }
    return false;
}

void dedupeDiminishedApproach(std::vector<ChordSuggestion>& list, SuggestionContext const& context) {
    bool const hasNext = context.nextChord.has_value();
    // nextRoot is only read when hasNext is true, so 0 here is never compared.
    PitchClass const nextRoot = hasNext ? context.nextChord->root : 0;
    dedupePass(
        list, nextRoot, hasNext,
        [](ChordSuggestion const& a, ChordSuggestion const& b) {
            return a.chord.root == b.chord.root && a.chord.quality.symbol == b.chord.quality.symbol &&
                   a.chord.bass == b.chord.bass;
        },
        isDiminishedApproach);
    // Second pass: approach dim7 chords from the same diminished set are one sound, so only one
    // per set survives.
    dedupePass(
        list, nextRoot, hasNext,
        [](ChordSuggestion const& a, ChordSuggestion const& b) {
            return dim7CanonicalRoot(a.chord.root) == dim7CanonicalRoot(b.chord.root);
        },
        isDiminishedApproachDim7);
}

void removeCurrentChordSuggestions(std::vector<ChordSuggestion>& list, Chord const& chord) {
    eraseWhere(list, [&chord](ChordSuggestion const& s) { return sameChord(s.chord, chord); });
}

void removeCurrentVariantFamily(std::vector<ChordSuggestion>& list, Chord const& chord, std::string const& family) {
    eraseWhere(list, [&](ChordSuggestion const& s) {
        // Only smart suggestions are removed; rule-based ones on the same root and family stay.
        return isSmart(s) && s.chord.root == chord.root && chordVariantFamily(s.chord.quality) == family;
    });
}

void sortSuggestionsByScore(std::vector<ChordSuggestion>& list) {
    std::sort(list.begin(), list.end(),
              [](ChordSuggestion const& a, ChordSuggestion const& b) { return scoreOrdersBefore(a.score, b.score); });
}

void mergeSuggestionVariants(std::vector<ChordSuggestion>& list) {
    std::set<MergeVariantKey> seen;
    std::vector<bool> drop(list.size(), false);
    for (std::size_t i = 0; i < list.size(); ++i) {
        auto const category = static_cast<std::int32_t>(list[i].category);
        // Diatonic entries and category values above 6 are never merged.
        if (category == static_cast<std::int32_t>(SuggestionCategory::Diatonic) || category > 6) continue;
        if (!seen.insert(mergeKeyOf(list[i])).second) drop[i] = true;
    }
    compactByDropMask(list, drop);
}

void removeWeakSmartSuggestions(std::vector<ChordSuggestion>& list) {
    // Smart suggestions below 0.001 are dropped.
    eraseWhere(list, [](ChordSuggestion const& s) { return isSmart(s) && s.score < 0.001; });
}

// A two-ended swap partition that moves smart entries to the front and returns their count. It
// does not preserve the order within either side.
std::size_t partitionSmartFirst(std::vector<ChordSuggestion>& list) {
    std::size_t front = 0;
    std::size_t back = list.size();
    while (true) {
        while (front != back && isSmart(list[front])) ++front;
        if (front == back) break;
        --back;
        while (front != back && !isSmart(list[back])) --back;
        if (front == back) break;
        std::swap(list[front], list[back]);
        ++front;
    }
    return front;
}

void normalizeScoresPerCategory(std::vector<ChordSuggestion>& list) {
    std::map<std::int32_t, std::vector<std::size_t>> byCategory;
    for (std::size_t i = 0; i < list.size(); ++i) byCategory[static_cast<std::int32_t>(list[i].category)].push_back(i);
    for (auto const& [category, indices] : byCategory) {
        if (category == static_cast<std::int32_t>(SuggestionCategory::Smart)) {
            for (std::size_t i : indices) list[i].score = std::clamp(list[i].score, 0.0, 1.0);
            continue;
        }
        auto const best = *std::min_element(indices.begin(), indices.end(), [&list](std::size_t a, std::size_t b) {
            return scoreOrdersBefore(list[a].score, list[b].score);
        });
        // The best index is NaN only when the whole category is NaN, and then the divisor falls
        // back to 1.
        double const divisor = std::isnan(list[best].score) ? 1.0 : std::max(list[best].score, 1.0);
        for (std::size_t i : indices) list[i].score = std::clamp(list[i].score / divisor, 0.05, 1.0);
    }
}

// Keeps the first 30 smart entries and the first 8 of each other category in current list order,
// so the list should be sorted first.
void capSuggestionsPerCategory(std::vector<ChordSuggestion>& list) {
    std::map<std::int32_t, int> counts;
    std::vector<bool> drop(list.size(), false);
    for (std::size_t i = 0; i < list.size(); ++i) {
        auto const category = static_cast<std::int32_t>(list[i].category);
        int const cap = category == static_cast<std::int32_t>(SuggestionCategory::Smart) ? 30 : 8;
        int& count = counts[category];
        if (count < cap) ++count;
        else drop[i] = true;
    }
    compactByDropMask(list, drop);
}

}  // namespace tonquill
