// The voicer request and error text of voicing resolution; used by
// PerformancePlanCompiler::resolveVoicings and its tests.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "tonquill/document/project_document.hpp"
#include "tonquill/document/user_settings_section.hpp"
#include "tonquill/performance/resolved_voicings.hpp"

namespace tonquill {

// The progression voicer request of a document: one slot per chord slot (rests left out), the
// key, the spelling settings and, with automatic voice leading on, its flags.
nlohmann::json performanceVoicingRequest(ProjectDocument const& document, UserSettingsSection const& settings);

// The entries of a "progression_voicings" payload: each voicing an array of MIDI notes or an
// object holding one under "notes". Throws "Resolved voicing metadata count does not match
// voicings" when the four arrays differ in length, the JSON library's errors for a missing or
// mistyped member.
ResolvedVoicings resolvedVoicingsFromPayload(nlohmann::json const& payload);

// The voicer's error text: the payload's "message" when it is a string, else
// "Performance voicing compilation failed".
std::string performanceVoicingErrorMessage(nlohmann::json const& payload);

}  // namespace tonquill
