// The per-command handlers behind handleDocumentCommand and what they share: the command context
// and the checks of the three envelope kinds. Internal to the document command protocol.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tonquill/document/core_reply.hpp"
#include "tonquill/document/user_settings_section.hpp"
#include "tonquill/session/document_session.hpp"

namespace tonquill {

struct DocumentCommandContext {
    nlohmann::json const& request;
    nlohmann::json const& command;
    std::string const& transactionId;  // claimed
    UserSettingsSection const& settings;
    DocumentSession& session;
    std::chrono::steady_clock::time_point startedAt;

    CoreReply error(std::string const& code, std::string const& message) const;
    // "<type> fields are invalid".
    CoreReply fieldsInvalid(char const* type) const;
    std::uint64_t baseRevision() const;  // of a checked mutation envelope
    // The "document_revision" reply of a change, or the session's error.
    CoreReply revisionReply(ResolvedRevisionPtr const& before, DocumentMutationResult const& result,
                            std::vector<std::string> const& sections) const;
    // The error every change gives while the session has no revision.
    CoreReply uninitializedError() const;
};

bool hasReadEnvelope(nlohmann::json const& request);
bool hasSettlementEnvelope(nlohmann::json const& request);

CoreReply handleGetDocumentViewCommand(DocumentCommandContext const& context);
CoreReply handleGetDocumentRevisionCommand(DocumentCommandContext const& context);
CoreReply handleRestoreProjectSnapshotCommand(DocumentCommandContext const& context);
CoreReply handleSettlementCommand(DocumentCommandContext const& context, bool commit);

CoreReply handleReplaceProgressionTextCommand(DocumentCommandContext const& context);
CoreReply handleApplySlotEditsCommand(DocumentCommandContext const& context);
CoreReply handleTransposeProgressionCommand(DocumentCommandContext const& context);
CoreReply handleSetParallelModeCommand(DocumentCommandContext const& context);
CoreReply handleApplyGeneratedProgressionCommand(DocumentCommandContext const& context);

CoreReply handleSetKeyCommand(DocumentCommandContext const& context);
CoreReply handleSetVoicingPolicyCommand(DocumentCommandContext const& context);
CoreReply handleSetRhythmCommand(DocumentCommandContext const& context);
CoreReply handleSetGestureDefaultsCommand(DocumentCommandContext const& context);
CoreReply handleSetBassSplitCommand(DocumentCommandContext const& context);
CoreReply handleSetClipSyncCommand(DocumentCommandContext const& context);
CoreReply handleUpdateProgressionLogCommand(DocumentCommandContext const& context);

}  // namespace tonquill
