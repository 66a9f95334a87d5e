// Views, snapshot restores and settlements of the document command protocol.
#include "tonquill/document/json_shape.hpp"
#include "tonquill/session/document_command_handlers.hpp"
#include "tonquill/session/document_command_protocol.hpp"
#include "tonquill/session/document_projection.hpp"

namespace tonquill {

using nlohmann::json;

// Waits for any change in progress to publish before reading current, so the view never shows a
// revision that a running mutation is about to replace.
CoreReply handleGetDocumentViewCommand(DocumentCommandContext const& context) {
    if (!hasReadEnvelope(context.request) || !jsonHasExactKeys(context.command, {"type"})) {
        return context.fieldsInvalid("get_document_view");
    }
    ResolvedRevisionPtr const current = context.session.currentAfterMutations();
    if (!current) return context.error("document_unavailable", "Authoritative document state is unavailable");
    json payload = revisionProjection(*current);
    payload["transactionId"] = context.transactionId;
    ResolvedRevisionPtr const durable = context.session.durable();
    // Before any commit there is no durable revision, so durableRevision reads 0 and
    // clipPlanChanged is true; with current 5 and durable 3 sharing one plan, the reply carries
    // durableRevision 3 and clipPlanChanged false.
    payload["durableRevision"] = durable ? durable->revision : std::uint64_t{0};
    payload["clipPlanChanged"] = !durable || current->plan != durable->plan;
    // This is a pointer comparison, so originatingTransactionId is added only while current is an
    // unsettled revision distinct from durable.
    if (current != durable) payload["originatingTransactionId"] = current->transactionId;
    return {"document_view", std::move(payload)};
}

// Returns the snapshot of any kept revision by number, without the derivedVoicings that the view
// carries.
CoreReply handleGetDocumentRevisionCommand(DocumentCommandContext const& context) {
    if (!hasReadEnvelope(context.request) || !jsonHasExactKeys(context.command, {"type", "revision"}) ||
        !context.command["revision"].is_number_unsigned()) {
        return context.fieldsInvalid("get_document_revision");
    }
    ResolvedRevisionPtr found;
    try {
        found = context.session.find(context.command["revision"].get<std::uint64_t>());
    } catch (ReleasedRevisionError const&) {
        // Only its number is left: the snapshot can no longer be read.
    }
    // A released revision and an unknown number reach this same reply, because the catch leaves
    // found null.
    if (!found) return context.error("document_revision_unavailable", "Requested document revision is unavailable");
    json payload = revisionSnapshotProjection(*found);
    payload["transactionId"] = context.transactionId;
    payload["originatingTransactionId"] = found->transactionId;
    return {"document_view", std::move(payload)};
}

CoreReply handleRestoreProjectSnapshotCommand(DocumentCommandContext const& context) {
    if (!hasSettlementEnvelope(context.request) || !jsonHasExactKeys(context.command, {"type", "documentState"}) ||
        !context.command["documentState"].is_object()) {
        return context.fieldsInvalid("restore_project_snapshot");
    }
    DocumentMutationResult const result = context.session.restoreProjectSnapshot(
        context.command["documentState"], context.settings, context.transactionId);
    // A result counts as failed when it has no revision or carries a message, and its code and
    // message are passed back unchanged.
    if (!result.revision || !result.message.empty()) return context.error(result.code, result.message);
    json payload = revisionProjection(*result.revision);
    payload["transactionId"] = context.transactionId;
    // A restore is not checked against a base, so the reply's baseRevision is null.
    payload["baseRevision"] = nullptr;
    // In this file only the restore goes through finishDocumentCommand, so it is the only command
    // here that can write a performance-log line.
    return finishDocumentCommand(context.startedAt, context.request, {"document_revision", std::move(payload)});
}

// commit selects markDurable, otherwise rollbackFrom. A malformed command gets the fixed code
// invalid_document_command rather than the fieldsInvalid reply.
CoreReply handleSettlementCommand(DocumentCommandContext const& context, bool commit) {
    json const& command = context.command;
    if (!hasSettlementEnvelope(context.request) ||
        !jsonHasExactKeys(command, {"type", "revision", "originatingTransactionId"}) ||
        !command["revision"].is_number_unsigned() || !command["originatingTransactionId"].is_string()) {
        return context.error("invalid_document_command", "Document settlement fields are invalid");
    }
    std::uint64_t const revision = command["revision"].get<std::uint64_t>();
    std::string const& originating = command["originatingTransactionId"].get_ref<std::string const&>();
    ResolvedRevisionPtr target;
    // target is assigned only on the rollback branch, so the projection below is read only after a
    // successful rollback. A ReleasedRevisionError from markDurable is not caught here.
    bool const settled = commit ? context.session.markDurable(revision, originating)
                                : (target = context.session.rollbackFrom(revision, originating)) != nullptr;
    if (!settled) {
        return context.error("document_settlement_mismatch", "Document settlement did not match an unsettled revision");
    }
    json payload{{"transactionId", context.transactionId},
                 {"revision", revision},
                 {"settledRevision", revision},
                 {"originatingTransactionId", originating},
                 {"status", commit ? "commit_revision" : "rollback_revision"}};
    if (commit) return {"document_commit_result", std::move(payload)};
    json projection = revisionProjection(*target);
    // The projection's keys overwrite the payload's, so rolling back from 7 to durable 4 leaves
    // "revision" as 4 while "settledRevision" stays 7.
    for (auto& [key, value] : projection.items()) payload[key] = std::move(value);
    return {"document_rollback", std::move(payload)};
}

}  // namespace tonquill
