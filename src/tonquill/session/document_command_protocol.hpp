// The document command protocol: envelope checks, transaction ids and the seventeen commands,
// answered as one CoreReply. Called by the host bridge for every "document_command" request.
#pragma once

#include <chrono>
#include <string>

#include <nlohmann/json.hpp>

#include "tonquill/document/core_reply.hpp"
#include "tonquill/document/user_settings_section.hpp"
#include "tonquill/session/document_session.hpp"

namespace tonquill {

// The only entry point: validates the envelope, claims the transaction id and runs the command.
// Every failure is a "document_error" reply; only non-standard exceptions leave the function.
CoreReply handleDocumentCommand(nlohmann::json const& request, UserSettingsSection const& settings,
                                DocumentSession& session);

// The request's "transactionId" when it is a string member of an object, else "".
std::string documentTransactionId(nlohmann::json const& request);

// "document_error" {"transactionId", "code", "message", "error"}.
CoreReply makeDocumentErrorResponse(nlohmann::json const& request, std::string const& code,
                                    std::string const& message);

// Exactly "schemaVersion", "transactionId", "baseRevision", "command", the base a JSON unsigned.
bool hasMutationEnvelope(nlohmann::json const& request);

// Writes the command's performance-log line when the log is on; gives the reply unchanged.
CoreReply finishDocumentCommand(std::chrono::steady_clock::time_point startedAt, nlohmann::json const& request,
                                CoreReply reply);

}  // namespace tonquill
