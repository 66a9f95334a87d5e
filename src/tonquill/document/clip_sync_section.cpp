/*
 * Reads and writes the clip sync section. An empty section value gives a fresh default; any other
 * value must carry a "mode" string, and writing emits only that member.
 */
#include "tonquill/document/clip_sync_section.hpp"

#include "tonquill/document/empty_section_value.hpp"

namespace tonquill {

using nlohmann::json;

std::shared_ptr<ClipSyncSection const> makeDefaultClipSyncSection() {
    return std::make_shared<ClipSyncSection const>();
}

std::shared_ptr<ClipSyncSection const> clipSyncSectionFromJson(json const& value) {
    if (isEmptySectionValue(value)) return makeDefaultClipSyncSection();
    ClipSyncSection section;
    // This throws when "mode" is missing or is not a string, and any other members are dropped.
    section.mode = value.at("mode").get<std::string>();
    return std::make_shared<ClipSyncSection const>(std::move(section));
}

json clipSyncSectionToJson(ClipSyncSection const& section) {
    return json{{"mode", section.mode}};
}

}  // namespace tonquill
