// The user-settings contract (per key: type, default, allowed values or bounds), compiled in
// as JSON, and the defaults built from it. Read by the settings validation and the store.
#pragma once

#include <nlohmann/json.hpp>

namespace tonquill::host {

// The contract as one zero-terminated JSON text.
extern char const kUserSettingsContractJson[];

// The parsed contract, built once per process (thread-safe) and never changed.
nlohmann::json const& userSettingsContract();

// Every contract key with its "default", built once per process from the contract.
nlohmann::json const& userSettingsDefaults();

}  // namespace tonquill::host
