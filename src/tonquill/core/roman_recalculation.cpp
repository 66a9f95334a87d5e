/*
 * Recalculates the Roman numerals of a request's chords in a target key.
 * readRomanRecalculationSettings validates the key and options before any chord is read. Each
 * entry is then parsed in input order, moved into the parallel mode when the mode changed,
 * respelled and analysed into an output object. The first chord that fails ends the whole request
 * with an invalid_chord payload carrying its index. Every reply, success or error, is typed
 * recalculate_romans_result and has the request id attached.
 */
#include "tonquill/core/roman_recalculation.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "tonquill/core/roman_recalculation_request.hpp"
#include "tonquill/core/transposition_chord_entries.hpp"
#include "tonquill/document/echoed_input.hpp"
#include "tonquill/document/request_id.hpp"
#include "tonquill/theory/key_context_spelling.hpp"
#include "tonquill/theory/note_spelling.hpp"
#include "tonquill/theory/quality_family.hpp"
#include "tonquill/theory/roman_rendering.hpp"
#include "tonquill/voicing/request_options.hpp"

namespace tonquill {

namespace {

using nlohmann::json;

CoreReply recalculateReply(json payload, std::string const& requestId) {
    return CoreReply{"recalculate_romans_result", attachRequestId(std::move(payload), requestId)};
}

// The "chord" member is added only once a symbol has been read, so an entry that is neither a
// string nor {symbol} reports only error, code and index.
json chordFailure(std::string const& message, std::size_t index, std::string const* symbol) {
    json payload = {{"error", message}, {"code", "invalid_chord"}, {"index", index}};
    if (symbol != nullptr) payload["chord"] = *symbol;
    return payload;
}

// The output entry of one chord, or the error payload of its first failure.
struct ChordOutcome {
    json payload;
    bool failed = false;
};

// Each step can fail on its own: reading the symbol, parsing it, the parallel-mode move, the root
// spelling and the bass spelling. The first failure returns at once, and later fields are never
// computed.
ChordOutcome recalculateChord(RomanRecalculationSettings const& settings, json const& entry,
                                          std::size_t i) {
    std::string symbol;
    if (!readChordEntrySymbol(entry, symbol)) {
        return {chordFailure("Invalid chord entry: expected string or {symbol}", i, nullptr), true};
    }
    // The lambda captures symbol by reference, so every failure after the read reports the symbol
    // as it was read.
    auto fail = [&](std::string const& message) { return ChordOutcome{chordFailure(message, i, &symbol), true}; };
    auto const chord = Chord::parse(symbol);
    if (!chord) return fail("Invalid chord at index " + std::to_string(i) + ": " + echoedInput(symbol));

    Key const& key = settings.parallel.newKey;
    PitchClass root = chord->root;
    std::string quality = chord->quality.symbol;
    std::optional<PitchClass> bass = chord->bass;
    std::optional<std::string> movedNumeral;
    std::string displayRoot;
    // Names are spelled from the key when the mode changes or respelling is asked for. Otherwise
    // the spelling keeps the letter the chord text was written on.
    bool const keyNames = settings.modeChanged || settings.respell;
    if (settings.modeChanged) {
        // The move rewrites root, quality and bass in place, so the spelling, degree and category
        // below all see the moved chord, not the parsed one.
        movedNumeral = transformChordToParallelMode(settings.parallel, *chord, root, quality, bass);
        if (!movedNumeral) {
            return fail("Could not derive functional Roman for parallel transform at index " + std::to_string(i));
        }
    }
    if (keyNames) {
        displayRoot = chromaticNoteName(key, root, settings.preferFlats, settings.simplify);
    } else {
        displayRoot = spellPitchClassOnLetter(root, extractRootSpellingToken(chord->text));
    }
    // An empty spelling is the signal that no display name could be made for this root.
    if (displayRoot.empty()) return fail("Could not derive display spelling for chord at index " + std::to_string(i));

    json output = json::object();
    output["root"] = displayRoot;
    output["quality"] = quality;
    std::string outSymbol = displayRoot + quality;
    std::string displayBass;
    if (bass) {
        // In key-name mode the bass is spelled as a tone of the moved chord. Otherwise it keeps
        // the letter written after the slash.
        displayBass = keyNames ? chordToneNoteName(key, ChordLike{root, quality, bass}, *bass, settings.preferFlats,
                                                   settings.simplify)
                               : spellPitchClassOnLetter(*bass, extractSlashBassSpellingToken(chord->text));
        if (displayBass.empty()) {
            return fail("Could not derive display bass spelling for chord at index " + std::to_string(i));
        }
        outSymbol += '/';
        outSymbol += displayBass;
        output["bass"] = displayBass;
    }
    output["degree"] = key.scaleDegree(root);
    if (settings.modeChanged) {
        // After a mode change the numeral comes from the move itself, with the displayed slash
        // bass appended. Otherwise it is derived from the final output symbol in the analysis key.
        std::string numeral = std::move(*movedNumeral);
        if (bass) numeral += "/" + displayBass;
        output["roman"] = std::move(numeral);
    } else {
        output["roman"] = deriveRomanNumeralForSymbol(outSymbol, settings.parallel.analysisKey);
    }
    // The category is taken from the possibly moved quality, with its intervals in canonical form.
    output["category"] = chordVariantFamily(ChordQuality{quality, chordIntervalsCanonical(quality)});
    output["symbol"] = std::move(outSymbol);
    return {std::move(output), false};
}

}  // namespace

CoreReply recalculateRomansCore(json const& request) {
    std::string const requestId = requestIdOf(request);
    auto read = readRomanRecalculationSettings(request);
    // A settings error is returned as its payload with only the request id added; no chord has
    // been looked at yet.
    if (auto* error = std::get_if<json>(&read)) return recalculateReply(std::move(*error), requestId);
    auto const& settings = std::get<RomanRecalculationSettings>(read);

    json chords = json::array();
    // The settings reader has already confirmed "chords" is an array, so this lookup and size()
    // work on an array.
    json const& entries = request["chords"];
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // Chords built before a failure are discarded, because the error payload replaces the
        // whole reply.
        ChordOutcome outcome = recalculateChord(settings, entries[i], i);
        if (outcome.failed) return recalculateReply(std::move(outcome.payload), requestId);
        chords.push_back(std::move(outcome.payload));
    }
    // The reply key carries the spelled tonic, not the root text as sent, plus the mode text as
    // sent.
    json key = {{"root", settings.tonicName},
                {"mode", settings.modeText},
                {"minorScaleType",
                 settings.parallel.newKey.minorScaleType == MinorScaleType::Melodic ? "melodic" : "natural"}};
    return recalculateReply(json{{"chords", std::move(chords)}, {"key", std::move(key)}}, requestId);
}

CoreReply handleRecalculateRomans(json const& request) { return recalculateRomansCore(request); }

}  // namespace tonquill
