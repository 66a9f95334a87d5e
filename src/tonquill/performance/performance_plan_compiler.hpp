// PerformancePlanCompiler: resolves a document's voicings, compiles its trigger rows, renders
// phrases and previews, and lowers plans into trigger programs. Called by the session and host.
#pragma once

#include <cstdint>
#include <vector>

#include <nlohmann/json.hpp>

#include "tonquill/document/bass_disposition.hpp"
#include "tonquill/document/project_document.hpp"
#include "tonquill/document/user_settings_section.hpp"
#include "tonquill/performance/resolved_performance_plan.hpp"
#include "tonquill/performance/resolved_voicings.hpp"

namespace tonquill {

struct VoicerPortSessionState;
struct RenderedPerformancePhrase;  // tonquill/performance/rendered_phrase.hpp
struct LoweredTriggerProgram;      // tonquill/performance/trigger_program.hpp

// Stateless: every operation is const and depends only on its arguments, so one instance serves
// any number of sessions and threads. Failures throw std::runtime_error with fixed messages.
class PerformancePlanCompiler {
public:
    // Voices every chord slot in one call to the progression voicer; state (may be null) is the
    // session's solver memory, which the voicer reads and updates.
    ResolvedVoicings resolveVoicings(ProjectDocument const& document, UserSettingsSection const& settings,
                                     VoicerPortSessionState* state) const;

    // One trigger row per slot; rhythm steps only when rhythmEnabled. settings does not matter.
    ResolvedPerformancePlan compileRows(ProjectDocument const& document, UserSettingsSection const& settings,
                                        ResolvedVoicings const& voicings, bool rhythmEnabled) const;

    // How one trigger of a stand-alone gesture sounds: {"events": [...]}. Throws the "Performance
    // preview ..." errors, and the JSON library's type error for a note that is not a number.
    nlohmann::json renderPreview(nlohmann::json const& preview) const;

    // The fixed-size trigger program image of a plan.
    LoweredTriggerProgram lowerTriggerProgram(ResolvedPerformancePlan const& plan, std::uint64_t generation) const;

    // The main and bass note lists of the whole phrase.
    RenderedPerformancePhrase renderPhrase(ProjectDocument const& document, UserSettingsSection const& settings,
                                           ResolvedPerformancePlan const& plan, BassDisposition disposition) const;

    // renderPhrase with one caller-given duration per slot in place of the plan's.
    RenderedPerformancePhrase renderPhrasePreview(ProjectDocument const& document,
                                                  UserSettingsSection const& settings,
                                                  ResolvedPerformancePlan const& plan,
                                                  std::vector<double> const& slotDurations,
                                                  BassDisposition disposition) const;
};

}  // namespace tonquill
