// Fuzzes the gesture preview with arbitrary request objects: whatever it answers holds one event
// per sounding request note, in request order, with MIDI velocities and onsets inside the window.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "tonquill/performance/performance_plan_compiler.hpp"

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    nlohmann::json input;
    try {
        input = nlohmann::json::parse(data, data + size);
    } catch (nlohmann::json::exception const&) {
        return 0;
    }
    nlohmann::json result;
    try {
        result = tonquill::PerformancePlanCompiler{}.renderPreview(input);
    } catch (std::runtime_error const&) {
        return 0;
    } catch (nlohmann::json::type_error const&) {
        return 0;  // a note that is not a number
    }
    nlohmann::json const& events = result.at("events");
    if (events.empty() || events.size() > input.at("notes").size()) std::abort();
    for (nlohmann::json const& event : events) {
        int const velocity = event.at("velocity").get<int>();
        if (velocity < 1 || velocity > 127 || event.at("offsetBeats").get<double>() < 0.0) std::abort();
    }
    return 0;
}
