/*
 * Entry point and shared helpers of the document command protocol. handleDocumentCommand checks
 * the envelope basics and schema version 1, then limits and claims the transaction id. It reads
 * the command type and dispatches to the matching handler with a DocumentCommandContext, and any
 * std::exception on the way becomes a "document_command_failed" reply. Mutations need exact keys
 * plus an unsigned baseRevision, reads may add responseTarget, and settlements need exact keys.
 * Successful revision replies pass through finishDocumentCommand, which logs the elapsed time when
 * the performance log is enabled.
 */
#include "tonquill/session/document_command_protocol.hpp"

#include <cstdio>
#include <exception>

#include "tonquill/document/echoed_input.hpp"
#include "tonquill/document/json_number.hpp"
#include "tonquill/document/json_shape.hpp"
#include "tonquill/document/perf_log.hpp"
#include "tonquill/session/document_command_handlers.hpp"
#include "tonquill/session/document_command_parsers.hpp"
#include "tonquill/session/revision_patch.hpp"

namespace tonquill {

using nlohmann::json;

namespace {

// Checks only what every command needs: an integer schemaVersion, a non-empty string transactionId
// and an object command. Extra members are left to each handler's envelope check.
bool hasEnvelopeBasics(json const& request) {
    if (!request.is_object()) return false;
    auto const schema = request.find("schemaVersion");
    auto const id = request.find("transactionId");
    auto const command = request.find("command");
    return schema != request.end() && schema->is_number_integer() && id != request.end() && id->is_string() &&
           !id->get_ref<std::string const&>().empty() && command != request.end() && command->is_object();
}

// Matches the type string in a fixed order, and an unknown type, an empty one included, gets
// "unsupported_document_command".
CoreReply dispatchCommand(DocumentCommandContext const& context, std::string const& type) {
    if (type == "get_document_view") return handleGetDocumentViewCommand(context);
    if (type == "get_document_revision") return handleGetDocumentRevisionCommand(context);
    if (type == "restore_project_snapshot") return handleRestoreProjectSnapshotCommand(context);
    if (type == "replace_progression_text") return handleReplaceProgressionTextCommand(context);
    if (type == "apply_slot_edits") return handleApplySlotEditsCommand(context);
    if (type == "transpose_progression") return handleTransposeProgressionCommand(context);
    if (type == "set_parallel_mode") return handleSetParallelModeCommand(context);
    if (type == "apply_generated_progression") return handleApplyGeneratedProgressionCommand(context);
    if (type == "set_key") return handleSetKeyCommand(context);
    if (type == "set_voicing_policy") return handleSetVoicingPolicyCommand(context);
    if (type == "set_rhythm") return handleSetRhythmCommand(context);
    if (type == "set_gesture_defaults") return handleSetGestureDefaultsCommand(context);
    if (type == "set_bass_split") return handleSetBassSplitCommand(context);
    if (type == "set_clip_sync") return handleSetClipSyncCommand(context);
    if (type == "update_progression_log") return handleUpdateProgressionLogCommand(context);
    if (type == "commit_revision") return handleSettlementCommand(context, true);
    if (type == "rollback_revision") return handleSettlementCommand(context, false);
    return context.error("unsupported_document_command", "Document command type is unsupported");
}

}  // namespace

// Used for error replies to any request, so it returns an empty string instead of throwing on
// malformed input.
std::string documentTransactionId(json const& request) {
    if (!request.is_object()) return {};
    auto const id = request.find("transactionId");
    return id != request.end() && id->is_string() ? id->get<std::string>() : std::string();
}

// The message appears under both "message" and "error", and the transaction id goes through
// echoedInput.
CoreReply makeDocumentErrorResponse(json const& request, std::string const& code, std::string const& message) {
    return {"document_error",
            json{{"transactionId", echoedInput(documentTransactionId(request))},
                 {"code", code},
                 {"message", message},
                 {"error", message}}};
}

bool hasMutationEnvelope(json const& request) {
    // A negative baseRevision is stored as a signed integer by the JSON library and fails
    // is_number_unsigned.
    return jsonHasExactKeys(request, {"schemaVersion", "transactionId", "baseRevision", "command"}) &&
           request["baseRevision"].is_number_unsigned();
}

bool hasReadEnvelope(json const& request) {
    // A read may add responseTarget but no other member.
    return jsonHasAllowedKeys(request, {"schemaVersion", "transactionId", "command"}, {"responseTarget"});
}

bool hasSettlementEnvelope(json const& request) {
    return jsonHasExactKeys(request, {"schemaVersion", "transactionId", "command"});
}

CoreReply finishDocumentCommand(std::chrono::steady_clock::time_point startedAt, json const& request,
                                CoreReply reply) {
    // With the performance log off, the reply is returned untouched and no timing is taken.
    if (!tonquillPerfLogEnabled()) return reply;
    std::uint64_t revision = 0;
    // Revision 0 is logged when the payload holds no unsigned revision.
    if (auto const it = reply.payload.find("revision"); it != reply.payload.end() && it->is_number_unsigned()) {
        revision = it->get<std::uint64_t>();
    }
    double const ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - startedAt).count();
    char total[64];
    // Milliseconds with six decimals, and snprintf truncates rather than writing past the 64-byte
    // buffer.
    std::snprintf(total, sizeof total, "%.6f", ms);
    appendTonquillPerfLog("document_command trace_id=" + documentTransactionId(request) + " result=" + reply.type +
                          " revision=" + std::to_string(revision) + " total_ms=" + total);
    return reply;
}

