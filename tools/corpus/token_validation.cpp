/*
 * Decides whether a roman-numeral corpus token may enter the data. A token must pass three checks
 * in order: a byte-level shape check, parsing and rendering in every validation key, and a round
 * trip back to the same text in every key of its mode. The key sets are built once, on first use,
 * and held in function-local statics. isCorpusTokenUsable runs the three checks together and
 * stores each verdict per token and mode.
 */
#include "corpus/token_validation.hpp"

#include <array>
#include <cstdint>
#include <map>
#include <stdexcept>

#include "tonquill/generation/corpus/chord_tone_letters.hpp"
#include "tonquill/generation/corpus/roman.hpp"
#include "tonquill/theory/chord.hpp"
#include "tonquill/theory/key_context_spelling.hpp"
#include "tonquill/theory/roman_numeral_parse.hpp"

namespace tonquill::corpus_tool {
namespace {

constexpr std::array<std::string_view, 12> kUsualNames{"C", "Db", "D", "Eb", "E", "F", "F#", "G", "Ab", "A", "Bb", "B"};
// Differs from kUsualNames only where the minor tonic is usually sharp: C# and G# instead of Db
// and Ab.
constexpr std::array<std::string_view, 12> kMinorNames{"C", "C#", "D", "Eb", "E", "F", "F#", "G", "G#", "A", "Bb", "B"};

std::vector<SpelledKey> makeValidationKeys() {
    std::vector<SpelledKey> keys;
    // Three mode and scale pairs, each with 12 tonics, and melodic minor appears only in this set.
    for (auto [mode, scale] : {std::pair{Mode::Major, MinorScaleType::Natural}, std::pair{Mode::Minor, MinorScaleType::Natural},
                               std::pair{Mode::Minor, MinorScaleType::Melodic}}) {
        for (int pc = 0; pc < 12; ++pc) {
            Key const key{static_cast<PitchClass>(pc), mode, scale};
            keys.push_back({key, std::string(kFlatNoteNames[static_cast<std::size_t>(pc)])});
            // A pitch class whose sharp and flat names differ is added twice, once with each root
            // spelling.
            if (kSharpNoteNames[static_cast<std::size_t>(pc)] != kFlatNoteNames[static_cast<std::size_t>(pc)]) {
                keys.push_back({key, std::string(kSharpNoteNames[static_cast<std::size_t>(pc)])});
            }
        }
    }
    return keys;
}

std::vector<SpelledKey> makeRoundTripKeys(Mode mode) {
    std::vector<SpelledKey> keys;
    for (int pc = 0; pc < 12; ++pc) {
        // Each tonic gets one conventional name per mode, so a round trip is checked against a
        // single spelling.
        auto const& names = mode == Mode::Major ? kUsualNames : kMinorNames;
        keys.push_back({Key{static_cast<PitchClass>(pc), mode, MinorScaleType::Natural},
                        std::string(names[static_cast<std::size_t>(pc)])});
    }
    return keys;
}

}  // namespace

std::vector<SpelledKey> const& validationKeys() {
    static std::vector<SpelledKey> const keys = makeValidationKeys();
    return keys;
}

std::vector<SpelledKey> const& roundTripKeys(Mode mode) {
    static std::vector<SpelledKey> const major = makeRoundTripKeys(Mode::Major);
    static std::vector<SpelledKey> const minor = makeRoundTripKeys(Mode::Minor);
    return mode == Mode::Major ? major : minor;
}

bool hasCorpusTokenShape(std::string const& token) {
    // Token length must be 1 to 255 bytes.
    if (token.empty() || token.size() > 255) return false;
    for (char c : token) {
        auto const byte = static_cast<unsigned char>(c);
        // byte <= 0x20 rejects space and every control byte; 0x7F rejects DEL.
        if (c == ',' || byte <= 0x20 || byte == 0x7F) return false;
    }
    return true;
}

std::optional<std::string> chordSymbolOfToken(std::string const& token, SpelledKey const& key) {
    auto const parsed = parseExtendedRomanDetailed(token, key.key);
    if (!parsed) return std::nullopt;
    RomanAnalysisKey const analysisKey{key.key, key.rootSpelling};
    // The token's own spelling preference picks flats or sharps, and it is used for both the chord
    // and its bass.
    auto const preferFlats = romanTokenSpellingPreference(token);
    auto const spelled = renderDerivedChordForKey(parsed->chord, analysisKey, false, preferFlats,
                                                  chordToneBassPlacement(parsed->chord, analysisKey, preferFlats));
    if (!spelled) return std::nullopt;
    return spelled->spelledSymbol;
}

bool parsesAndRendersEverywhere(std::string const& token) {
    for (auto const& key : validationKeys()) {
        // Fails on the first key in which the token cannot be read.
        if (!chordSymbolOfToken(token, key)) return false;
    }
    return true;
}

bool roundTripsInMode(std::string const& token, Mode mode) {
    for (auto const& key : roundTripKeys(mode)) {
        auto const symbol = chordSymbolOfToken(token, key);
        if (!symbol) return false;
        auto const chord = Chord::parse(*symbol);
        if (!chord) return false;
        // A thrown runtime_error means the chord cannot be named back in this key, so the token
        // fails.
        try {
            // The comparison is exact, so a token that comes back with a different spelling also
            // fails.
            if (corpusRomanForChord(*chord, key.key, key.rootSpelling) != token) return false;
        } catch (std::runtime_error const&) {
            return false;
        }
    }
    return true;
}

bool isCorpusTokenUsable(std::string const& token, Mode mode) {
    // Import reads tens of thousands of chords over a few thousand distinct tokens.
    // Per token: 0 unknown, 1 usable, 2 unusable, for major and minor.
    static std::map<std::string, std::array<std::uint8_t, 2>, std::less<>> cache;
    auto found = cache.find(token);
    if (found == cache.end()) found = cache.emplace(token, std::array<std::uint8_t, 2>{0, 0}).first;
    // The verdict is a reference into the map entry and stays valid because std::map does not move
    // its nodes.
    auto& verdict = found->second[mode == Mode::Major ? 0 : 1];
    if (verdict == 0) {
        // The checks run cheapest first, and && stops at the first one that fails.
        bool const usable = hasCorpusTokenShape(token) && parsesAndRendersEverywhere(token) && roundTripsInMode(token, mode);
        verdict = usable ? 1 : 2;
    }
    return verdict == 1;
}

}  // namespace tonquill::corpus_tool
