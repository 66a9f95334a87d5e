/*
 * Decides whether one chord-corpus follower may take an inner position of the working progression.
 * evaluateSubstitutionFollower runs its rules in a fixed order: the Dark & Exotic vocabulary and
 * ♭II checks, the mode-tone check when modeTones is nonzero, the tonic-case check against the
 * key's mode, the genre's own rules, the repeated-numeral ordering and the same-token check. The
 * Dark & Exotic whole-progression trial, which copies the progression, comes last. modeFamilyTones
 * supplies the pitch-class mask that the mode-tone check reads.
 */
#include "tonquill/generation/local/substitution_follower.hpp"

#include <initializer_list>
#include <string_view>

#include "tonquill/generation/corpus/roman_tokens.hpp"
#include "tonquill/generation/local/generation_policy.hpp"
#include "tonquill/theory/chord_quality.hpp"
#include "tonquill/theory/music_glyphs.hpp"
#include "tonquill/theory/roman_numeral_parse.hpp"

namespace tonquill {

namespace {

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

bool containsAny(std::string_view text, std::initializer_list<std::string_view> parts) {
    for (auto const part : parts) {
        if (contains(text, part)) return true;
    }
    return false;
}

// A dominant colour in Pop + EDM: an extension or suspension on a chord that is not major-7th,
// minor or diminished.
bool isDominantColourSuffix(std::string_view suffix) {
    // An empty suffix (plain major) and any suffix holding "maj" are not dominant colour, so
    // "maj9" returns here before its digit could match.
    if (suffix.empty() || contains(suffix, "maj")) return false;
    // A leading 'm' or '-' marks a minor chord, and this also catches "m7b5". Since "maj" returned
    // above, an 'm' here always means minor.
    if (suffix.front() == 'm' || suffix.front() == '-') return false;
    if (containsAny(suffix, {"dim", "o", kDiminishedGlyph, kHalfDiminishedGlyph})) return false;
    // Only now do extension digits, "alt" or "sus" count: "7", "9sus4" and a bare "sus4" pass,
    // while "6" does not.
    return containsAny(suffix, {"7", "9", "11", "13", "alt", "sus"});
}

bool isPlainTriadSuffix(std::string_view suffix) {
    // These are the five spellings a plain major or minor triad suffix may take.
    return suffix.empty() || suffix == "-" || suffix == "m" || suffix == "maj" || suffix == "min";
}

bool passesPopEdm(std::string const& follower, std::string const& suffix, Mode mode) {
    // Pop + EDM refuses dominant colour and diminished chords in every mode; the "o" test matches
    // any suffix containing that letter.
    if (isDominantColourSuffix(suffix)) return false;
    if (containsAny(suffix, {"dim", "o", kDiminishedGlyph})) return false;
    // In minor the follower must also carry no chromatic prefix, and its numeral letters must be
    // one of the seven listed. Any form of ii therefore never passes in minor.
    if (mode != Mode::Minor) return true;
    if (follower.empty() || hasChromaticPrefix(follower)) return false;
    std::string const letters = romanNumeralLetters(follower);
    return letters == "i" || letters == "iv" || letters == "v" || letters == "V" || letters == "VI" ||
           letters == "III" || letters == "VII";
}

bool passesClassical(std::string const& follower, std::string const& suffix, std::string const& letters) {
    if (letters.empty()) return false;
    // Classical admits plain triads, any follower isDiminishedRoman accepts, and V7 as the only
    // seventh. A follower with no numeral letters always fails.
    return isPlainTriadSuffix(suffix) || isDiminishedRoman(follower) || (letters == "V" && suffix == "7");
}

bool passesClassicalMinor(std::string const& follower, std::string const& previous, std::string const& present,
                          std::string const& next) {
    int const fc = romanFunctionClass(follower);
    int const cc = romanFunctionClass(present);
    int const pc = romanFunctionClass(previous);
    // The follower must keep the function of the chord it replaces: predominant for predominant,
    // dominant for dominant, and tonic or submediant for either of those.
    if (fc == kNoFunction || cc == kNoFunction) return false;
    if (cc == kPredominantFunction && fc != kPredominantFunction) return false;
    if (cc == kDominantFunction && fc != kDominantFunction) return false;
    bool const tonicLike = fc == kTonicFunction || fc == kSubmediantFunction;
    if ((cc == kTonicFunction || cc == kSubmediantFunction) && !tonicLike) return false;
    // Outside a dominant slot, a plain "IV" is refused in minor.
    if (cc != kDominantFunction && follower == "IV") return false;
    // Two chromatic or subdominant chords may not sit side by side, so the follower fails when
    // either neighbour is also one.
    if (isChromaticOrSubdominantRoman(follower) &&
        (isChromaticOrSubdominantRoman(next) || isChromaticOrSubdominantRoman(previous))) {
        return false;
    }
    // A dominant follower may also not come straight after a dominant chord.
    return !(fc == kDominantFunction && pc == kDominantFunction);
}

// A repeated numeral must lose colour from left to right (Imaj7 then I). Numerals are read past
// accidentals in every spelling: our tokens write them as glyphs (♭III), and an ASCII-only reading
// would let ♭III ♭III through.
bool passesRepeatedNumeral(std::string const& follower, std::string const& previous, std::string const& next) {
    // A follower with no numeral letters has no colour order to keep.
    std::string const letters = romanNumeralLettersAfterAnyAccidental(follower);
    if (letters.empty()) return true;
    bool const samePrevious = romanNumeralLettersAfterAnyAccidental(previous) == letters;
    bool const sameNext = romanNumeralLettersAfterAnyAccidental(next) == letters;
    // Matching both neighbours would put the same numeral three times in a row, which is refused
    // outright.
    if (samePrevious && sameNext) return false;
    // In each call the earlier token is passed first, so colour is compared from left to right.
    if (samePrevious) return compareRomanTokens(previous, follower);
    if (sameNext) return compareRomanTokens(follower, next);
    return true;
}

// Every tone of the follower (root, quality, slash bass) lies in the template's mode, so a Lydian
// progression keeps its raised fourth and never meets the plain fourth.
bool staysInMode(std::string const& follower, SubstitutionFollowerContext const& context) {
    // The follower is read in a key with tonic 0, so its root and bass are semitones above the
    // tonic, which matches the bit positions of modeTones.
    auto const chord = parseExtendedRoman(follower, Key{0, context.mode, context.minorScaleType});
    if (!chord) return false;
    auto const quality = ChordQuality::fromSymbol(chord->quality);
    if (!quality) return false;
    // The wrap keeps negative sums in 0..11 before the bit test. With the Lydian mask, 6 (the
    // raised fourth) is set and 5 is not.
    auto const inMode = [&](int pc) { return ((context.modeTones >> (((pc % 12) + 12) % 12)) & 1u) != 0; };
    for (int const interval : quality->intervals) {
        // Each chord tone, the root plus each interval of the quality, must land in the mode. An
        // unreadable follower or quality has already failed above.
        if (!inMode(chord->root + interval)) return false;
    }
    return !chord->bass || inMode(*chord->bass);
}

// Returning false lets a caller reject and record the reason in one return statement.
bool rejectWith(std::string* reason, char const* text) {
    if (reason != nullptr) *reason = text;
    return false;
}

}  // namespace

// The mode family is tried before the subcategory, each normalised by normalizeNameKey, and the
// first name that matches a table entry wins. No match gives 0, which the evaluator treats as
// checking nothing.
std::uint16_t modeFamilyTones(std::string const& modeFamily, std::string const& subcategory) {
    struct Family {
        std::string_view name;
        std::uint16_t tones;
    };
    // Bits 0 2 3 5 7 9 10 are the Dorian scale, and so on.
    static constexpr Family kFamilies[] = {
        {"dorian", 0b0110'1010'1101},
        {"lydian", 0b1010'1101'0101},
        {"mixolydian", 0b0110'1011'0101},
    };
    for (std::string const* name : {&modeFamily, &subcategory}) {
        std::string const key = normalizeNameKey(*name);
        for (auto const& family : kFamilies) {
            if (family.name == key) return family.tones;
        }
    }
    return 0;
}

bool evaluateSubstitutionFollower(std::string const& follower, SubstitutionFollowerContext const& context,
                                  std::string* reason) {
    // These unchecked reads need position ≥ 1 and position + 1 < working.size(), which is the
    // inner-position rule of the context.
    std::string const& previous = context.working[context.position - 1];
    std::string const& present = context.working[context.position];
    std::string const& next = context.working[context.position + 1];

    bool const darkExotic = context.rules == GenreRules::DarkExotic;
    if (darkExotic) {
        // In Dark & Exotic a null vocabulary rejects every follower.
        if (context.vocabulary == nullptr || !context.vocabulary->contains(follower)) {
            return rejectWith(reason, "outside subcategory vocabulary");
        }
        if (isFlatTwoRoman(follower)) return rejectWith(reason, "would introduce a new bII position");
    }

    // From here until the Dark & Exotic trial, every rejection leaves *reason as it was.
    if (context.modeTones != 0 && !staysInMode(follower, context)) return false;

    std::string const letters = romanNumeralLetters(follower);
    // A major tonic in a minor key, or a minor tonic in a major key, is refused in every genre.
    if (letters == "I" && context.mode == Mode::Minor) return false;
    if (letters == "i" && context.mode == Mode::Major) return false;

    std::string const suffix = romanTokenSuffix(follower);
    switch (context.rules) {
        case GenreRules::Plain:
        case GenreRules::DarkExotic:  // its vocabulary and trial rules come before and after
        case GenreRules::LightDreamy:  // its mode rule came first, through modeTones
            break;
        case GenreRules::PopEdm:
            if (!passesPopEdm(follower, suffix, context.mode)) return false;
            break;
        case GenreRules::JazzNeoSoul:
            // Jazz & Neo-Soul demands colour, so a follower with a numeral but a plain triad
            // suffix is refused.
            if (!letters.empty() && isPlainTriadSuffix(suffix)) return false;
            break;
        case GenreRules::Classical:
            if (!passesClassical(follower, suffix, letters)) return false;
            if (context.mode == Mode::Minor && !passesClassicalMinor(follower, previous, present, next)) return false;
            break;
    }

    if (!passesRepeatedNumeral(follower, previous, next)) return false;
    // A follower identical to the chord it would replace changes nothing and is refused.
    if (follower == present) return false;

    if (darkExotic) {
        // The trial puts this follower into a copy of the progression, leaving context.working
        // untouched, and judges that copy against the unsubstituted template.
        std::vector<std::string> trial = context.working;
        trial[context.position] = follower;
        // A null mode family or subcategory pointer is passed on as this empty string.
        static std::string const kNone;
        std::string const& modeFamily = context.modeFamily != nullptr ? *context.modeFamily : kNone;
        std::string const& subcategory = context.subcategory != nullptr ? *context.subcategory : kNone;
        if (!local_generation_policy::acceptsDarkExoticTrial(context.baseline, trial, modeFamily, subcategory,
                                                             context.mode, reason)) {
            return false;
        }
    }
    return true;
}

}  // namespace tonquill
