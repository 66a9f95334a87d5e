/*
 * Reads and writes the bass split section: an empty section value yields a default section,
 * otherwise target and mode are both required strings.
 */
#include "tonquill/document/bass_split_section.hpp"

#include "tonquill/document/empty_section_value.hpp"

namespace tonquill {

using nlohmann::json;

std::shared_ptr<BassSplitSection const> makeDefaultBassSplitSection() {
    return std::make_shared<BassSplitSection const>();
}

std::shared_ptr<BassSplitSection const> bassSplitSectionFromJson(json const& value) {
    // Each default call makes a new shared section instead of reusing one instance.
    if (isEmptySectionValue(value)) return makeDefaultBassSplitSection();
    BassSplitSection section;
    section.target = value.at("target").get<std::string>();
    section.mode = value.at("mode").get<std::string>();
    return std::make_shared<BassSplitSection const>(std::move(section));
}

json bassSplitSectionToJson(BassSplitSection const& section) {
    return json{{"target", section.target}, {"mode", section.mode}};
}

}  // namespace tonquill
