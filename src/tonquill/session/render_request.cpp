/*
 * Answers JSON performance render requests by checking request_id and operation and then sending
 * the request to one of three renderers: a phrase or clip payload from a stored session revision,
 * a phrase preview with slot duration edits, or a gesture preview. The reply payload starts with
 * the echoed request_id and operation, and each renderer adds its own members. Any std::exception
 * from validation, JSON access or rendering becomes a performance_render_failed reply, so no error
 * leaves the handler as an exception.
 */
#include "tonquill/session/render_request.hpp"

#include <exception>
#include <stdexcept>
#include <string>

#include "tonquill/document/json_shape.hpp"
#include "tonquill/document/project_document.hpp"
#include "tonquill/performance/bass_disposition_json.hpp"
#include "tonquill/performance/clip_fingerprint.hpp"
#include "tonquill/performance/performance_plan_compiler.hpp"
#include "tonquill/performance/performance_render_error.hpp"
#include "tonquill/performance/rendered_note_json.hpp"
#include "tonquill/performance/rendered_phrase.hpp"

namespace tonquill {

using nlohmann::json;

namespace {

// A missing key gives an empty string, which the handler rejects; a non-string value makes
// nlohmann's get throw, and the handler catches that too.
std::string stringMember(json const& request, char const* key) {
    auto const it = request.find(key);
    return it == request.end() ? std::string() : it->get<std::string>();
}

// nlohmann stores non-negative integers as unsigned, so negative numbers, floats and strings all
// fail.
bool hasUnsigned(json const& request, char const* key) {
    auto const it = request.find(key);
    return it != request.end() && it->is_number_unsigned();
}

bool hasString(json const& request, char const* key) {
    auto const it = request.find(key);
    return it != request.end() && it->is_string();
}

void addPhraseDocuments(json& payload, RenderedPerformancePhrase const& phrase, BassDisposition disposition) {
    payload["mainDocument"] = renderedNotesToClipJson(phrase.lengthBeats, phrase.mainNotes, phrase.mainClipLabel);
    // bassDocument is an explicit null when there is no bass, so the member is always present.
    payload["bassDocument"] = disposition == BassDisposition::none
                                  ? json(nullptr)
                                  : renderedNotesToClipJson(phrase.lengthBeats, phrase.bassNotes, phrase.bassClipLabel);
}

// Clip form: flat notes with fingerprints, and bass fields that are all null together when the
// disposition is none, plus the revision's full document JSON and the transaction id that produced
// it.
void addClipPayload(json& payload, RenderedPerformancePhrase const& phrase, BassDisposition disposition,
                    ResolvedDocumentRevision const& revision) {
    payload["notesFlat"] = renderedNotesToFlatJson(phrase.mainNotes);
    payload["notesFingerprint"] = clipContentFingerprint(phrase.mainNotes);
    payload["length"] = phrase.lengthBeats;
    payload["clipLabel"] = phrase.mainClipLabel;
    bool const bass = disposition != BassDisposition::none;
    payload["bassNotesFlat"] = bass ? renderedNotesToFlatJson(phrase.bassNotes) : json(nullptr);
    payload["bassNotesFingerprint"] = bass ? json(clipContentFingerprint(phrase.bassNotes)) : json(nullptr);
    payload["bassLength"] = bass ? json(phrase.lengthBeats) : json(nullptr);
    payload["bassClipLabel"] = bass ? json(phrase.bassClipLabel) : json(nullptr);
    payload["documentState"] = projectDocumentToJson(*revision.document);
    payload["originatingTransactionId"] = revision.transactionId;
}

void renderPhraseOperation(json const& request, DocumentSession const& session, bool clipPayload, json& payload) {
    // A request carrying documentState is rejected, so a phrase is rendered only from a stored
    // session revision.
    if (!hasUnsigned(request, "documentRevision") || request.contains("documentState") ||
        !hasString(request, "bassDisposition")) {
        throw std::runtime_error("Phrase render requires documentRevision and bassDisposition");
    }
    std::uint64_t const number = request["documentRevision"].get<std::uint64_t>();
    ResolvedRevisionPtr const revision = session.require(number);
    BassDisposition const disposition = parseBassDisposition(request["bassDisposition"]);
    RenderedPerformancePhrase const phrase =
        PerformancePlanCompiler().renderPhrase(*revision->document, *revision->settings, *revision->plan, disposition);
    if (clipPayload) {
        addClipPayload(payload, phrase, disposition, *revision);
    } else {
        addPhraseDocuments(payload, phrase, disposition);
    }
    payload["documentRevision"] = number;
    payload["render_source"] = "session";
}

void renderPhrasePreviewOperation(json const& request, DocumentSession const& session, json& payload) {
    // Exact keys are required: any missing or extra member fails, documentState included.
    if (!jsonHasExactKeys(request, {"request_id", "operation", "documentRevision", "durationEdits", "bassDisposition"}) ||
        !request["documentRevision"].is_number_unsigned() || !request["durationEdits"].is_array() ||
        !request["bassDisposition"].is_string()) {
        throw std::runtime_error("Phrase preview requires documentRevision, durationEdits, and bassDisposition");
    }
    SlotDurationPreviewEdits edits;
    edits.reserve(request["durationEdits"].size());
    for (auto const& edit : request["durationEdits"]) {
        if (!jsonHasExactKeys(edit, {"slotId", "duration"}) || !edit["slotId"].is_string() ||
            !edit["duration"].is_number()) {
            throw std::runtime_error("Phrase preview duration edit is invalid");
        }
        // Edits keep the order they have in the request.
        edits.emplace_back(edit["slotId"].get<std::string>(), edit["duration"].get<double>());
    }
    BassDisposition const disposition = parseBassDisposition(request["bassDisposition"]);
    std::uint64_t const number = request["documentRevision"].get<std::uint64_t>();
    addPhraseDocuments(payload, session.renderDurationPreview(number, edits, disposition), disposition);
    payload["documentRevision"] = number;
    payload["render_source"] = "session_preview";
}

void renderGesturePreviewOperation(json const& request, json& payload) {
    if (!jsonHasExactKeys(request, {"request_id", "operation", "preview"}) || !request["preview"].is_object()) {
        throw std::runtime_error("Preview render requires preview payload");
    }
    json result = PerformancePlanCompiler().renderPreview(request["preview"]);
    // Every member of the result is moved into the payload; a member named request_id or operation
    // would overwrite the echoed values.
    for (auto& [key, value] : result.items()) payload[key] = std::move(value);
}

}  // namespace

CoreReply handleRenderPerformanceRequest(json const& request, DocumentSession const& session) {
    try {
        if (!request.is_object()) throw std::runtime_error("Performance render request must be an object");
        std::string const requestId = stringMember(request, "request_id");
        std::string const operation = stringMember(request, "operation");
        // A missing member and an empty string both fail here.
        if (requestId.empty() || operation.empty()) {
            throw std::runtime_error("Performance render requires a non-empty request_id and operation");
        }
        json payload{{"request_id", requestId}, {"operation", operation}};
        if (operation == "phrase" || operation == "clip_payload") {
            renderPhraseOperation(request, session, operation == "clip_payload", payload);
        } else if (operation == "phrase_preview") {
            renderPhrasePreviewOperation(request, session, payload);
        } else if (operation == "preview") {
            renderGesturePreviewOperation(request, payload);
        } else {
            throw std::runtime_error("Unsupported performance render operation");
        }
        return {"performance_rendered", std::move(payload)};
    } catch (std::exception const& error) {
        // The error reply is built from the original request, whatever step threw.
        return makePerformanceRenderError(request, "performance_render_failed", error.what());
    }
}

}  // namespace tonquill
