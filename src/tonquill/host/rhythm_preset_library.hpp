// The rhythm preset library: named step patterns of 1 to 16 sixteenths (schema 3), with the
// migration of schema 1 and 2 files. The host object builds it; the bridge calls it for
// "rhythm_preset_request".
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "tonquill/host/preset_library.hpp"

namespace tonquill::host {

PresetLibraryDefinition const& rhythmPresetLibraryDefinition();

// The library at HOME/.../Tonquill/rhythm_presets.json; throws "HOME is unavailable".
std::unique_ptr<PresetLibrary> makeRhythmPresetLibrary();

// The canonical schema-3 library; schemas 1 and 2 are migrated. Throws std::runtime_error.
nlohmann::json normalizeRhythmPresetLibrary(nlohmann::json const& library);

// An entry {id, name, revision, lengthSteps, events} from a payload {lengthSteps, events}.
nlohmann::json makeRhythmPresetEntry(std::string const& id, std::string const& name, nlohmann::json const& payload);
nlohmann::json renameRhythmPresetEntry(nlohmann::json const& entry, std::string const& name);

// The compact text of {"lengthSteps": lengthSteps, "events": the parsed events}.
std::string makeRhythmPresetPayload(std::int32_t lengthSteps, std::string const& eventsJson);

// The library's create and update with the payload built from its two parts; events text that
// is not JSON fails with code "rhythm_preset_create_error" / "rhythm_preset_update_error".
PresetLibraryResult createRhythmPreset(PresetLibrary& library, std::string const& transactionId,
                                       std::string const& name, std::int32_t lengthSteps,
                                       std::string const& eventsJson);
PresetLibraryResult updateRhythmPreset(PresetLibrary& library, std::string const& transactionId,
                                       std::string const& presetId, std::string const& expectedRevision,
                                       std::string const& name, std::int32_t lengthSteps,
                                       std::string const& eventsJson);

}  // namespace tonquill::host
