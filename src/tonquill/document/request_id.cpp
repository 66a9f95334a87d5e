/*
 * Returns the request's string "request_id", or an empty string when the request is not an object
 * or the member is missing or not a string.
 */
#include "tonquill/document/request_id.hpp"

namespace tonquill {

std::string requestIdOf(const nlohmann::json& request) {
    if (!request.is_object()) return {};
    const auto it = request.find("request_id");
    if (it == request.end() || !it->is_string()) return {};
    return it->get<std::string>();
}

}  // namespace tonquill
