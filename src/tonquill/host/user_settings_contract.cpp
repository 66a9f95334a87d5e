/*
 * Parses the settings contract text once, strictly and without comments, and derives a lazily
 * built object mapping each setting key to its entry's default value.
 */
#include "tonquill/host/user_settings_contract.hpp"

namespace tonquill::host {

nlohmann::json const& userSettingsContract() {
    static nlohmann::json const contract =
        nlohmann::json::parse(kUserSettingsContractJson, nullptr, /*allow_exceptions=*/true, /*ignore_comments=*/false);
    return contract;
}

nlohmann::json const& userSettingsDefaults() {
    static nlohmann::json const defaults = [] {
        nlohmann::json result = nlohmann::json::object();
        // An entry without a default throws from at on first call.
        for (auto const& [key, entry] : userSettingsContract().items()) result[key] = entry.at("default");
        return result;
    }();
    return defaults;
}

}  // namespace tonquill::host
