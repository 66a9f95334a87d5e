/*
 * Reads and writes the four-member voicing section; reading fails through the JSON library's at
 * and get, and writing emits the same four keys.
 */
#include "tonquill/document/voicing_section.hpp"

namespace tonquill {

using nlohmann::json;

std::shared_ptr<VoicingSection const> voicingSectionFromJson(json const& value) {
    VoicingSection section;
    section.autoVoiceLeading = value.at("autoVoiceLeading").get<bool>();
    section.allowBassChanges = value.at("allowBassChanges").get<bool>();
    section.dropBass = value.at("dropBass").get<bool>();
    section.defaultStyle = value.at("defaultStyle").get<std::string>();
    // The section is returned shared and const, so no holder can change it after it is read.
    return std::make_shared<VoicingSection const>(std::move(section));
}

json voicingSectionToJson(VoicingSection const& section) {
    return json{{"autoVoiceLeading", section.autoVoiceLeading},
                {"allowBassChanges", section.allowBassChanges},
                {"dropBass", section.dropBass},
                {"defaultStyle", section.defaultStyle}};
}

}  // namespace tonquill
