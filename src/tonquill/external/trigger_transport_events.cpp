/*
 * Turns a buffer of trigger beat events into a JSON array for the transport router's start and
 * horizon replies, one object per event, keeping the buffer's order.
 */
#include "tonquill/external/trigger_transport_events.hpp"

#include <string>

namespace tonquill {

nlohmann::json triggerBeatEventsToJson(TriggerBeatEvent const* events, std::size_t count) {
    nlohmann::json list = nlohmann::json::array();
    // Reserving count slots up front lets the array grow once. With count 0 the loop never reads
    // `events`, and the result is an empty array.
    list.get_ref<nlohmann::json::array_t&>().reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        TriggerBeatEvent const& event = events[i];
        list.push_back({{"beat", event.beat},
                        {"token", std::to_string(event.token)},
                        {"pitch", event.pitch},
                        {"velocity", event.noteOn ? event.velocity : 0},
                        {"noteOn", event.noteOn},
                        {"continuation", event.continuation}});
    }
    return list;
}

}  // namespace tonquill
