/*
 * Builds the "get_diatonic_chords" reply. It first checks and reads the key, extension, spelling
 * and voicing members. It then spells each diatonic chord in the request key and takes its numeral
 * in the analysis key, which may be a second key. Finally it names all twelve pitch classes for
 * the key selector. Every early exit goes through diatonicError, so failure replies keep the same
 * type.
 */
#include "tonquill/core/diatonic_chords_request.hpp"

#include <optional>
#include <string>
#include <vector>

#include "tonquill/core/request_members.hpp"
#include "tonquill/document/echoed_input.hpp"
#include "tonquill/document/request_id.hpp"
#include "tonquill/theory/chord.hpp"
#include "tonquill/theory/chord_quality.hpp"
#include "tonquill/theory/diatonic_chords.hpp"
#include "tonquill/theory/key_context_spelling.hpp"
#include "tonquill/theory/note_spelling.hpp"
#include "tonquill/theory/pitch.hpp"
#include "tonquill/theory/quality_family.hpp"
#include "tonquill/theory/roman_rendering.hpp"
#include "tonquill/voicing/request_options.hpp"
#include "tonquill/voicing/voicing_midi.hpp"
#include "tonquill/voicing/voicing_style.hpp"

namespace tonquill {

namespace {

// The error payload gets an empty "chords" array, so a client can read chords on failure too. The
// request ID is attached as on success.
CoreReply diatonicError(nlohmann::json payload, std::string const& requestId) {
    payload["chords"] = nlohmann::json::array();
    return CoreReply{"diatonic_chords", attachRequestId(std::move(payload), requestId)};
}

// Checks that the member is present and is a string. This lets a missing or non-string root or
// mode return missing_key_context instead of throwing on get_ref.
bool isStringMember(nlohmann::json const& request, char const* key) {
    auto const it = request.find(key);
    return it != request.end() && it->is_string();
}

// Minor keys get "m" appended, so "A" with Minor gives "Am". This is the tonic chord symbol whose
// numeral is asked for.
std::string tonicSymbol(std::string const& root, Mode mode) { return mode == Mode::Minor ? root + "m" : root; }

// The key the Roman numerals are taken in: the request key, or the "relativeToRoot" key.
RomanAnalysisKey romanKeyOf(nlohmann::json const& request, RomanAnalysisKey const& chordKey) {
    if (!request.contains("relativeToRoot")) return chordKey;
    std::string const rootText = requestString(request, "relativeToRoot");
    // Only the exact text "minor" selects minor, and a missing mode counts as major.
    std::string const modeText = request.value("relativeToMode", std::string("major"));
    std::optional<PitchClass> const tonic = parsePitchClass(rootText);
    // An unparsable relative root falls back to the request key without any error.
    if (!tonic) return chordKey;
    Mode const mode = modeText == "minor" ? Mode::Minor : Mode::Major;
    // A minor relative key inherits the request key's minor scale type, while a major one always
    // takes Natural.
    MinorScaleType const scale = mode == Mode::Minor ? chordKey.key.minorScaleType : MinorScaleType::Natural;
    return RomanAnalysisKey{Key{*tonic, mode, scale}, extractRootSpellingToken(rootText)};
}

}  // namespace

CoreReply handleGetDiatonicChords(nlohmann::json const& request) {
    std::string const requestId = requestIdOf(request);
    if (!request.is_object() || !isStringMember(request, "root") || !isStringMember(request, "mode")) {
        return diatonicError({{"error", "Missing key context"}, {"code", "missing_key_context"}}, requestId);
    }
    // get_ref cannot throw here because the check above has already proven both members are
    // strings.
    std::string const& rootText = request["root"].get_ref<std::string const&>();
    std::optional<PitchClass> const tonic = parsePitchClass(rootText);
    // The bad root is passed through echoedInput before it is placed in the error text.
    if (!tonic) return diatonicError({{"error", "Invalid key root: " + echoedInput(rootText)}}, requestId);

    Mode const mode = request["mode"].get_ref<std::string const&>() == "minor" ? Mode::Minor : Mode::Major;
    // Only "melodic" selects the melodic scale. A missing member or any other text gives natural.
    MinorScaleType const scale = request.contains("minorScaleType") && requestString(request, "minorScaleType") == "melodic"
                                     ? MinorScaleType::Melodic
                                     : MinorScaleType::Natural;
    Key const key{*tonic, mode, scale};
    int extension = requestInt32(request, "diatonicExtension", 7);
    // Only 3 and 9 are kept, and every other value becomes 7, so 5 or 0 asks for sevenths.
    if (extension != 3 && extension != 9) extension = 7;

    std::string spellingError;
    // On failure the parser leaves its message in spellingError, and that message becomes the
    // reply's error.
    std::optional<DisplaySpellingOptions> const spelling =
        parseDisplaySpellingOptions(request, key, rootText, spellingError);
    if (!spelling) return diatonicError({{"error", spellingError}}, requestId);

    // Keeps the root as the user spelled it, so spelled chord symbols and the relationship numeral
    // follow that spelling.
    RomanAnalysisKey const chordKey{key, extractRootSpellingToken(rootText)};
    RomanAnalysisKey const romanKey = romanKeyOf(request, chordKey);

    std::string const styleText = request.value("voicingStyle", std::string("closed"));
    // An unknown style name falls back to Closed silently. Octave is clamped to 0..7 and transpose
    // to -48..48, so an octave of 9 becomes 7.
    VoicingStyle const style = parseVoicingStyle(styleText).value_or(VoicingStyle::Closed);
    int const octave = requestClampedInt32(request, "octave", kDefaultVoicingOctave, 0, 7);
    bool const dropBass = requestBool(request, "drop_bass", false);
    int const transpose = requestClampedInt32(request, "semitone_transpose", 0, -48, 48);
    VoicingOptions const options{0, dropBass, 0};

    nlohmann::json chords = nlohmann::json::array();
    // Chords are spelled in chordKey, but their numerals are taken in romanKey, which is the
    // relative key when one was given.
    for (DiatonicChord const& diatonic : diatonicChords(key, scale, extension)) {
        std::optional<DerivedChordSpelling> const spelled = renderDerivedChordForKey(
            ChordLike{diatonic.root, diatonic.quality, std::nullopt}, chordKey, false, std::nullopt, std::nullopt);
        // One chord that cannot be rendered discards the whole list built so far and sends only
        // the error.
        if (!spelled) {
            return diatonicError({{"error", "Could not render diatonic chord"}, {"code", "invalid_diatonic_chord"}},
                                 requestId);
        }
        // A canonical ChordQuality is built here because both the colour family and the MIDI
        // voicing need the full quality with its intervals.
        ChordQuality const quality{diatonic.quality, chordIntervalsCanonical(diatonic.quality)};
        Chord const chord{diatonic.root, quality, std::nullopt, {}};
        chords.push_back({
            {"symbol", spelled->spelledSymbol},
            {"roman", deriveRomanNumeralForSymbol(spelled->spelledSymbol, romanKey)},
            {"degree", diatonic.degree},
            {"root", extractRootSpellingToken(spelled->spelledSymbol)},
            {"quality", diatonic.quality},
            {"colorCategory", chordVariantFamily(quality)},
            {"notes", voiceChordToMidi(chord, style, octave, options, transpose)},
        });
    }

    nlohmann::json keyNames = nlohmann::json::array();
    nlohmann::json keyRomans = nlohmann::json::object();
    // Names each pitch class 0..11 in the analysis key using the requested flat and simplification
    // options. keyRomans maps each name to its tonic chord's numeral in romanKey's mode.
    for (int pc = 0; pc < 12; ++pc) {
        std::string name = chromaticNoteName(romanKey.key, static_cast<PitchClass>(pc), spelling->useFlats,
                                             spelling->simplifyAccidentals);
        keyRomans[name] = deriveRomanNumeralForSymbol(tonicSymbol(name, romanKey.key.mode), romanKey);
        keyNames.push_back(std::move(name));
    }

    // Without relativeToRoot, romanKey equals chordKey, so relationshipRoman is the numeral of the
    // key's own tonic chord.
    nlohmann::json payload = {
        {"chords", std::move(chords)},
        {"relationshipRoman", deriveRomanNumeralForSymbol(tonicSymbol(chordKey.rootSpelling, mode), romanKey)},
        {"keyRomans", std::move(keyRomans)},
        {"keyNames", std::move(keyNames)},
    };
    return CoreReply{"diatonic_chords", attachRequestId(std::move(payload), requestId)};
}

}  // namespace tonquill
