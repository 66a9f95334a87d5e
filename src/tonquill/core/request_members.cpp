/*
 * Reads optional members of a request object as int32, clamped int32, bool or text, and returns
 * the default when a member is absent. The integer readers pass any present value to readJsonInt32
 * instead of using the JSON library's own conversion.
 */
#include "tonquill/core/request_members.hpp"

#include <algorithm>

#include "tonquill/document/json_read.hpp"

namespace tonquill {

std::int32_t requestInt32(nlohmann::json const& request, char const* key, std::int32_t fallback) {
    if (!request.is_object()) return request.value(key, fallback);  // the library's 306
    auto const it = request.find(key);
    if (it == request.end()) return fallback;
    // Never the library's own float-to-int cast: 1e300 would be undefined behaviour there.
    return readJsonInt32(*it);
}

std::int32_t requestClampedInt32(nlohmann::json const& request, char const* key, std::int32_t fallback,
                                 std::int32_t lo, std::int32_t hi) {
    // The clamp to hi runs before the clamp to lo, so lo wins when lo > hi. For example, 200 with
    // lo 0 and hi 127 gives min(127, 200) = 127, then max(0, 127) = 127.
    return std::max(lo, std::min(hi, requestInt32(request, key, fallback)));
}

bool requestBool(nlohmann::json const& request, char const* key, bool fallback) {
    return request.value(key, fallback);
}

std::string requestString(nlohmann::json const& request, char const* key) {
    return request.value(key, std::string());
}

}  // namespace tonquill
