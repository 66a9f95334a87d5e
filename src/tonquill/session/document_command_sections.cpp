// The section commands: one procedure per (member, reader, session setter), and the two forms of
// "set_clip_sync".
#include "tonquill/document/json_shape.hpp"
#include "tonquill/session/document_command_handlers.hpp"
#include "tonquill/session/document_command_protocol.hpp"

namespace tonquill {

using nlohmann::json;

namespace {

// Reads the one member with its section reader and hands it to the session setter.
template <typename Reader, typename Setter>
CoreReply handleSectionCommand(DocumentCommandContext const& context, char const* type, char const* member,
                               Reader read, Setter set) {
    // The command must hold exactly "type" and the one section member. before is taken ahead of
    // the setter so revisionReply can compare the old and new current.
    if (!hasMutationEnvelope(context.request) || !jsonHasExactKeys(context.command, {"type", member})) {
        return context.fieldsInvalid(type);
    }
    ResolvedRevisionPtr const before = context.session.current();
    // An exception thrown by a section reader is not caught here and leaves the handler.
    auto section = read(context.command[member]);
    // Calls the setter through the member pointer, passing the envelope's base revision for the
    // session's mismatch check.
    DocumentMutationResult const result = (context.session.*set)(std::move(section), context.settings,
                                                                 context.baseRevision(), context.transactionId);
    // The member name is the list of changed sections that revisionReply reports.
    return context.revisionReply(before, result, {member});
}

}  // namespace

// Each public handler binds its command type, the JSON member, that member's reader and the
// session setter.
CoreReply handleSetKeyCommand(DocumentCommandContext const& context) {
    return handleSectionCommand(context, "set_key", "key", keySectionFromJson, &DocumentSession::setKey);
}

CoreReply handleSetVoicingPolicyCommand(DocumentCommandContext const& context) {
    return handleSectionCommand(context, "set_voicing_policy", "voicing", voicingSectionFromJson,
                                &DocumentSession::setVoicingPolicy);
}

CoreReply handleSetRhythmCommand(DocumentCommandContext const& context) {
    return handleSectionCommand(context, "set_rhythm", "rhythm", rhythmSectionFromJson, &DocumentSession::setRhythm);
}

CoreReply handleSetGestureDefaultsCommand(DocumentCommandContext const& context) {
    return handleSectionCommand(context, "set_gesture_defaults", "gesture", gestureSectionFromJson,
                                &DocumentSession::setGestureDefaults);
}

CoreReply handleSetBassSplitCommand(DocumentCommandContext const& context) {
    return handleSectionCommand(context, "set_bass_split", "bassSplit", bassSplitSectionFromJson,
                                &DocumentSession::setBassSplit);
}

CoreReply handleUpdateProgressionLogCommand(DocumentCommandContext const& context) {
    return handleSectionCommand(context, "update_progression_log", "progressionLog", progressionLogSectionFromJson,
                                &DocumentSession::updateProgressionLog);
}

// Only an exact {"type", "clipSync", "bassSplit"} command takes the two-section path. Any other
// shape falls through to the single-section form, which reports invalid fields as "set_clip_sync".
CoreReply handleSetClipSyncCommand(DocumentCommandContext const& context) {
    // The two-section form is tried first.
    if (hasMutationEnvelope(context.request) && jsonHasExactKeys(context.command, {"type", "clipSync", "bassSplit"})) {
        ResolvedRevisionPtr const before = context.session.current();
        auto clipSync = clipSyncSectionFromJson(context.command["clipSync"]);
        auto bassSplit = bassSplitSectionFromJson(context.command["bassSplit"]);
        // Both sections go to setClipState in one call, so they change together rather than as two
        // separate mutations.
        DocumentMutationResult const result =
            context.session.setClipState(std::move(clipSync), std::move(bassSplit), context.settings,
                                         context.baseRevision(), context.transactionId);
        return context.revisionReply(before, result, {"clipSync", "bassSplit"});
    }
    return handleSectionCommand(context, "set_clip_sync", "clipSync", clipSyncSectionFromJson,
                                &DocumentSession::setClipSync);
}

}  // namespace tonquill
