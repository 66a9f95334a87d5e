/*
 * Reads and writes the key section member by member. Reading requires all five members with the
 * exact types get<> accepts, except transposeOffset, which goes through readJsonInt32.
 */
#include "tonquill/document/key_section.hpp"

#include "tonquill/document/json_read.hpp"

namespace tonquill {

using nlohmann::json;

std::shared_ptr<KeySection const> keySectionFromJson(json const& value) {
    KeySection section;
    section.root = value.at("root").get<std::string>();
    section.mode = value.at("mode").get<std::string>();
    section.minorScaleType = value.at("minorScaleType").get<std::string>();
    // A float offset truncates, so 2.7 reads as 2, and true reads as 1.
    section.transposeOffset = readJsonInt32(value.at("transposeOffset"));
    section.autoKey = value.at("autoKey").get<bool>();
    return std::make_shared<KeySection const>(std::move(section));
}

json keySectionToJson(KeySection const& section) {
    return json{{"root", section.root},
                {"mode", section.mode},
                {"minorScaleType", section.minorScaleType},
                {"transposeOffset", section.transposeOffset},
                {"autoKey", section.autoKey}};
}

}  // namespace tonquill
