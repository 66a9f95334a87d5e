// The gesture preset library: named snapshots of velocity, attack and attack orders whose
// attack runs in the advanced mode (schema 1). The host object builds it; the bridge calls it
// for "gesture_preset_request".
#pragma once

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "tonquill/host/preset_library.hpp"

namespace tonquill::host {

PresetLibraryDefinition const& gesturePresetLibraryDefinition();

// The library at HOME/.../Tonquill/gesture_presets.json; throws "HOME is unavailable".
std::unique_ptr<PresetLibrary> makeGesturePresetLibrary();

// The snapshot unchanged when valid; otherwise "Gesture preset is invalid".
nlohmann::json normalizeGesturePresetSnapshot(nlohmann::json const& gesture);

// The canonical schema-1 library; throws std::runtime_error.
nlohmann::json normalizeGesturePresetLibrary(nlohmann::json const& library);

// An entry {id, name, revision, gesture} from a gesture snapshot payload.
nlohmann::json makeGesturePresetEntry(std::string const& id, std::string const& name, nlohmann::json const& payload);
nlohmann::json renameGesturePresetEntry(nlohmann::json const& entry, std::string const& name);

}  // namespace tonquill::host