CoreReply DocumentCommandContext::error(std::string const& code, std::string const& message) const {
    return makeDocumentErrorResponse(request, code, message);
}

CoreReply DocumentCommandContext::fieldsInvalid(char const* type) const {
    return error("invalid_document_command", std::string(type) + " fields are invalid");
}

// Reads baseRevision without a check, so it relies on hasMutationEnvelope having passed.
std::uint64_t DocumentCommandContext::baseRevision() const { return request["baseRevision"].get<std::uint64_t>(); }

CoreReply DocumentCommandContext::revisionReply(ResolvedRevisionPtr const& before, DocumentMutationResult const& result,
                                                std::vector<std::string> const& sections) const {
    // A result without a revision, or with a message, becomes an error carrying the session's code
    // and message.
    if (!result.revision || !result.message.empty()) return error(result.code, result.message);
    // A change succeeds only from the revision read before it, so before exists here; a
    // publication by another thread in between is the one way it could not.
    if (!before) return error("document_unavailable", "Authoritative document state is unavailable");
    // Only successful replies reach the timing and log step.
    return finishDocumentCommand(startedAt, request,
                                 {"document_revision",
                                  makeRevisionResponse(*before, result, transactionId, baseRevision(), sections)});
}

CoreReply DocumentCommandContext::uninitializedError() const {
    // Uses the mismatch code, with "uninitialized" written where a current revision number would
    // go.
    return error("document_revision_mismatch", "Document command baseRevision " + std::to_string(baseRevision()) +
                                                   " does not match current revision uninitialized");
}

CoreReply handleDocumentCommand(json const& request, UserSettingsSection const& settings, DocumentSession& session) {
    // Taken first, so the logged time includes validation and the transaction id claim.
    auto const startedAt = std::chrono::steady_clock::now();
    try {
        if (!hasEnvelopeBasics(request)) {
            return makeDocumentErrorResponse(request, "invalid_document_command", "Document command envelope is invalid");
        }
        // Any schema version other than 1 is refused.
        if (jsonNumberToInt32(request["schemaVersion"]) != 1) {
            return makeDocumentErrorResponse(request, "unsupported_document_schema",
                                             "Document command schema version is unsupported");
        }
        std::string const& transactionId = request["transactionId"].get_ref<std::string const&>();
        // Refused before it is claimed, so the remembered ids stay small.
        if (transactionId.size() > kMaxTransactionIdBytes) {
            return makeDocumentErrorResponse(request, "invalid_transaction_id", TransactionIdTooLongError().what());
        }
        // Claimed before the type is read, so a request whose type is missing still uses up its
        // id. Any repeat of a claimed id is refused.
        if (!session.claimTransactionId(transactionId)) {
            return makeDocumentErrorResponse(request, "duplicate_transaction_id",
                                             "Document command transaction ID has already been used");
        }
        json const& command = request["command"];
        auto const type = command.find("type");
        if (type == command.end() || !type->is_string()) {
            return makeDocumentErrorResponse(request, "invalid_document_command", "Document command type is missing");
        }
        // The context holds references to request, settings and session, so it must not outlive
        // this call.
        DocumentCommandContext const context{request, command, transactionId, settings, session, startedAt};
        return dispatchCommand(context, type->get_ref<std::string const&>());
    } catch (std::exception const& error) {
        // Exceptions thrown by parsers, the JSON library or a handler end here, with their what()
        // text as the message.
        return makeDocumentErrorResponse(request, "document_command_failed", error.what());
    }
}

}  // namespace tonquill
