#include "tonquill/core/request_routes.hpp"

#include <cstddef>
#include <cstring>
#include <string_view>
#include <utility>

namespace tonquill {

namespace {

// Name lengths fixed at compile time, so a lookup compares lengths first and never measures text.
constexpr auto kRouteNameLengths = [] {
    std::array<std::size_t, kRequestRoutes.size()> lengths{};
    for (std::size_t i = 0; i < kRequestRoutes.size(); ++i) {
        lengths[i] = std::string_view(kRequestRoutes[i].name).size();
    }
    return lengths;
}();

bool hasMember(nlohmann::json const& message, char const* key) noexcept {
    return message.is_object() && message.find(key) != message.end();
}

bool hasArrayMember(nlohmann::json const& message, char const* key) noexcept {
    if (!message.is_object()) return false;
    auto const it = message.find(key);
    return it != message.end() && it->is_array();
}

}  // namespace

bool hasChordAndStyle(nlohmann::json const& message) noexcept {
    return hasMember(message, "chord") && hasMember(message, "style");
}

bool hasSlotsArray(nlohmann::json const& message) noexcept { return hasArrayMember(message, "slots"); }

bool hasGenreAndLength(nlohmann::json const& message) noexcept {
    return hasMember(message, "genre") && hasMember(message, "length");
}

bool hasIntervalsArray(nlohmann::json const& message) noexcept {
    return hasArrayMember(message, "intervals");
}

namespace {

// The scan in table order, written out row by row so each length test compares with a constant
// and the lookup's speed does not hang on where the linker happens to place a loop.
template <std::size_t... Row>
RouteInfo const* scanRoutes(std::string const& type, std::index_sequence<Row...>) noexcept {
    RouteInfo const* found = nullptr;
    (void)((kRouteNameLengths[Row] == type.size() &&
            std::memcmp(kRequestRoutes[Row].name, type.data(), type.size()) == 0 &&
            (found = &kRequestRoutes[Row], true)) ||
           ...);
    return found;
}

}  // namespace

RouteInfo const* findRouteInfo(std::string const& type) noexcept {
    return scanRoutes(type, std::make_index_sequence<kRequestRoutes.size()>());
}

std::string inferRequestTypeFromContent(nlohmann::json const& message) {
    if (message.is_object() && message.contains("type")) {
        return message.value("type", std::string());
    }
    for (RouteInfo const& row : kRequestRoutes) {
        if (row.inferable && row.matchesContent != nullptr && row.matchesContent(message)) {
            return row.name;
        }
    }
    return {};
}

}  // namespace tonquill
