// The two resolution steps a document session runs (voicings, then rows), behind an interface
// so tests and benchmarks can count or delay them. Used by DocumentSession.
#pragma once

#include <memory>

#include "tonquill/document/project_document.hpp"
#include "tonquill/document/user_settings_section.hpp"
#include "tonquill/performance/resolved_performance_plan.hpp"
#include "tonquill/performance/resolved_voicings.hpp"

namespace tonquill {

struct VoicerPortSessionState;

class RevisionCompiler {
public:
    virtual ~RevisionCompiler() = default;
    // The voicing search; state is the session's solver memory.
    virtual ResolvedVoicings resolveVoicings(ProjectDocument const& document, UserSettingsSection const& settings,
                                             VoicerPortSessionState* state) = 0;
    virtual ResolvedPerformancePlan compileRows(ProjectDocument const& document, UserSettingsSection const& settings,
                                                ResolvedVoicings const& voicings, bool rhythmEnabled) = 0;
};

// The production steps: PerformancePlanCompiler's resolveVoicings and compileRows.
std::shared_ptr<RevisionCompiler> makePerformanceRevisionCompiler();

}  // namespace tonquill
