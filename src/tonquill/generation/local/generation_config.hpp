// The key of a local generation request (given by the page or drawn at random) and its spelling options.
// Called by the local generation request handler before it generates and when it names the reply key.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "tonquill/theory/pitch.hpp"
#include "tonquill/voicing/request_options.hpp"

namespace tonquill {

struct LocalGenerationConfig {
    bool autoKey = false;
    Key key;                             // automatic: drawn tonic, Major, Natural
    std::string keyRootSpelling = "C";   // manual: the "root" text as written; automatic: a placeholder
    SpellingPreference spellingPreference = SpellingPreference::Fifths;
    bool simplifyAccidentals = true;
};

// Reads "auto_key", "key" (or draws the tonic, or takes "debug_key_root" in sequential debug mode),
// "spellingPreference" and "simplifyAccidentals". Empty with a fixed message in error on failure.
// The request must be an object (anything else gets the JSON library's type error).
std::optional<LocalGenerationConfig> resolveLocalGenerationConfig(nlohmann::json const& request, std::string& error);

// "minorScaleType" of a key object: absent -> Natural; "melodic" only for a minor key. label starts
// the message ("Key", "Lock source key").
bool validateKeyObject(nlohmann::json const& key, bool isMinor, MinorScaleType& minorScaleType, std::string& error,
                       std::string_view label);

// Flats or sharps for the reply key's root: the root text's own accidental, else the preference, and
// for fifths the flat names Db Eb Ab Bb.
DisplaySpellingOptions keyRootAccidentalPreference(SpellingPreference preference, bool simplifyAccidentals,
                                                   PitchClass tonic, std::string_view rootText);

// The next automatic tonic, 0-11, from the process-wide engine seeded once from /dev/urandom.
// Main thread only.
PitchClass drawAutomaticKeyTonic();

}  // namespace tonquill
