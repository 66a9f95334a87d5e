// Full resolution, the impact shortcut, the settings refresh and the two restores.
#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <utility>

#include "tonquill/document/perf_log.hpp"
#include "tonquill/performance/performance_plan_compiler.hpp"
#include "tonquill/session/document_session.hpp"
#include "tonquill/session/slot_helpers.hpp"

namespace tonquill {

namespace {

// Forwards both steps to one PerformancePlanCompiler that lives as long as this object.
class PerformanceRevisionCompiler final : public RevisionCompiler {
public:
    ResolvedVoicings resolveVoicings(ProjectDocument const& document, UserSettingsSection const& settings,
                                     VoicerPortSessionState* state) override {
        return m_compiler.resolveVoicings(document, settings, state);
    }
    ResolvedPerformancePlan compileRows(ProjectDocument const& document, UserSettingsSection const& settings,
                                        ResolvedVoicings const& voicings, bool rhythmEnabled) override {
        return m_compiler.compileRows(document, settings, voicings, rhythmEnabled);
    }

private:
    PerformancePlanCompiler m_compiler;
};

using Clock = std::chrono::steady_clock;

// Nanoseconds divided by a million with six decimals: 1,234,567 ns gives "1.234567".
std::string millis(Clock::duration d) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.6f",
                  static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(d).count()) / 1e6);
    return buffer;
}

// Reads the progression and plan of resolved, so both must be set.
void logResolution(std::string const& transactionId, std::uint64_t revision, char const* impact,
                   Clock::duration voicing, Clock::duration rows, ResolvedDocumentRevision const& resolved) {
    appendTonquillPerfLog("document_resolve trace_id=" + transactionId + " revision=" + std::to_string(revision) +
                          " impact=" + impact + " voicing_ms=" + millis(voicing) + " row_compile_ms=" + millis(rows) +
                          " total_ms=" + millis(voicing + rows) +
                          " slots=" + std::to_string(resolved.document->progression->slots.size()) +
                          " rows=" + std::to_string(resolved.plan->rows.size()));
}

}  // namespace

std::shared_ptr<RevisionCompiler> makePerformanceRevisionCompiler() {
    return std::make_shared<PerformanceRevisionCompiler>();
}

// Full resolution: voicings first, using and updating the session's solver memory m_voicerState,
// then rows from those voicings, each step timed for the performance log. Its callers here hold
// m_mutationMutex, which keeps that memory to one change at a time.
ResolvedRevisionPtr DocumentSession::resolve(ProjectDocument document, UserSettingsSection const& settings,
                                             std::uint64_t revision, std::string const& transactionId) {
    auto const t0 = Clock::now();
    // An empty transaction ID throws before any work; replaceDocument and restoreAt turn that into
    // a failure result.
    if (transactionId.empty()) throw std::runtime_error("DocumentSession requires a transaction ID");
    ResolvedVoicings voicings = m_compiler->resolveVoicings(document, settings, &m_voicerState);
    auto const t1 = Clock::now();
    // Rows for a revision are always compiled with rhythm enabled.
    ResolvedPerformancePlan plan = m_compiler->compileRows(document, settings, voicings, true);
    auto const t2 = Clock::now();
    auto resolved = std::make_shared<ResolvedDocumentRevision>();
    resolved->revision = revision;
    resolved->transactionId = transactionId;
    resolved->document = std::make_shared<ProjectDocument const>(std::move(document));
    resolved->settings = std::make_shared<UserSettingsSection const>(settings);
    resolved->voicings = std::make_shared<ResolvedVoicings const>(std::move(voicings));
    resolved->plan = std::make_shared<ResolvedPerformancePlan const>(std::move(plan));
    // Logged as harmony for every caller, restores included.
    if (tonquillPerfLogEnabled()) logResolution(transactionId, revision, "harmony", t1 - t0, t2 - t1, *resolved);
    return resolved;
}

