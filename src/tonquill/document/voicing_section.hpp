// The voicing-policy section of the project document and its JSON codec; used by the document
// reader and writer, and by the session's voicing commands and revision replies.
#pragma once

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

namespace tonquill {

// The voicing policy of every slot that has no voicing of its own.
struct VoicingSection {
    bool autoVoiceLeading = false;
    bool allowBassChanges = false;
    bool dropBass = false;
    std::string defaultStyle;  // a voicing style id, e.g. "closed"

    bool operator==(VoicingSection const&) const = default;
};

// Reads the four required members; the JSON library's errors for a non-object, a missing or a
// mistyped member. Other members are ignored.
std::shared_ptr<VoicingSection const> voicingSectionFromJson(nlohmann::json const& value);
nlohmann::json voicingSectionToJson(VoicingSection const& section);

}  // namespace tonquill
