/*
 * Serialises the built-in pattern table into a catalogue object keyed by pattern id. Each entry's
 * "order" is its index in the table.
 */
#include "tonquill/document/rhythm_pattern.hpp"

namespace tonquill {

nlohmann::json rhythmPatternsJson() {
    nlohmann::json catalogue = nlohmann::json::object();
    auto const& patterns = rhythmPatterns();
    // nlohmann's default object keeps its keys sorted, so "order" is the only record of a
    // pattern's place in the table.
    for (std::size_t order = 0; order < patterns.size(); ++order) {
        RhythmPattern const& pattern = patterns[order];
        nlohmann::json events = nlohmann::json::array();
        for (RhythmEvent const& event : pattern.events) {
            events.push_back({{"offset", event.offset},
                              {"duration", event.duration},
                              {"part", event.part},
                              {"velocity", event.velocity}});
        }
        catalogue[pattern.id] = {{"name", pattern.name},
                                 {"description", pattern.description},
                                 {"category", pattern.category},
                                 {"order", order},
                                 {"lengthSteps", pattern.lengthSteps},
                                 {"pattern", std::move(events)}};
    }
    return catalogue;
}

}  // namespace tonquill
