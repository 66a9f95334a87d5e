#include "tonquill/document/json_shape.hpp"

#include <string_view>

namespace tonquill {

bool jsonHasExactKeys(nlohmann::json const& value, std::initializer_list<char const*> names) noexcept {
    if (!value.is_object()) return false;
    if (value.size() != names.size()) return false;
    auto const& members = value.get_ref<nlohmann::json::object_t const&>();
    for (char const* name : names) {
        // The object map's comparator is transparent, so this lookup allocates nothing.
        if (members.find(std::string_view(name)) == members.end()) return false;
    }
    return true;
}

}  // namespace tonquill
