#include "tonquill/performance/rendered_note_json.hpp"

#include <utility>

#include "tonquill/document/json_write.hpp"

namespace tonquill {

nlohmann::json renderedNotesToFlatJson(std::vector<RenderedPerformanceNote> const& notes) {
    nlohmann::json out = nlohmann::json::array();
    auto& array = out.get_ref<nlohmann::json::array_t&>();
    array.reserve(notes.size() * 4);
    for (auto const& note : notes) {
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
    // Members go in ascending key order with an end hint: no temporary pair arrays per note, which
    // dominated the reply of a phrase near its note bound.
    for (auto const& note : notes) {
        JsonObject object;
        putMember(object, "duration", note.durationBeats);
        putMember(object, "pitch", note.pitch);
        putMember(object, "start_time", note.startBeats);
        putMember(object, "velocity", note.velocity);
        array.emplace_back(std::move(object));
    }
    return {{"notes", std::move(list)}, {"length", lengthBeats}, {"metadata", {{"clipLabel", label}}}};
}

}  // namespace tonquill
