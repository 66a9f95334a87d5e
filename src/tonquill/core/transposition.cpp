/*
 * Transposes a progression's chords by a semitone shift and answers with their analysis in the
 * resulting key. transformProgressionCore first checks the chords array and key context and builds
 * the source key. It takes the shift from "semitones", or from targetRoot when that is present.
 * All chord entries are read before any is analysed; then they are either analysed in place for a
 * zero shift or transposed. With keyLinked, which defaults to true, the key moves with the chords;
 * otherwise the key object is echoed. accumulateTransposeOffset adds shifts with int32 saturation.
 */
#include "tonquill/core/transposition.hpp"

#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tonquill/core/progression_chord_analysis.hpp"
#include "tonquill/core/progression_key_fields.hpp"
#include "tonquill/core/transposition_chord_entries.hpp"
#include "tonquill/core/transposition_item.hpp"
#include "tonquill/document/json_read.hpp"
#include "tonquill/document/request_id.hpp"
#include "tonquill/theory/key_context_spelling.hpp"
#include "tonquill/theory/note_spelling.hpp"
#include "tonquill/theory/pitch.hpp"
#include "tonquill/voicing/request_options.hpp"

namespace tonquill {

namespace {

using nlohmann::json;

// Every reply, success or error, is typed transpose_result and carries the request id.
CoreReply transposeReply(json payload, std::string const& requestId) {
    return CoreReply{"transpose_result", attachRequestId(std::move(payload), requestId)};
}

CoreReply transposeError(std::string const& message, std::string const& requestId) {
    return transposeReply(json{{"error", message}}, requestId);
}

// Only root and mode are required to be strings; minorScaleType is not checked here.
bool hasKeyContext(json const& request) {
    auto const it = request.find("key");
    if (it == request.end() || !it->is_object()) return false;
    auto const root = it->find("root");
    auto const mode = it->find("mode");
    return root != it->end() && root->is_string() && mode != it->end() && mode->is_string();
}

// "semitones" as a saturated int32: a fraction truncates, a boolean counts 0 or 1, any other
// type is the library's type error.
std::int32_t readSemitones(json const& request) {
    auto const it = request.find("semitones");
    // An absent "semitones" means no shift.
    if (it == request.end()) return 0;
    return readJsonInt32(*it);
}

}  // namespace

CoreReply transformProgressionCore(json const& request) {
    std::string const requestId = requestIdOf(request);
    if (!request.is_object() || !request.contains("chords") || !request["chords"].is_array()) {
        return transposeError("Missing chords array", requestId);
    }
    if (!hasKeyContext(request)) {
        return transposeReply(json{{"error", "Missing key context"}, {"code", "missing_key_context"}}, requestId);
    }
    json const& keyObject = request["key"];
    std::string const& rootText = keyObject["root"].get_ref<std::string const&>();
    std::string const& modeText = keyObject["mode"].get_ref<std::string const&>();
    bool const melodic = isMelodicMinorRequested(keyObject);
    // Only the exact text "minor" selects minor mode; every other mode text builds a major key.
    bool const minor = modeText == "minor";
    // keyLinked defaults to true here.
    bool const keyLinked = request.value("keyLinked", true);

    auto const tonic = parsePitchClass(rootText);
    if (!tonic) return transposeError("Invalid key root", requestId);
    Key const sourceKey{*tonic, minor ? Mode::Minor : Mode::Major,
                        melodic ? MinorScaleType::Melodic : MinorScaleType::Natural};

    std::int32_t shift = readSemitones(request);
    // targetRoot replaces any "semitones" value, and get<std::string> throws the library's type
    // error if it is not a string. For tonic 9 and target 2 the shift is (2 - 9 + 12) % 12 = 5.
    if (request.contains("targetRoot")) {
        auto const target = parsePitchClass(request["targetRoot"].get<std::string>());
        if (!target) return transposeError("Invalid targetRoot", requestId);
        shift = (*target - *tonic + 12) % 12;
    }

    std::vector<TransformChordEntry> entries;
    std::string entryError;
    std::size_t errorIndex = 0;
    // Every entry is read before any analysis, so a bad entry fails the request with its index
    // before any output is built.
    if (!readTransformChordEntries(request["chords"], entries, entryError, errorIndex)) {
        return transposeReply(json{{"error", entryError}, {"code", "invalid_chord"}, {"index", errorIndex}},
                              requestId);
    }

    std::string const sourceRootToken = extractRootSpellingToken(rootText);
    json chords = json::array();
    std::string optionsError;

    // A zero shift parses the spelling options only to reject bad ones. The chords are analysed in
    // the source key, and the key is echoed as sent. A "semitones" of 12 is not zero and takes the
    // transposing path.
    if (shift == 0) {
        auto const options = parseDisplaySpellingOptions(request, sourceKey, rootText, optionsError);
        if (!options) return transposeError(optionsError, requestId);
        for (auto const& entry : entries) {
            chords.push_back(chordAnalysisToJson(entry.chord, sourceKey, sourceRootToken, true));
        }
        return transposeReply(json{{"chords", std::move(chords)}, {"key", keyObject}, {"semitones", 0}}, requestId);
    }

    Key targetKey = sourceKey;
    // % binds tighter than +, and shift % 12 keeps the sign of shift; for example, -14 % 12 == -2.
    // The sum handed to pitchClassOfSemitones can therefore be negative.
    if (keyLinked) targetKey.tonic = static_cast<PitchClass>(pitchClassOfSemitones(*tonic + shift % 12));
    // Linked keys pass an empty root token to the options. Unlinked keys pass the source root
    // text, whose spelling is kept.
    std::string const optionsToken = keyLinked ? std::string() : rootText;
    auto const options = parseDisplaySpellingOptions(request, targetKey, optionsToken, optionsError);
    if (!options) return transposeError(optionsError, requestId);
    std::string const targetRootName =
        keyLinked ? scaleNoteName(targetKey, 1, options->useFlats, options->simplifyAccidentals) : rootText;

    // Each chord is transposed by the full shift, not by shift % 12.
    for (auto const& entry : entries) {
        chords.push_back(transposedChordToJson(entry, sourceKey, sourceRootToken, targetKey, targetRootName, shift,
                                               options->simplifyAccidentals));
    }
    // Unlinked transposes echo the key object as sent. Linked ones rebuild it with the new spelled
    // root and an explicit minorScaleType.
    json key = keyObject;
    if (keyLinked) {
        key = json{{"root", targetRootName}, {"mode", modeText}, {"minorScaleType", melodic ? "melodic" : "natural"}};
    }
    return transposeReply(json{{"chords", std::move(chords)}, {"key", std::move(key)}, {"semitones", shift}},
                          requestId);
}

CoreReply handleTransposeProgression(json const& request) { return transformProgressionCore(request); }

std::int32_t accumulateTransposeOffset(std::int32_t offset, std::int32_t shift) noexcept {
    // The sum is formed in 64 bits, so two int32 values cannot overflow before the range checks.
    // For example, 2147483640 + 10 returns 2147483647.
    std::int64_t const sum = std::int64_t{offset} + shift;
    if (sum > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
    if (sum < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(sum);
}

}  // namespace tonquill