// Numbers the candidate base plus one (base 7 gives 8) and picks the work from impact. Harmony
// runs resolve, performance recompiles rows against the base's voicings, and none copies the
// base's voicings and plan pointers. The candidate goes to publish with the base it was built on.
DocumentMutationResult DocumentSession::replaceDocument(ResolvedRevisionPtr const& base, ProjectDocument document,
                                                        UserSettingsSection const& settings,
                                                        std::string const& transactionId, ChangeImpact impact) {
    ResolvedRevisionPtr candidate;
    try {
        std::uint64_t const number = base->revision + 1;
        if (impact == ChangeImpact::harmony) {
            candidate = resolve(std::move(document), settings, number, transactionId);
        } else {
            auto next = std::make_shared<ResolvedDocumentRevision>();
            next->revision = number;
            next->transactionId = transactionId;
            next->document = std::make_shared<ProjectDocument const>(std::move(document));
            next->settings = std::make_shared<UserSettingsSection const>(settings);
            // Shared pointers keep derivedPatch empty and clipPlanChanged false for none, and let
            // the footprint count these parts once.
            next->voicings = base->voicings;
            next->plan = base->plan;
            if (impact == ChangeImpact::performance) {
                auto const t0 = Clock::now();
                next->plan = std::make_shared<ResolvedPerformancePlan const>(
                    m_compiler->compileRows(*next->document, settings, *base->voicings, true));
                auto const t1 = Clock::now();
                if (tonquillPerfLogEnabled()) {
                    // The voicing time is logged as zero because no voicing step ran.
                    logResolution(transactionId, number, "performance", {}, t1 - t0, *next);
                }
            }
            candidate = std::move(next);
        }
    } catch (std::exception const& error) {
        // Any failure returns document_resolution_failed without publishing.
        return {nullptr, "document_resolution_failed", error.what()};
    }
    return publish(base, std::move(candidate));
}

// The mutation lock taken in prepare travels inside the prepared value and is released only when
// publish has finished with it.
DocumentMutationResult DocumentSession::refreshSettings(UserSettingsSection const& settings,
                                                        std::uint64_t baseRevision, std::string const& transactionId) {
    return publishSettingsRefresh(prepareSettingsRefresh(settings, baseRevision, transactionId));
}

// Recomputes voicings and rows of the base document under the new settings. It builds a
// replacement that keeps the base's number, transaction ID and document pointer, so a refresh adds
// no revision. On failure m_failure is set and m_base stays empty.
PreparedSettingsRefresh DocumentSession::prepareSettingsRefresh(UserSettingsSection const& settings,
                                                                std::uint64_t baseRevision,
                                                                std::string const& transactionId) {
    PreparedSettingsRefresh prepared;
    // Held by prepared, so the lock outlives this function.
    prepared.m_mutation = std::unique_lock(m_mutationMutex);
    ResolvedRevisionPtr base;
    if (auto opened = beginMutation(baseRevision, transactionId, base); !opened.ok()) {
        prepared.m_failure = std::move(opened);
        return prepared;
    }
    try {
        ResolvedVoicings voicings = m_compiler->resolveVoicings(*base->document, settings, &m_voicerState);
        ResolvedPerformancePlan plan = m_compiler->compileRows(*base->document, settings, voicings, true);
        auto replacement = std::make_shared<ResolvedDocumentRevision>();
        replacement->revision = base->revision;
        replacement->transactionId = base->transactionId;
        replacement->document = base->document;
        replacement->settings = std::make_shared<UserSettingsSection const>(settings);
        replacement->voicings = std::make_shared<ResolvedVoicings const>(std::move(voicings));
        replacement->plan = std::make_shared<ResolvedPerformancePlan const>(std::move(plan));
        prepared.m_replacement = std::move(replacement);
    } catch (std::exception const& error) {
        prepared.m_failure = {nullptr, "document_settings_refresh_failed", error.what()};
        return prepared;
    }
    prepared.m_base = std::move(base);
    return prepared;
}

