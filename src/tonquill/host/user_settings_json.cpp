#include "tonquill/host/user_settings_json.hpp"

#include <stdexcept>
#include <utility>

namespace tonquill::host {

nlohmann::json parseUserSettingsJson(std::string_view text) {
    BoundedJsonParse parsed = parseJsonWithNestingBound(text, kMaxUserSettingsNesting);
    if (parsed.failure) throw std::runtime_error(*parsed.failure);
    return std::move(parsed.value);
}

}  // namespace tonquill::host
