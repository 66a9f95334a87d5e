// The "rhythm_preset_request" and "gesture_preset_request" payloads: action and exact key set
// checks, the library operation, and the result reply. Called by the bridge dispatcher.
#pragma once

#include <nlohmann/json.hpp>

#include "tonquill/document/core_reply.hpp"
#include "tonquill/host/preset_library.hpp"

namespace tonquill::host {

enum class PresetKind { rhythm, gesture };

// "rhythm_preset_result" / "gesture_preset_result" {success, transactionId, and code and error,
// or catalog and preset}. A payload that is not an object, or a non-text "transactionId" or
// "action", throws the library's type error; a library text that does not parse throws too.
CoreReply answerPresetRequest(PresetLibrary& library, PresetKind kind, nlohmann::json const& payload);

}  // namespace tonquill::host
