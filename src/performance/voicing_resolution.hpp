// The voicer request and error text of voicing resolution; used by
// PerformancePlanCompiler::resolveVoicings and its tests.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "document/project_document.hpp"
#include "document/user_settings_section.hpp"

namespace tonquill {

// The progression voicer request of a document: one slot per chord slot (rests left out), the
// key, the spelling settings and, with automatic voice leading on, its flags.
nlohmann::json performanceVoicingRequest(ProjectDocument const& document, UserSettingsSection const& settings);

// The voicer's error text: the payload's "message" when it is a string, else
// "Performance voicing compilation failed".
std::string performanceVoicingErrorMessage(nlohmann::json const& payload);

}  // namespace tonquill