// Under the state lock, fails as stale if the current revision is no longer the prepared base.
// Otherwise the replacement takes the base's place as current, as durable when the base was
// durable, and in every history entry that held it. That number then reads the new settings
// everywhere.
DocumentMutationResult DocumentSession::publishSettingsRefresh(PreparedSettingsRefresh prepared) {
    if (!prepared.ok()) return std::move(prepared.m_failure);
    std::lock_guard lock(m_stateMutex);
    if (m_current != prepared.m_base) {
        return {nullptr, "document_revision_stale", "User settings changed while musical state was resolving"};
    }
    ResolvedRevisionPtr const& base = prepared.m_base;
    m_current = prepared.m_replacement;
    if (m_durable == base) m_durable = m_current;
    for (auto& entry : m_history) {
        if (entry.resolved == base) entry.resolved = m_current;
    }
    // Runs with m_stateMutex still held.
    releaseOverBudgetLocked();
    return {m_current, {}, {}};
}

// Fills missing or empty slot IDs with fresh ones drawn against the IDs already in use, then
// checks the whole list with requireUniqueSlotIds; in restoreAt any exception here becomes
// document_restore_failed.
void DocumentSession::ensureSlotIds(ProjectDocument& document) {
    auto progression = std::make_shared<ProgressionSection>(*document.progression);
    SlotIdSet inUse = collectSlotIds(progression->slots);
    for (auto& slot : progression->slots) {
        if (!slot.id || slot.id->empty()) slot.id = allocateSlotId(inUse);
    }
    requireUniqueSlotIds(progression->slots);
    document.progression = std::move(progression);
}

DocumentMutationResult DocumentSession::restoreProjectSnapshot(nlohmann::json const& documentState,
                                                               UserSettingsSection const& settings,
                                                               std::string const& transactionId) {
    return restoreAt(documentState, settings, std::nullopt, transactionId);
}

DocumentMutationResult DocumentSession::restore(nlohmann::json const& documentState,
                                                UserSettingsSection const& settings, std::uint64_t revision,
                                                std::string const& transactionId) {
    return restoreAt(documentState, settings, revision, transactionId);
}

// revision empty: a snapshot restore, numbered after current and published only over it.
DocumentMutationResult DocumentSession::restoreAt(nlohmann::json const& documentState,
                                                  UserSettingsSection const& settings,
                                                  std::optional<std::uint64_t> revision,
                                                  std::string const& transactionId) {
    // The mutation lock covers parsing, resolution and the publish below.
    std::lock_guard mutation(m_mutationMutex);
    ResolvedRevisionPtr base;
    if (!revision) {
        std::lock_guard lock(m_stateMutex);
        base = m_current;
    }
    // A snapshot restore numbers itself after the current revision read above (current 12 gives
    // 13, no current gives 0); a revision restore uses the number it is given.
    std::uint64_t const number = revision ? *revision : (base ? base->revision + 1 : 0);
    ResolvedRevisionPtr restored;
    try {
        ProjectDocument document = projectDocumentFromJson(documentState);
        ensureSlotIds(document);
        restored = resolve(std::move(document), settings, number, transactionId);
    } catch (std::exception const& error) {
        return {nullptr, "document_restore_failed", error.what()};
    }
    // Checked again after resolving: a snapshot fails as stale if current moved. A revision
    // restore fails only when current is newer, so with current 10, revision 9 fails and revision
    // 10 replaces it.
    std::lock_guard lock(m_stateMutex);
    if (!revision && m_current != base) {
        return {nullptr, "document_revision_stale", "Project restore became stale while musical state was resolving"};
    }
    if (revision && m_current && m_current->revision > *revision) {
        return {nullptr, "document_revision_stale", "Restored document revision is older than the current revision"};
    }
    // A restore resets current, durable and history to the restored revision alone.
    m_current = restored;
    m_durable = restored;
    m_history.clear();
    m_history.push_back({restored->revision, restored->transactionId, restored});
    return {std::move(restored), {}, {}};
}

}  // namespace tonquill
