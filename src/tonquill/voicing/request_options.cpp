/*
 * Reads the request options several handlers share from a JSON request. The parse functions set
 * their out value to the default first, so a non-object request or an absent member keeps the
 * default and returns true, while a member of the wrong type or an unknown text returns false with
 * a message in error. parseDisplaySpellingOptions runs both parsers in order, then decides flats
 * against sharps, letting an accidental written in the key root outrank the stated preference. The
 * octave-shift and auto-mode readers let the JSON library throw instead of reporting errors.
 */
#include "tonquill/voicing/request_options.hpp"

#include <string_view>
#include <utility>

#include "tonquill/document/json_number.hpp"

namespace tonquill {

namespace {

constexpr char kOctaveShiftKey[] = "octave_shift";
constexpr char kSpellingPreferenceKey[] = "spellingPreference";
constexpr char kSimplifyKey[] = "simplifyAccidentals";
constexpr char kSimplifyError[] = "Invalid simplifyAccidentals: expected boolean";

// Fifths naming of pitch classes: Db, Eb, Ab and Bb are the flat names.
bool fifthsNameIsFlat(PitchClass tonic) {
    return tonic == 1 || tonic == 3 || tonic == 8 || tonic == 10;
}

}  // namespace

int readOctaveShift(nlohmann::json const& request, int const& fallback) {
    // Goes through value() so a non-object request throws the same library type error readAutoMode
    // gives, instead of quietly returning fallback.
    if (!request.is_object()) return request.value(kOctaveShiftKey, fallback);  // the library's 306
    auto const it = request.find(std::string_view(kOctaveShiftKey));
    if (it == request.end()) return fallback;
    return readOctaveShiftValue(*it);
}

int readOctaveShiftValue(nlohmann::json const& value) {
    // Booleans are taken as 0 or 1 before the number check.
    if (value.is_boolean()) return value.get<bool>() ? 1 : 0;
    // A huge or fractional number must not reach an unchecked float-to-int conversion.
    if (value.is_number()) return jsonNumberToInt32(value);
    return value.get<int>();  // the library's 302 for every other type
}

std::string readAutoMode(nlohmann::json const& request) {
    // A present member that is not a string throws the library's type error rather than giving
    // "auto".
    return request.value("auto_mode", std::string("auto"));
}

bool parseSpellingPreference(nlohmann::json const& request, SpellingPreference& out, std::string& error) {
    out = SpellingPreference::Fifths;
    if (!request.is_object()) return true;
    auto const it = request.find(kSpellingPreferenceKey);
    if (it == request.end()) return true;
    if (!it->is_string()) {
        error = "Invalid spellingPreference: expected \"fifths\", \"flats\", or \"sharps\"";
        return false;
    }
    // Matching is exact and case-sensitive; e.g. "Flats" reaches the error branch with the text
    // appended.
    std::string const& text = it->get_ref<std::string const&>();
    if (text == "fifths") {
        out = SpellingPreference::Fifths;
    } else if (text == "flats") {
        out = SpellingPreference::Flats;
    } else if (text == "sharps") {
        out = SpellingPreference::Sharps;
    } else {
        error = "Invalid spellingPreference: " + text;
        return false;
    }
    return true;
}

bool parseSimplifyAccidentals(nlohmann::json const& request, bool& out, std::string& error) {
    out = true;
    if (!request.is_object()) return true;
    auto const it = request.find(kSimplifyKey);
    if (it == request.end()) return true;
    if (!it->is_boolean()) {
        error = kSimplifyError;
        return false;
    }
    out = it->get<bool>();
    return true;
}

std::optional<DisplaySpellingOptions> parseDisplaySpellingOptions(nlohmann::json const& request,
                                                                  Key const& key,
                                                                  std::string_view keyRootToken,
                                                                  std::string& error) {
    SpellingPreference preference = SpellingPreference::Fifths;
    if (!parseSpellingPreference(request, preference, error)) return std::nullopt;
    bool simplify = true;
    if (!parseSimplifyAccidentals(request, simplify, error)) return std::nullopt;

    bool useFlats = false;
    // A 'b' after the first character marks a flat root, e.g. "Eb"; starting the search at index 1
    // keeps the letter B itself from counting, so "B" alone falls through.
    if (keyRootToken.size() >= 2 && keyRootToken.find('b', 1) != std::string_view::npos) {
        useFlats = true;
    } else if (keyRootToken.find('#') != std::string_view::npos) {
        useFlats = false;
    } else if (preference == SpellingPreference::Flats) {
        useFlats = true;
    } else if (preference == SpellingPreference::Sharps) {
        useFlats = false;
    } else {
        // Fifths with no accidental in the token: flats only for the listed tonics, e.g. tonic 10
        // gives flats and tonic 6 sharps.
        useFlats = fifthsNameIsFlat(key.tonic);
    }
    return DisplaySpellingOptions{useFlats, simplify};
}

nlohmann::json attachRequestId(nlohmann::json payload, std::string const& requestId) {
    // payload is taken by value, so only the returned object carries the id.
    if (!requestId.empty()) payload["request_id"] = requestId;
    return payload;
}

}  // namespace tonquill
