#include "tonquill/external/sendable_text.hpp"

#include <nlohmann/json.hpp>

namespace tonquill {

std::string replaceInvalidUtf8(std::string const& text) {
    // The library's replacing serialiser does the decoding; parsing its output back gives the text.
    std::string const quoted = nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return nlohmann::json::parse(quoted).get<std::string>();
}

bool isValidUtf8(std::string const& text) {
    try {
        static_cast<void>(nlohmann::json(text).dump());
        return true;
    } catch (nlohmann::json::type_error const&) {
        return false;
    }
}

}  // namespace tonquill
