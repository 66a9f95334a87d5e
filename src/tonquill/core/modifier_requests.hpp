// The chord editor's modifier-button requests: which buttons a chord offers, and the chord that a
// selection of buttons makes (optionally voiced). Called by dispatchCoreRequest.
#pragma once

#include <nlohmann/json.hpp>

#include "tonquill/document/core_reply.hpp"

namespace tonquill {

// "available_modifiers" {modifiers, active, disabled, causesVoicingChange}, or the same type with
// "error" ("Missing chord", "Invalid chord: <text>", "Exception: <what>"); "request_id" echoed in
// every reply. A non-string "chord" throws the library's type error; every standard exception after
// the chord parsed becomes the "Exception: " reply.
CoreReply handleGetAvailableModifiers(nlohmann::json const& request);

// "modified_chord" {chord, notes when "style" names a style}, or the same type with "error".
// "request_id" is echoed except on "Missing chord" and "Invalid chord: ". Catches nothing.
//
//   handleApplyModifiers({{"chord", "C"}, {"modifiers", {"seventh-flat7"}}}).payload == {{"chord", "C7"}}
CoreReply handleApplyModifiers(nlohmann::json const& request);

}  // namespace tonquill
