/*
 * Parses a settings text under the nesting bound and turns a parse or depth failure into a
 * std::runtime_error that carries the echoed parser message.
 */
#include "tonquill/host/user_settings_json.hpp"

#include <stdexcept>
#include <utility>

#include "tonquill/document/echoed_input.hpp"

namespace tonquill::host {

nlohmann::json parseUserSettingsJson(std::string_view text) {
    BoundedJsonParse parsed = parseJsonWithNestingBound(text, kMaxUserSettingsNesting);
    if (parsed.failure) throw std::runtime_error(echoedParserMessage(*parsed.failure));
    return std::move(parsed.value);
}

}  // namespace tonquill::host
