// Bridge request dispatch: route lookup, envelope, core routes, and the host routes (clipboard,
// user settings, presets, rendering, document commands).
#include <stdexcept>

#include "tonquill/core/core_dispatch.hpp"
#include "tonquill/core/request_envelope.hpp"
#include "tonquill/core/request_error_reply.hpp"
#include "tonquill/core/request_routes.hpp"
#include "tonquill/external/clipboard.hpp"
#include "tonquill/external/preset_request.hpp"
#include "tonquill/external/tonquill_ext.hpp"
#include "tonquill/session/document_command_protocol.hpp"
#include "tonquill/session/render_request.hpp"

namespace tonquill {

namespace {

using nlohmann::json;

bool addressedToBridge(json const& payload) {
    return payload.is_object() && payload.value("responseTarget", std::string()) == "bridge";
}

}  // namespace

void tonquill_ext::dispatchBridgeRequest(std::string const& type, json const& request) {
    if (type.empty()) {
        sendToJweb(kErrorReplyType, missingTypeReply(request).payload);
        return;
    }
    RouteInfo const* route = findRouteInfo(type);
    if (route == nullptr) {
        sendToJweb(kErrorReplyType, unknownTypeReply(type, request).payload);
        return;
    }
    // Only an envelope needs a new value; a plain request is its own payload (4 MiB are not copied).
    bool const enveloped = request.is_object() && request.contains("payload");
    json const unwrapped = enveloped ? requestPayloadOf(type, request) : json();
    json const& payload = enveloped ? unwrapped : request;
    if (auto reply = dispatchCoreRequest(*route, payload, kCoreVersionText)) {
        sendToJweb(reply->type, reply->payload);
        return;
    }
    switch (route->kind) {
        case route_kind::kReadClipboard:
            readClipboard();
            return;
        case route_kind::kWriteClipboard:
            writeClipboard(payload);
            return;
        case route_kind::kGetUserSettings:
            getUserSettings();
            return;
        case route_kind::kSetUserSetting:
            setUserSetting(payload);
            return;
        case route_kind::kRhythmPresetRequest:
            sendToJweb("rhythm_preset_result",
                       host::answerPresetRequest(*m_rhythmPresetLibrary, host::PresetKind::rhythm, payload).payload);
            return;
        case route_kind::kGesturePresetRequest:
            sendToJweb("gesture_preset_result",
                       host::answerPresetRequest(*m_gesturePresetLibrary, host::PresetKind::gesture, payload).payload);
            return;
        case route_kind::kRenderPerformance:
            renderPerformance(payload);
            return;
        case route_kind::kDocumentCommand:
            documentCommand(payload);
            return;
        default:
            sendToJweb(kErrorReplyType, unhandledTypeReply(type, payload).payload);
            return;
    }
}

void tonquill_ext::readClipboard() {
    host::ClipboardReadResult const clipboard = host::readClipboardText();
    if (!clipboard.ok) {
        // A failed read is not an empty clipboard.
        sendToJweb("host_error", {{"code", "clipboard_read_failed"}, {"error", clipboard.error}});
        return;
    }
    sendToJweb("clipboard_text", {{"text", clipboard.text}});
}

void tonquill_ext::writeClipboard(json const& payload) {
    std::string const text = payload.value("text", std::string());
    (void)host::writeClipboardText(text);  // no reply in any case
}

void tonquill_ext::renderPerformance(json const& payload) {
    bool const toBridge = addressedToBridge(payload);
    CoreReply reply = handleRenderPerformanceRequest(payload, *m_session);
    flushPerfLog();
    queueBridgeResponse(toBridge, std::move(reply));
}

void tonquill_ext::documentCommand(json const& payload) {
    bool const toBridge = addressedToBridge(payload);
    json command = payload;
    if (toBridge) command.erase("responseTarget");
    std::string error;
    if (!ensureUserSettingsLoaded(error)) {
        queueBridgeResponse(toBridge, makeDocumentErrorResponse(command, "user_settings_load_error", error));
        return;
    }
    ResolvedRevisionPtr const before = m_session->current();
    CoreReply reply = handleDocumentCommand(command, *m_userSettingsSection, *m_session);
    // A rollback can land on a revision with another plan just as a change can.
    if (reply.type == "document_revision" || reply.type == "document_rollback") {
        ResolvedRevisionPtr after = reply.type == "document_revision"
                                        ? m_session->require(reply.payload.at("revision").get<std::uint64_t>())
                                        : m_session->current();
        if (!before || before->plan != after->plan) requestTriggerCompile(after);
    }
    queueBridgeResponse(toBridge, std::move(reply));
    flushPerfLog();
}

}  // namespace tonquill
