#include "tonquill/core/request_json.hpp"

#include <utility>

#include "tonquill/core/fast_json_parse.hpp"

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
    BoundedJsonParse bounded = parseJsonWithNestingBound(text, kMaxRequestNesting);
    ParsedRequestJson parsed;
    parsed.message = std::move(bounded.value);
    parsed.failure = std::move(bounded.failure);
    return parsed;
}

}  // namespace tonquill
