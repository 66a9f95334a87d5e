// Commands that replace the progression: typed text, slot edits, the two musical transforms
// (through the core requests) and generated progressions.
#include <optional>
#include <stdexcept>

#include "tonquill/core/roman_recalculation.hpp"
#include "tonquill/core/transposition.hpp"
#include "tonquill/document/json_number.hpp"
#include "tonquill/document/json_shape.hpp"
#include "tonquill/session/document_command_handlers.hpp"
#include "tonquill/session/document_command_parsers.hpp"
#include "tonquill/session/document_command_protocol.hpp"

namespace tonquill {

using nlohmann::json;

namespace {

// Section names passed to revisionReply by the text and slot-edit commands, which may also carry
// key, voicing and gesture.
std::vector<std::string> const kProgressionSections{"key", "progressionLog", "voicing", "gesture"};
// Section names passed to revisionReply by the transpose, parallel-mode and generated-progression
// commands.
std::vector<std::string> const kTransformSections{"key", "progressionLog"};

// The sections a progression command may carry along; null when absent.
struct CarriedSections {
    std::shared_ptr<KeySection const> key;
    std::shared_ptr<VoicingSection const> voicing;
    std::shared_ptr<GestureSection const> gesture;
};

// Each present member is parsed by its section's fromJson function, and a parse error propagates
// out to handleDocumentCommand's catch.
CarriedSections readCarriedSections(json const& command) {
    CarriedSections sections;
    if (command.contains("key")) sections.key = keySectionFromJson(command["key"]);
    if (command.contains("voicing")) sections.voicing = voicingSectionFromJson(command["voicing"]);
    if (command.contains("gesture")) sections.gesture = gestureSectionFromJson(command["gesture"]);
    return sections;
}

// Only root, mode and minor scale type go to the core, and the transpose offset is not sent.
json coreKey(KeySection const& key) {
    return json{{"root", key.root}, {"mode", key.mode}, {"minorScaleType", key.minorScaleType}};
}

// The "error" text of a failed core reply, or none.
std::optional<std::string> coreFailure(CoreReply const& reply) {
    // A reply fails only when its payload is an object with an "error" member, and a non-string
    // error throws from get.
    if (!reply.payload.is_object()) return std::nullopt;
    auto const error = reply.payload.find("error");
    if (error == reply.payload.end()) return std::nullopt;
    return error->get<std::string>();
}

}  // namespace

CoreReply handleReplaceProgressionTextCommand(DocumentCommandContext const& context) {
    json const& command = context.command;
    // The envelope and key set are checked before any member is read, so the reads below fail only
    // on mistyped members such as a non-boolean resetAutoVoicing.
    if (!hasMutationEnvelope(context.request) ||
        !jsonHasAllowedKeys(command, {"type", "text"}, {"resetAutoVoicing", "progressionLog", "key", "voicing", "gesture"}) ||
        !command["text"].is_string()) {
        return context.fieldsInvalid("replace_progression_text");
    }
    std::optional<std::vector<std::string>> log;
    // Set only when sent, so an absent log stays nullopt rather than becoming an empty list.
    if (command.contains("progressionLog")) log = command["progressionLog"].get<std::vector<std::string>>();
    CarriedSections sections = readCarriedSections(command);
    // Read before the change so that revisionReply can build its response from the revision the
    // change started from.
    ResolvedRevisionPtr const before = context.session.current();
    // resetAutoVoicing counts as false when absent.
    bool const reset = command.contains("resetAutoVoicing") && command["resetAutoVoicing"].get<bool>();
    DocumentMutationResult const result = context.session.replaceProgressionText(
        command["text"].get<std::string>(), reset, std::move(log), std::move(sections.key),
        std::move(sections.voicing), std::move(sections.gesture), context.settings, context.baseRevision(),
        context.transactionId);
    return context.revisionReply(before, result, kProgressionSections);
}

CoreReply handleApplySlotEditsCommand(DocumentCommandContext const& context) {
    json const& command = context.command;
    if (!hasMutationEnvelope(context.request) ||
        !jsonHasAllowedKeys(command, {"type", "edits"}, {"key", "voicing", "gesture"})) {
        return context.fieldsInvalid("apply_slot_edits");
    }
    CarriedSections sections = readCarriedSections(command);
    ResolvedRevisionPtr const before = context.session.current();
    // Parsed before the session is called, so a malformed edit throws with the document unchanged.
    std::vector<SlotEdit> const edits = parseSlotEdits(command["edits"]);
    DocumentMutationResult const result = context.session.applySlotEdits(
        edits, std::move(sections.key), std::move(sections.voicing), std::move(sections.gesture), context.settings,
        context.baseRevision(), context.transactionId);
    return context.revisionReply(before, result, kProgressionSections);
}

CoreReply handleTransposeProgressionCommand(DocumentCommandContext const& context) {
    json const& command = context.command;
    // Exact keys are required here, so unlike text replacement no optional members are accepted.
    if (!hasMutationEnvelope(context.request) || !jsonHasExactKeys(command, {"type", "semitones"}) ||
        !command["semitones"].is_number_integer()) {
        return context.fieldsInvalid("transpose_progression");
    }
    ResolvedRevisionPtr const current = context.session.current();
    // With no revision yet, the command is answered as a revision mismatch and nothing is sent to
    // the core.
    if (!current) return context.uninitializedError();
    std::int32_t const semitones = jsonNumberToInt32(command["semitones"]);
    KeySection const& key = *current->document->key;
    // The request id is the claimed transaction id, and the chord list leaves out rests.
    json request{{"request_id", context.transactionId},
                 {"chords", chordOriginalsForCore(*current->document->progression)},
                 {"key", coreKey(key)},
                 {"semitones", semitones},
                 {"keyLinked", true}};
    addCoreSpellingSettings(request, context.settings);
    CoreReply const reply = transformProgressionCore(request);
    // When the reply has an "error" member, the command ends with its text and the session is not
    // called.
    if (auto const failure = coreFailure(reply)) return context.error("document_transpose_failed", *failure);
    std::vector<DocumentChord> chords = parseTransformedChords(reply.payload.at("chords"));
    // The reply's key supplies root, mode and scale type, and semitones is added to the stored
    // transpose offset.
    auto nextKey = parseTransformedKey(key, reply.payload.at("key"), semitones);
    DocumentMutationResult const result = context.session.applyTransformedProgression(
        chords, std::move(nextKey), context.settings, context.baseRevision(), context.transactionId);
    // current also serves as the before revision of the reply.
    return context.revisionReply(current, result, kTransformSections);
}

CoreReply handleSetParallelModeCommand(DocumentCommandContext const& context) {
    json const& command = context.command;
    if (!hasMutationEnvelope(context.request) || !jsonHasExactKeys(command, {"type", "mode", "minorScaleType"}) ||
        !command["mode"].is_string() || !command["minorScaleType"].is_string()) {
        return context.fieldsInvalid("set_parallel_mode");
    }
    ResolvedRevisionPtr const current = context.session.current();
    if (!current) return context.uninitializedError();
    KeySection const& key = *current->document->key;
    // The core gets the new mode and scale type under "key" and the current ones as oldMode and
    // oldMinorScaleType, while the root stays as it is.
    json request{{"request_id", context.transactionId},
                 {"chords", chordOriginalsForCore(*current->document->progression)},
                 {"key", json{{"root", key.root}, {"mode", command["mode"]}, {"minorScaleType", command["minorScaleType"]}}},
                 {"oldMode", key.mode},
                 {"oldMinorScaleType", key.minorScaleType},
                 {"keyLinked", true}};
    addCoreSpellingSettings(request, context.settings);
    CoreReply const reply = recalculateRomansCore(request);
    if (auto const failure = coreFailure(reply)) return context.error("document_parallel_mode_failed", *failure);
    std::vector<DocumentChord> chords = parseTransformedChords(reply.payload.at("chords"));
    // The requested key, not one the reply echoes.
    auto nextKey = parseTransformedKey(key, request["key"], std::nullopt);
    DocumentMutationResult const result = context.session.applyTransformedProgression(
        chords, std::move(nextKey), context.settings, context.baseRevision(), context.transactionId);
    return context.revisionReply(current, result, kTransformSections);
}

CoreReply handleApplyGeneratedProgressionCommand(DocumentCommandContext const& context) {
    json const& command = context.command;
    if (!hasMutationEnvelope(context.request) || !jsonHasExactKeys(command, {"type", "requestId", "items", "key"}) ||
        !command["requestId"].is_string()) {
        return context.fieldsInvalid("apply_generated_progression");
    }
    ResolvedRevisionPtr const current = context.session.current();
    if (!current) return context.uninitializedError();
    // parseTransformedKey requires string root and mode in the command's key and applies no
    // transposition.
    auto key = parseTransformedKey(*current->document->key, command["key"], std::nullopt);
    // Both the key and the items are parsed before the session is called, so either throwing
    // leaves the document unchanged.
    std::vector<std::optional<std::string>> const items = parseGeneratedItems(command["items"]);
    DocumentMutationResult const result = context.session.applyGeneratedProgression(
        items, std::move(key), context.settings, context.baseRevision(), context.transactionId);
    return context.revisionReply(current, result, kTransformSections);
}

}  // namespace tonquill
