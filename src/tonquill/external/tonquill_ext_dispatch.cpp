// Bridge request dispatch: the request flow shared with the request line (core's request_answer),
// and the host routes it leaves here (clipboard, user settings, presets, rendering, document commands).
#include <array>
#include <cstddef>
#include <optional>

#include "tonquill/core/core_dispatch.hpp"
#include "tonquill/core/request_answer.hpp"
#include "tonquill/core/request_error_reply.hpp"
#include "tonquill/core/route_answers.hpp"
#include "tonquill/external/clipboard.hpp"
#include "tonquill/external/preset_request.hpp"
#include "tonquill/external/tonquill_ext.hpp"
#include "tonquill/session/document_command_protocol.hpp"
#include "tonquill/session/render_request.hpp"

namespace tonquill {

namespace {

using nlohmann::json;

// json::value throws a type error when "responseTarget" exists but is not a string; an absent key
// or a non-object payload gives false.
bool addressedToBridge(json const& payload) {
    return payload.is_object() && payload.value("responseTarget", std::string()) == "bridge";
}

}  // namespace

// The host object's answers to the routes without a core handler, one row per such route kind.
class tonquill_ext::HostRoutes final : public HostRouteAnswers {
public:
    using Answer = void (*)(tonquill_ext& object, json const& payload);
    // Captureless lambdas convert to plain function pointers, which keeps the row table constexpr.
    struct Row {
        RouteKind kind;
        Answer answer;
    };

    static constexpr auto kRows = std::to_array<Row>({
        {route_kind::kReadClipboard, [](tonquill_ext& object, json const&) { object.readClipboard(); }},
        {route_kind::kWriteClipboard, [](tonquill_ext& object, json const& payload) { object.writeClipboard(payload); }},
        {route_kind::kGetUserSettings, [](tonquill_ext& object, json const&) { object.getUserSettings(); }},
        {route_kind::kSetUserSetting, [](tonquill_ext& object, json const& payload) { object.setUserSetting(payload); }},
        {route_kind::kRhythmPresetRequest,
         [](tonquill_ext& object, json const& payload) {
             object.sendToJweb("rhythm_preset_result",
                               host::answerPresetRequest(*object.m_rhythmPresetLibrary, host::PresetKind::rhythm, payload)
                                   .payload);
         }},
        {route_kind::kGesturePresetRequest,
         [](tonquill_ext& object, json const& payload) {
             object.sendToJweb("gesture_preset_result",
                               host::answerPresetRequest(*object.m_gesturePresetLibrary, host::PresetKind::gesture, payload)
                                   .payload);
         }},
        {route_kind::kRenderPerformance, [](tonquill_ext& object, json const& payload) { object.renderPerformance(payload); }},
        {route_kind::kDocumentCommand, [](tonquill_ext& object, json const& payload) { object.documentCommand(payload); }},
    });

    // Every route the core leaves to the host has its row here, and only those: a new host route
    // fails to build until it is answered.
    static constexpr bool answersExactlyTheHostRoutes() {
        // Every route must have exactly one row when it has no core handler, and none otherwise.
        // Adding a route with a null handler and no row gives a count of 0 instead of 1, so the
        // check fails. The second loop rejects rows whose kind has no route, or whose route has a
        // core handler.
        for (RouteAnswer const& route : kRouteAnswers) {
            std::size_t rows = 0;
            for (Row const& row : kRows) rows += row.kind == route.kind ? 1 : 0;
            if (rows != (route.handler == nullptr ? 1u : 0u)) return false;
        }
        for (Row const& row : kRows) {
            RouteAnswer const* route = findRouteAnswer(row.kind);
            if (route == nullptr || route->handler != nullptr) return false;
        }
        return true;
    }

    explicit HostRoutes(tonquill_ext& object) : m_object(object) {
        // Placed in the constructor body, where the class is complete, so the constexpr member can
        // be evaluated.
        static_assert(answersExactlyTheHostRoutes(),
                      "every route without a core handler needs one host answer row, and only those");
    }

    // The first row of the route's kind answers and sends any reply itself, so nullopt tells the
    // router there is nothing more to send. A host route kind with no row gets the unhandled-type
    // reply.
    std::optional<CoreReply> answerHostRoute(RouteInfo const& route, std::string const& type,
                                             json const& payload) override {
        for (Row const& row : kRows) {
            if (row.kind != route.kind) continue;
            row.answer(m_object, payload);
            return std::nullopt;
        }
        return unhandledTypeReply(type, payload);
    }

private:
    tonquill_ext& m_object;
};

void tonquill_ext::dispatchBridgeRequest(std::string const& type, json const& request) {
    // Built per request; it holds only a reference to this object.
    HostRoutes hostRoutes(*this);
    if (auto reply = routeTypedRequest(type, request, kCoreVersionText, &hostRoutes)) {
        sendToJweb(reply->type, reply->payload);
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

// A missing "text" writes an empty string.
void tonquill_ext::writeClipboard(json const& payload) {
    std::string const text = payload.value("text", std::string());
    (void)host::writeClipboardText(text);  // no reply in any case
}

void tonquill_ext::renderPerformance(json const& payload) {
    // Read before handling, so the reply goes back to whoever asked for it.
    bool const toBridge = addressedToBridge(payload);
    CoreReply reply = handleRenderPerformanceRequest(payload, *m_session);
    flushPerfLog();
    queueBridgeResponse(toBridge, std::move(reply));
}

void tonquill_ext::documentCommand(json const& payload) {
    bool const toBridge = addressedToBridge(payload);
    // Copied so "responseTarget" can be removed without altering the caller's payload.
    json command = payload;
    if (toBridge) command.erase("responseTarget");
    std::string error;
    // handleDocumentCommand reads the settings section, so a failed load answers with a document
    // error carrying the load error text and runs no command.
    if (!ensureUserSettingsLoaded(error)) {
        queueBridgeResponse(toBridge, makeDocumentErrorResponse(command, "user_settings_load_error", error));
        return;
    }
    // Kept to compare the trigger plan before and after the command.
    ResolvedRevisionPtr const before = m_session->current();
    CoreReply reply = handleDocumentCommand(command, *m_userSettingsSection, *m_session);
    // A rollback can land on a revision with another plan just as a change can.
    if (reply.type == "document_revision" || reply.type == "document_rollback") {
        // A revision reply names its revision number, which the session resolves; a rollback uses
        // whatever the session now holds as current.
        ResolvedRevisionPtr after = reply.type == "document_revision"
                                        ? m_session->require(reply.payload.at("revision").get<std::uint64_t>())
                                        : m_session->current();
        // A compile is queued only when there was no earlier revision or the plan changed. The
        // same plan keeps the installed program.
        if (!before || before->plan != after->plan) requestTriggerCompile(after);
    }
    queueBridgeResponse(toBridge, std::move(reply));
    flushPerfLog();
}

}  // namespace tonquill
