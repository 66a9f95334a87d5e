// Request options shared by handlers: note-spelling preference and accidental simplification,
// the flat-or-sharp decision for a key, "octave_shift", "auto_mode" and the reply's request id.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "tonquill/theory/pitch.hpp"

namespace tonquill {

// Request texts "fifths", "flats", "sharps".
enum class SpellingPreference : std::uint8_t { Fifths = 0, Flats = 1, Sharps = 2 };

struct DisplaySpellingOptions {
    bool useFlats = false;
    bool simplifyAccidentals = true;
    friend bool operator==(DisplaySpellingOptions const&, DisplaySpellingOptions const&) = default;
};

// "octave_shift", or fallback when absent. Numbers saturate to int; booleans read 0/1. Lets the JSON
// library's type errors through (306 for a non-object request, 302 for a non-number member).
int readOctaveShift(nlohmann::json const& request, int const& fallback);
// The value of a present "octave_shift" member, read as readOctaveShift reads it.
int readOctaveShiftValue(nlohmann::json const& value);
// "auto_mode", "auto" when absent; the same two library type errors.
std::string readAutoMode(nlohmann::json const& request);

// out = fifths first. False with a fixed message in `error` for a bad member; absent gives true.
bool parseSpellingPreference(nlohmann::json const& request, SpellingPreference& out, std::string& error);
// out = true first. False with a fixed message in `error` for a non-boolean member.
bool parseSimplifyAccidentals(nlohmann::json const& request, bool& out, std::string& error);
// keyRootToken is the key root as the user spelled it ("Eb", "D#"), or empty. Empty on a bad option.
std::optional<DisplaySpellingOptions> parseDisplaySpellingOptions(nlohmann::json const& request,
                                                                  Key const& key,
                                                                  std::string_view keyRootToken,
                                                                  std::string& error);

// Sets "request_id" when requestId is not empty; an empty id leaves the payload as it is.
nlohmann::json attachRequestId(nlohmann::json payload, std::string const& requestId);

}  // namespace tonquill
