/*
 * Converts the rhythm section between JSON and RhythmSection, and builds a const shared section
 * for the document. Required members are read with at(), so a missing one throws. The optional
 * customPattern is read only when it is present and not null. Both customPattern and presetId are
 * written back as null when absent.
 */
#include "tonquill/document/rhythm_section.hpp"

#include "tonquill/document/json_read.hpp"

namespace tonquill {

using nlohmann::json;

namespace {

CustomRhythmPattern customPatternFromJson(json const& value) {
    CustomRhythmPattern pattern;
    pattern.lengthSteps = readJsonInt32(value.at("lengthSteps"));
    json const& events = value.at("events");
    // For a non-array, size() does not count events, so the reserve is skipped.
    if (events.is_array()) pattern.events.reserve(events.size());
    // Walked as the JSON library walks any value: array elements, object member values, a
    // scalar as itself (which then fails as a non-object), nothing for null.
    for (json const& event : events) {
        RhythmEvent read;
        read.offset = readJsonInt32(event.at("offset"));
        read.duration = readJsonInt32(event.at("duration"));
        // get<std::string> throws for any non-string part. The value is not compared with the
        // three part names here.
        read.part = event.at("part").get<std::string>();
        read.velocity = readJsonInt32(event.at("velocity"));
        pattern.events.push_back(std::move(read));
    }
    return pattern;
}

json customPatternToJson(CustomRhythmPattern const& pattern) {
    json events = json::array();
    for (RhythmEvent const& event : pattern.events) {
        events.push_back(json{{"offset", event.offset},
                              {"duration", event.duration},
                              {"part", event.part},
                              {"velocity", event.velocity}});
    }
    return json{{"lengthSteps", pattern.lengthSteps}, {"events", std::move(events)}};
}

}  // namespace

std::shared_ptr<RhythmSection const> rhythmSectionFromJson(json const& value) {
    RhythmSection section;
    section.pattern = value.at("pattern").get<std::string>();
    section.presetId = readOptionalString(value, "presetId");
    section.shift = readJsonInt32(value.at("shift"));
    section.retriggerOnBlock = value.at("retriggerOnBlock").get<bool>();
    section.legato = value.at("legato").get<bool>();
    json const& swing = value.at("swing");
    section.swing.mode = swing.at("mode").get<std::string>();
    section.swing.amount = readJsonInt32(swing.at("amount"));
    // An absent member and a null member both leave customPattern empty, so a written null reads
    // back as the same section.
    if (auto const it = value.find("customPattern"); it != value.end() && !it->is_null()) {
        section.customPattern = customPatternFromJson(*it);
    }
    return std::make_shared<RhythmSection const>(std::move(section));
}

json rhythmSectionToJson(RhythmSection const& section) {
    // Both optionals are written as explicit nulls rather than left out, so every written section
    // has all seven members.
    return json{{"pattern", section.pattern},
                {"customPattern",
                 section.customPattern ? customPatternToJson(*section.customPattern) : json(nullptr)},
                {"presetId", section.presetId ? json(*section.presetId) : json(nullptr)},
                {"shift", section.shift},
                {"retriggerOnBlock", section.retriggerOnBlock},
                {"legato", section.legato},
                {"swing", json{{"mode", section.swing.mode}, {"amount", section.swing.amount}}}};
}

}  // namespace tonquill
