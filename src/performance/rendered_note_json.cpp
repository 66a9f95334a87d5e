/*
 * Turns rendered notes into JSON in two shapes. The first is a flat number array with four values
 * per note. The second is a clip object that holds one object per note, the clip length and a
 * label.
 */
#include "performance/rendered_note_json.hpp"

namespace tonquill {

nlohmann::json renderedNotesToFlatJson(std::vector<RenderedPerformanceNote> const& notes) {
    nlohmann::json out = nlohmann::json::array();
    // Reserving through the underlying array (four slots per note) lets the loop append without
    // the array regrowing.
    auto& array = out.get_ref<nlohmann::json::array_t&>();
    array.reserve(notes.size() * 4);
    for (auto const& note : notes) {
        // The order is fixed as pitch, start, duration, velocity. Two notes give eight elements,
        // and the second note's start sits at index 5.
        array.emplace_back(note.pitch);
        array.emplace_back(note.startBeats);
        array.emplace_back(note.durationBeats);
        array.emplace_back(note.velocity);
    }
    return out;
}

nlohmann::json renderedNotesToClipJson(double lengthBeats, std::vector<RenderedPerformanceNote> const& notes,
                                       std::string const& label) {
    nlohmann::json list = nlohmann::json::array();
    auto& array = list.get_ref<nlohmann::json::array_t&>();
    array.reserve(notes.size());
    for (auto const& note : notes) {
        // Each inner pair has a string first, so the library builds an object with four keys
        // rather than a nested array.
        array.push_back({{"pitch", note.pitch},
                         {"start_time", note.startBeats},
                         {"duration", note.durationBeats},
                         {"velocity", note.velocity}});
    }
    return {{"notes", std::move(list)}, {"length", lengthBeats}, {"metadata", {{"clipLabel", label}}}};
}

}  // namespace tonquill
