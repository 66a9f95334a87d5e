#include "core/request_json.hpp"

#include <exception>
#include <utility>

#include "core/fast_json_parse.hpp"

namespace tonquill {

ParsedRequestJson parseRequestJson(std::string_view text) {
    // The quick parser takes every text it reads exactly as the library; the library words errors.
    if (auto value = parseJsonFast(text, kMaxRequestNesting)) {
        ParsedRequestJson parsed;
        parsed.message = std::move(*value);
        return parsed;
    }
    return parseRequestJsonWithLibrary(text);
}

ParsedRequestJson parseRequestJsonWithLibrary(std::string_view text) {
    using nlohmann::json;
    bool tooDeep = false;
    // Containers past the limit are discarded while the parser reads on without recursing.
    json::parser_callback_t const limitNesting = [&tooDeep](int depth, json::parse_event_t event, json&) {
        bool const opens = event == json::parse_event_t::object_start || event == json::parse_event_t::array_start;
        if (opens && depth >= kMaxRequestNesting) {
            tooDeep = true;
            return false;
        }
        return true;
    };
    ParsedRequestJson parsed;
    try {
        parsed.message = json::parse(text.begin(), text.end(), limitNesting, true, false);
    } catch (std::exception const& e) {
        parsed.failure = e.what();
        return parsed;
    }
    if (tooDeep) parsed.failure = "nesting deeper than " + std::to_string(kMaxRequestNesting) + " levels";
    return parsed;
}

}  // namespace tonquill
