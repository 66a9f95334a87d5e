/*
 * Builds a text report of how the chords of the rule-based suggestion generators, in C major and A
 * minor, are found in the major and minor chord corpus tables. collect enumerates each generator's
 * roots and qualities. Coverage spells each chord for the key and records its corpus numeral with
 * the generator names. Lookups classifies a numeral as a row, a follower only or absent by
 * scanning the tables' bigrams. lookupCoverage writes totals, one line per token, and, for tokens
 * with fewer than five followers, the states of wider suffixes from alternativesOf and
 * lastResortOf.
 */
#include "corpus/lookup_coverage.hpp"

#include <array>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>

#include "tonquill/generation/corpus/roman.hpp"
#include "tonquill/theory/chord.hpp"
#include "tonquill/theory/chord_quality.hpp"
#include "tonquill/theory/diatonic_chords.hpp"
#include "tonquill/theory/key_context_spelling.hpp"

namespace tonquill::corpus_tool {
namespace {

// The quality lists of the rule-based suggestion generators.
constexpr std::array<std::string_view, 18> kDominants{"7",   "9",    "13",    "7sus4", "9sus4",  "13sus4",
                                                     "7b9", "7#9",  "7#5",   "7b13",  "13b9",   "7#11",
                                                     "9#11", "13#11", "7#5b9", "7b9b13", "7#9b13", "7alt"};
constexpr std::array<std::string_view, 7> kMinorFamily{"m", "m6", "madd9", "m7", "m9", "m11", "m13"};
constexpr std::array<std::string_view, 3> kDiminishedFamily{"dim", "dim7", "m7b5"};
constexpr std::array<std::string_view, 6> kMajorFamily{"", "6", "add9", "maj7", "maj9", "maj13"};
constexpr std::array<std::string_view, 7> kMediantMajor{"", "add9", "6", "maj7", "maj9", "maj13", "maj7#11"};
constexpr std::array<std::string_view, 7> kMediantMinor{"m", "madd9", "m6", "m7", "m9", "m11", "m13"};

// A key together with the spelling of its tonic, as the spelling and numeral helpers take it.
struct LookupKey {
    Key key;
    std::string root;
};

struct Coverage {
    std::map<std::string, std::set<std::string>> tokens;  // token -> generators that make it
    // Skips silently: qualities the quality table does not know, chords that cannot be spelled or
    // reparsed, and numerals whose computation throws std::runtime_error. A generator can
    // therefore add fewer tokens than it has qualities.
    void add(LookupKey const& key, int root, std::string_view quality, std::optional<bool> preferFlats,
             std::string const& generator) {
        if (!ChordQuality::fromSymbol(quality)) return;
        // Normalises roots made negative by the "- 1" approaches, e.g. -1 % 12 = -1, + 12 = 11,
        // into the range 0 to 11.
        ChordLike const like{static_cast<PitchClass>((root % 12 + 12) % 12), std::string(quality), std::nullopt};
        auto const spelled = renderDerivedChordForKey(like, RomanAnalysisKey{key.key, key.root}, true, preferFlats, std::nullopt);
        if (!spelled) return;
        auto const chord = Chord::parse(spelled->displaySymbol);
        if (!chord) return;
        try {
            // The set keeps each generator name once per token, so several generators producing
            // the same numeral merge into one entry.
            tokens[corpusRomanForChord(*chord, key.key, key.root)].insert(generator);
        } catch (std::runtime_error const&) {
        }
    }
};

template <typename List>
void addAll(Coverage& c, LookupKey const& key, int root, List const& qualities, std::optional<bool> flats, std::string const& g) {
    for (auto q : qualities) c.add(key, root, q, flats, g);
}

void collect(Coverage& c, LookupKey const& key) {
    std::vector<DiatonicChord> targets;
    // Only the non-diminished diatonic triads become targets; in C major that leaves six, without
    // B dim.
    for (int d = 1; d <= 7; ++d) {
        auto triad = key.key.diatonicChord(d, false);
        triad.degree = d;
        if (triad.quality.find("dim") == std::string::npos) targets.push_back(triad);
    }
    for (auto const& t : targets) {
        // For each target: a dominant a fifth above (+7), skipped for degree 1; tritone
        // substitutes a semitone above; diminished approaches from a semitone below with flats not
        // preferred, and from a semitone above with flats preferred.
        if (t.degree >= 2) addAll(c, key, t.root + 7, kDominants, std::nullopt, "secondary dominant");
        addAll(c, key, t.root + 1, kDominants, true, "tritone substitute");
        addAll(c, key, t.root - 1, kDiminishedFamily, false, "diminished approach");
        addAll(c, key, t.root + 1, kDiminishedFamily, true, "diminished approach");
    }
    // These dim7 roots are fixed pitch classes 0, 1 and 2, not offsets from the tonic; in A minor
    // they are still C, C sharp or D flat, and D.
    for (int root : {0, 1, 2}) c.add(key, root, "dim7", std::nullopt, "diminished approach");

    bool const minor = key.key.mode == Mode::Minor;
    // The parallel key is the other mode on the same tonic, always read as natural minor when it
    // is minor.
    Key const parallel{key.key.tonic, minor ? Mode::Major : Mode::Minor, MinorScaleType::Natural};
    auto borrow = [&](int degree, bool sharp11, std::optional<bool> flats) {
        auto const triad = parallel.diatonicChord(degree, false);
        auto const seventh = parallel.diatonicChord(degree, true);
        // The parallel triad's quality picks the family: minor triads use kMinorFamily and
        // diminished ones kDiminishedFamily. Major triads use the major family, plus maj7#11 on
        // request and a dominant 7 when the parallel seventh chord is "7". In C major, borrowed
        // degree 2 is D dim and degree 7 is Bb major.
        if (triad.quality == "m" || triad.quality == "-") return addAll(c, key, triad.root, kMinorFamily, flats, "modal interchange");
        if (triad.quality == "dim" || triad.quality == "m7b5") return addAll(c, key, triad.root, kDiminishedFamily, flats, "modal interchange");
        addAll(c, key, triad.root, kMajorFamily, flats, "modal interchange");
        if (sharp11) c.add(key, triad.root, "maj7#11", flats, "modal interchange");
        if (seventh.quality == "7") c.add(key, triad.root, "7", flats, "modal interchange");
    };
    if (minor) {
        // A minor borrows degrees 4, 6 and 1 of A major (D, F sharp minor, A); only D also gets
        // maj7#11.
        borrow(4, true, std::nullopt);
        borrow(6, false, false);
        borrow(1, false, std::nullopt);
    } else {
        for (int degree : {4, 6, 7, 1, 3, 2}) borrow(degree, false, true);
        // In major keys the major family and maj7#11 are also added on the root a semitone above
        // the tonic, Db in C, with flats preferred.
        addAll(c, key, key.key.tonic + 1, kMajorFamily, true, "modal interchange");
        c.add(key, key.key.tonic + 1, "maj7#11", true, "modal interchange");
    }
    // Chromatic mediants lie 3, 4, 8 and 9 semitones above the tonic, which is Eb, E, Ab and A in
    // C major. Flats are preferred for 3 and 8, and the spelling is left open for 4 and 9. Minor
    // keys use minor qualities throughout.
    for (auto [shift, flats] : {std::pair{3, std::optional<bool>(true)}, std::pair{4, std::optional<bool>()},
                                std::pair{8, std::optional<bool>(true)}, std::pair{9, std::optional<bool>()}}) {
        if (minor) {
            addAll(c, key, key.key.tonic + shift, kMediantMinor, flats, "chromatic mediant");
        } else {
            addAll(c, key, key.key.tonic + shift, kMediantMajor, flats, "chromatic mediant");
        }
    }
}

// Numeral part (I, V, i, v, b, #, + and any non-ASCII character) and quality suffix of a token.
std::pair<std::string, std::string> splitNumeral(std::string const& token) {
    // Scanning stops at the first ASCII character outside the numeral set, so "bVII7" splits into
    // "bVII" and "7" and "iim7b5" into "ii" and "m7b5".
    std::size_t i = 0;
    while (i < token.size()) {
        auto const c = static_cast<unsigned char>(token[i]);
        if (c >= 0x80 || c == 'I' || c == 'V' || c == 'i' || c == 'v' || c == 'b' || c == '#' || c == '+') {
            ++i;
        } else {
            break;
        }
    }
    return {token.substr(0, i), token.substr(i)};
}

std::vector<std::string> alternativesOf(std::string const& s) {
    static std::map<std::string, std::vector<std::string>> const table{
        {"6", {"maj7", "maj9"}}, {"69", {"maj7", "maj9"}}, {"9", {"7"}}, {"m9", {"m7", "m6", "m69"}},
        {"m6", {"m7", "m9"}}, {"m69", {"m7", "m9"}}, {"m7", {"m9", "m6"}}, {"13", {"9", "7"}},
        {"sus4", {"sus2"}}, {"sus2", {"sus4"}}, {"add9", {"maj9", "maj7", "6", "69"}}, {"maj9", {"maj7", "6", "69"}},
        {"maj7", {"maj9", "6"}}, {"7", {"9", "13"}}, {"mM9", {"mM7", "m7"}}, {"mM7", {"m7"}}};
    // A listed suffix returns its wider forms. Otherwise any suffix starting with an
    // altered-dominant prefix widens to "7", and anything else has no alternatives.
    if (auto const found = table.find(s); found != table.end()) return found->second;
    for (std::string_view prefix : {"7#11", "7b13", "7#9", "7b9", "7#5", "7b5"}) {
        if (s.starts_with(prefix)) return {"7"};
    }
    return {};
}

std::string lastResortOf(std::string const& s) {
    // Each suffix steps once toward a plainer chord: "maj9" becomes "maj7", "m7" becomes "m", and
    // "maj7" becomes the plain triad. Any other suffix containing '7' except "7" itself, e.g.
    // "m7b5", becomes "7"; "7" and the rest become the empty suffix.
    if (s == "6" || s == "69" || s == "add9" || s == "maj9") return "maj7";
    if (s == "m9" || s == "m6" || s == "m69") return "m7";
    if (s == "m7") return "m";
    if (s == "13" || s == "9") return "7";
    if (s == "maj7") return "";
    if (s != "7" && s.find('7') != std::string::npos) return "7";
    return "";
}

}  // namespace

std::string lookupCoverage(ChordCorpusTables const& major, ChordCorpusTables const& minor) {
    // followerCount counts the bigram entries leaving each token, and followers holds every token
    // reached by some bigram. A token in both is reported as a row.
    struct Lookups {
        std::map<std::string, std::size_t> followerCount;
        std::set<std::string> followers;
        std::string state(std::string const& token) const {
            if (followerCount.contains(token)) return "row";
            if (followers.contains(token)) return "follower";
            return "absent";
        }
        std::size_t rowSize(std::string const& token) const {
            auto const found = followerCount.find(token);
            return found == followerCount.end() ? 0 : found->second;
        }
    };
    auto lookupsOf = [](ChordCorpusTables const& tables) {
        Lookups lookups;
        for (auto const& b : tables.bigrams) {
            // Bigram ends are indices into the tables' string list, resolved here to the token
            // text.
            ++lookups.followerCount[tables.strings[b.from]];
            lookups.followers.insert(tables.strings[b.to]);
        }
        return lookups;
    };
    struct ModeCoverage {
        std::string mode;
        Lookups lookups;
        Coverage coverage;
    };
    std::array<ModeCoverage, 2> modes{ModeCoverage{"major", lookupsOf(major), {}}, ModeCoverage{"minor", lookupsOf(minor), {}}};
    // C major (tonic 0, spelled "C") and A minor (tonic 9, spelled "A") are each checked against
    // their own mode's tables.
    collect(modes[0].coverage, {Key{0, Mode::Major, MinorScaleType::Natural}, "C"});
    collect(modes[1].coverage, {Key{9, Mode::Minor, MinorScaleType::Natural}, "A"});

    std::string out;
    out += "# Tokens of the rule-based suggestion generators' chords in C major (looked up in cc.bin) and in\n";
    out += "# A minor (looked up in cc-minor.bin), as scoring looks them up: row = has followers,\n";
    out += "# follower = only reached, absent = not in that corpus (probability 0).\n";
    for (auto const& m : modes) {
        std::map<std::string, std::size_t> totals;
        // Totals count distinct tokens per state; operator[] makes a state with no tokens read as
        // 0.
        for (auto const& [token, generators] : m.coverage.tokens) ++totals[m.lookups.state(token)];
        out += "# totals " + m.mode + ": row " + std::to_string(totals["row"]) + ", follower " +
               std::to_string(totals["follower"]) + ", absent " + std::to_string(totals["absent"]) + "\n";
    }
    for (auto const& m : modes) {
        for (auto const& [token, generators] : m.coverage.tokens) {
            // Each line holds the mode, token and state, then the generator names comma-separated
            // in the set's alphabetical order.
            out += m.mode + '\t' + token + '\t' + m.lookups.state(token) + '\t';
            bool first = true;
            for (auto const& g : generators) {
                out += (first ? "" : ", ") + g;
                first = false;
            }
            out += '\n';
        }
    }
    out += "# Widening lookups for those tokens with fewer than 5 followers: numeral + alternative suffix,\n";
    out += "# then numeral + last-resort suffix.\n";
    for (auto const& m : modes) {
        for (auto const& [token, generators] : m.coverage.tokens) {
            // Only tokens with fewer than five bigram entries get a widening line; follower-only
            // and absent tokens have zero and are always included.
            if (m.lookups.rowSize(token) >= 5) continue;
            auto const [numeral, suffix] = splitNumeral(token);
            std::string line = m.mode + '\t' + token + '\t';
            for (auto const& alt : alternativesOf(suffix)) line += numeral + alt + "=" + m.lookups.state(numeral + alt) + ' ';
            std::string const last = lastResortOf(suffix);
            // The last-resort entry is left out only when the suffix is empty, since its last
            // resort is then empty too. For "V7" it still reports "last:V".
            if (!(last.empty() && suffix.empty())) line += "last:" + numeral + last + "=" + m.lookups.state(numeral + last);
            out += line + '\n';
        }
    }
    return out;
}

}  // namespace tonquill::corpus_tool
