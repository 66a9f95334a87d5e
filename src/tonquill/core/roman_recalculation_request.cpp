/*
 * Validates a Roman recalculation request member by member and builds its settings. These cover
 * the target key, the display spelling options, the spelled tonic and the old key for a
 * parallel-mode change. The first failing check returns its own error payload, with a code where
 * one is given. Check order therefore decides which error a request with several faults receives.
 * modeChanged ends up true only when keyLinked is set and oldMode differs from the target mode.
 */
#include "tonquill/core/roman_recalculation_request.hpp"

#include <optional>
#include <utility>

#include "tonquill/core/progression_key_fields.hpp"
#include "tonquill/document/echoed_input.hpp"
#include "tonquill/theory/key_context_spelling.hpp"
#include "tonquill/theory/note_spelling.hpp"
#include "tonquill/voicing/request_options.hpp"

namespace tonquill {

namespace {

using nlohmann::json;

// Without a code the payload holds only "error", as for a bad key root or a spelling-option error.
json failure(std::string const& message, char const* code = nullptr) {
    json payload = {{"error", message}};
    if (code != nullptr) payload["code"] = code;
    return payload;
}

bool isStringMember(json const& object, char const* name) {
    auto const it = object.find(name);
    return it != object.end() && it->is_string();
}

// A present member must be one of two texts; absent passes.
bool presentMemberIsOneOf(json const& object, char const* name, char const* first, char const* second) {
    auto const it = object.find(name);
    if (it == object.end()) return true;
    // An absent member passes; a present member must be a string equal to one of the two texts. A
    // non-string such as null fails.
    return it->is_string() && (*it == first || *it == second);
}

bool presentMemberIsBoolean(json const& object, char const* name) {
    auto const it = object.find(name);
    // An absent member passes; a present one must be a JSON boolean, so 0 or "true" fail.
    return it == object.end() || it->is_boolean();
}

}  // namespace

std::variant<RomanRecalculationSettings, json> readRomanRecalculationSettings(json const& request) {
    // The object check comes first, so every later find and contains runs on an object.
    if (!request.is_object() || !request.contains("chords") || !request["chords"].is_array()) {
        return failure("Missing chords array");
    }
    auto const keyIt = request.find("key");
    // A missing key, a non-object key, or a root or mode that is absent or not a string all give
    // the same missing_key_context error.
    if (keyIt == request.end() || !keyIt->is_object() || !isStringMember(*keyIt, "root") ||
        !isStringMember(*keyIt, "mode")) {
        return failure("Missing key context", "missing_key_context");
    }
    json const& keyObject = *keyIt;
    std::string const& modeText = keyObject["mode"].get_ref<std::string const&>();
    if (modeText != "major" && modeText != "minor") {
        return failure("Invalid key mode: " + echoedInput(modeText), "invalid_key_mode");
    }
    if (!presentMemberIsOneOf(keyObject, "minorScaleType", "natural", "melodic")) {
        return failure("minorScaleType must be natural or melodic", "invalid_minor_scale_type");
    }
    bool const minor = modeText == "minor";
    bool const melodic = isMelodicMinorRequested(keyObject);
    // A major target key may only carry a natural minorScaleType; melodic is rejected here.
    if (!minor && melodic) return failure("Major keys require natural minorScaleType", "invalid_minor_scale_type");

    std::string const& rootText = keyObject["root"].get_ref<std::string const&>();
    auto const tonic = parsePitchClass(rootText);
    if (!tonic) return failure("Invalid key root");
    Key const target{*tonic, minor ? Mode::Minor : Mode::Major,
                     melodic ? MinorScaleType::Melodic : MinorScaleType::Natural};

    std::string optionsError;
    // When no options come back, optionsError holds the message that is returned.
    auto const options = parseDisplaySpellingOptions(request, target, rootText, optionsError);
    if (!options) return failure(optionsError);

    RomanRecalculationSettings settings;
    settings.preferFlats = options->useFlats;
    settings.simplify = options->simplifyAccidentals;
    // The tonic is spelled as scale degree 1 under the chosen options. Its root token must begin
    // with a note letter, or the request counts as missing its key context.
    settings.tonicName = scaleNoteName(target, 1, settings.preferFlats, settings.simplify);
    std::string const rootSpelling = extractRootSpellingToken(settings.tonicName);
    if (!startsWithNoteLetter(rootSpelling)) return failure("Missing key context", "missing_key_context");

    if (!presentMemberIsBoolean(request, "respellChordSymbols")) {
        return failure("respellChordSymbols must be a boolean", "invalid_respell_chord_symbols");
    }
    if (!presentMemberIsBoolean(request, "keyLinked")) {
        return failure("keyLinked must be a boolean", "invalid_key_linked");
    }
    if (!presentMemberIsOneOf(request, "oldMode", "major", "minor")) {
        return failure("oldMode must be major or minor", "invalid_old_mode");
    }
    if (!presentMemberIsOneOf(request, "oldMinorScaleType", "natural", "melodic")) {
        return failure("oldMinorScaleType must be natural or melodic", "invalid_old_minor_scale_type");
    }
    // keyLinked defaults to false here.
    bool const keyLinked = request.value("keyLinked", false);
    bool const hasOldMode = request.contains("oldMode");
    bool const hasOldScale = request.contains("oldMinorScaleType");
    // Two combinations are accepted: keyLinked with oldMode (oldMinorScaleType optional), or none
    // of the three members. keyLinked true without oldMode fails, and so does keyLinked false with
    // any old member present.
    if (!((keyLinked && hasOldMode) || (!keyLinked && !hasOldMode && !hasOldScale))) {
        return failure("Parallel recalculation requires keyLinked=true with oldMode", "invalid_parallel_context");
    }

    settings.respell = request.value("respellChordSymbols", false);
    // oldMode has already been checked to be "major" or "minor". Without keyLinked the old mode
    // equals the target mode, so modeChanged comes out false.
    Mode const oldMode = keyLinked ? (request["oldMode"] == "minor" ? Mode::Minor : Mode::Major) : target.mode;
    // An absent oldMinorScaleType reads as natural.
    bool const oldMelodic = request.value("oldMinorScaleType", std::string("natural")) == "melodic";
    if (oldMode == Mode::Major && oldMelodic) {
        return failure("Major oldMode requires natural oldMinorScaleType", "invalid_old_minor_scale_type");
    }
    Key const oldKey{*tonic, oldMode,
                     oldMode == Mode::Minor && oldMelodic ? MinorScaleType::Melodic : MinorScaleType::Natural};
    // The analysis key pairs the target key with the tonic's spelled root token, which the Roman
    // numerals are derived against.
    settings.parallel = ParallelModeContext{oldKey, target, RomanAnalysisKey{target, rootSpelling}};
    settings.modeText = modeText;
    settings.modeChanged = keyLinked && oldKey.mode != target.mode;
    return settings;
}

}  // namespace tonquill
