// One published revision of a document session, the result of every change and how much of a
// revision a change recomputes. Made by DocumentSession; read by the protocol, renders and host.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "tonquill/document/project_document.hpp"
#include "tonquill/document/user_settings_section.hpp"
#include "tonquill/performance/resolved_performance_plan.hpp"
#include "tonquill/performance/resolved_voicings.hpp"

namespace tonquill {

// Immutable once published; holders need no lock. Pointer identity of plan (and voicings) tells
// whether a change touched the performance rows (and the voicings).
struct ResolvedDocumentRevision {
    std::uint64_t revision = 0;
    std::string transactionId;  // the transaction that produced it
    std::shared_ptr<ProjectDocument const> document;
    std::shared_ptr<UserSettingsSection const> settings;
    std::shared_ptr<ResolvedVoicings const> voicings;
    std::shared_ptr<ResolvedPerformancePlan const> plan;
};

using ResolvedRevisionPtr = std::shared_ptr<ResolvedDocumentRevision const>;

// Success when revision is non-null and code is empty; a failure sets code and message.
struct DocumentMutationResult {
    ResolvedRevisionPtr revision;
    std::string code;
    std::string message;

    bool ok() const { return revision != nullptr && code.empty(); }
};

// What a change must recompute: none reuses voicings and plan, performance recompiles the rows
// with the base's voicings, harmony resolves voicings and rows again.
enum class ChangeImpact : std::uint8_t { none = 0, performance = 1, harmony = 2 };

inline ChangeImpact raiseImpact(ChangeImpact current, ChangeImpact atLeast) {
    return static_cast<std::uint8_t>(atLeast) > static_cast<std::uint8_t>(current) ? atLeast : current;
}

}  // namespace tonquill
