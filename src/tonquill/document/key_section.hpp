// The key section of the project document and its JSON codec; used by the document reader and
// writer, and by the session's key commands and revision replies.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

namespace tonquill {

// The key the progression is spelled and analysed in. Texts are stored unchecked.
struct KeySection {
    std::string root;             // tonic as spelled, e.g. "F#", "Bb"
    std::string mode;             // "major" | "minor"
    std::string minorScaleType;   // "natural" | "melodic"
    std::int32_t transposeOffset = 0;
    bool autoKey = false;         // the key follows the chords

    bool operator==(KeySection const&) const = default;
};

// Reads the five required members; the JSON library's errors for a non-object, a missing or a
// mistyped member. Other members are ignored.
std::shared_ptr<KeySection const> keySectionFromJson(nlohmann::json const& value);
nlohmann::json keySectionToJson(KeySection const& section);

}  // namespace tonquill
