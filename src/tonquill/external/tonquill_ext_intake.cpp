// Message intake: named and "fromJweb" messages, bare JSON selectors, chunk frames and the
// reply to a failure that escapes dispatch.
#include <array>
#include <exception>
#include <string_view>

#include "tonquill/core/request_answer.hpp"
#include "tonquill/core/request_error_reply.hpp"
#include "tonquill/core/request_json.hpp"
#include "tonquill/document/sendable_text.hpp"
#include "tonquill/external/flat_chunk_frame.hpp"
#include "tonquill/external/tonquill_ext.hpp"
#include "tonquill/performance/performance_render_error.hpp"
#include "tonquill/session/document_command_protocol.hpp"

namespace tonquill {

namespace {

using nlohmann::json;

// Exact, case-sensitive match against seven page event names; handleJwebInput drops these types
// before parsing, and anything() drops them as selectors.
bool isPageEvent(std::string const& type) {
    static constexpr std::array<std::string_view, 7> kJwebPageEvents = {
        "onloadstart", "onloadend", "onload", "url", "title", "loading", "loaded"};
    for (auto const event : kJwebPageEvents) {
        if (type == event) return true;
    }
    return false;
}

// These selectors are dropped before any parsing, so an empty selector or a literal "{}" object
// never reaches typeOfBareMessage.
bool ignoredSelector(std::string const& selector) { return selector.empty() || selector == "{}" || isPageEvent(selector); }

// The members an error reply copies from the request, with invalid UTF-8 replaced.
json sendableTarget(json const& target) {
    json copy = json::object();
    for (char const* key : {"request_id", "operation", "transactionId", "responseTarget"}) {
        auto const found = target.find(key);
        if (found == target.end()) continue;
        // Absent keys are skipped, so the copy may be an empty object; non-string values, such as
        // a numeric request_id, are copied unchanged.
        copy[key] = found->is_string() ? json(replaceInvalidUtf8(found->get<std::string>())) : *found;
    }
    return copy;
}

}  // namespace

void tonquill_ext::handleJwebInput(std::string const& type, std::string const& payloadText) {
    if (isPageEvent(type)) return;
    json request = json::object();
    // An empty payload dispatches as an empty object rather than failing to parse.
    if (!payloadText.empty()) {
        ParsedRequestJson parsed = parseRequestJson(payloadText);
        if (parsed.failure) {
            // A parse failure is answered here and returns without dispatch or flushPerfLog.
            sendToJweb(kErrorReplyType, invalidJsonReply(replaceInvalidUtf8(*parsed.failure)).payload);
            return;
        }
        request = std::move(parsed.message);
    }
    handleRequest(type, request);
    // This runs after handled failures too, since handleRequest catches std::exception itself.
    flushPerfLog();
}

void tonquill_ext::handleRequest(std::string const& type, json const& request) {
    try {
        dispatchBridgeRequest(type, request);
    } catch (std::exception const&) {
        // The failing request's own members are looked for in its "payload" object when it has
        // one. For example, {"payload":{"responseTarget":"bridge","request_id":"r1"}} makes the
        // inner object the target.
        json const* target = &request;
        if (request.is_object()) {
            auto const payload = request.find("payload");
            if (payload != request.end() && payload->is_object()) target = &*payload;
        }
        bool toBridge = false;
        if (target->is_object()) {
            auto const responseTarget = target->find("responseTarget");
            // Only the exact string "bridge" routes the error to the bridge queue.
            toBridge = responseTarget != target->end() && *responseTarget == "bridge";
        }
        json const copied = target->is_object() ? sendableTarget(*target) : json();
        // Only these two types have bridge error shapes. Any other type, or a target without
        // "bridge", goes to answerRequestFailure with members copied from the top-level request,
        // not from its payload.
        if (toBridge && type == "render_performance") {
            queueBridgeResponse(true, makePerformanceRenderError(copied, "invalid_payload", "Request handling failed"));
        } else if (toBridge && type == "document_command") {
            queueBridgeResponse(true, makeDocumentErrorResponse(copied, "invalid_payload", "Request handling failed"));
        } else {
            answerRequestFailure(type, request.is_object() ? sendableTarget(request) : json());
        }
    }
}

void tonquill_ext::anything(host::Atoms const& atoms) {
    if (atoms.empty()) return;
    std::string selector = host::atomTextAt(atoms, 0);
    if (ignoredSelector(selector)) return;
    // One pair of surrounding quotes is stripped, so "\"{...}\"" becomes {...}, while "\"\""
    // becomes empty and is dropped.
    if (selector.size() >= 2 && selector.front() == '"' && selector.back() == '"') {
        selector = selector.substr(1, selector.size() - 2);
        if (selector.empty()) return;
    }
    if (selector == host::kToCoreChunkSelector) {
        // A chunk selector without a frame atom is dropped silently.
        if (atoms.size() < 2) return;
        // A symbol's text is read in place: frames are up to 12000 bytes each.
        if (atoms[1].kind() == host::Atom::Kind::symbol) {
            handleChunkFrame(atoms[1].symbolName());
        } else {
            handleChunkFrame(host::atomTextAt(atoms, 1));
        }
        return;
    }
    // The selector cannot be empty here, so front() is valid; text not starting with '{' is
    // dropped silently.
    if (selector.front() != '{') return;
    try {
        ParsedRequestJson parsed = parseRequestJson(selector);
        if (parsed.failure) {
            sendToJweb(kErrorReplyType, jsonParseErrorReply(replaceInvalidUtf8(*parsed.failure)).payload);
            return;
        }
        BareMessageType const typed = typeOfBareMessage(parsed.message);
        // A refusal is sent with its own type and payload, and nothing is dispatched.
        if (typed.refusal) {
            sendToJweb(typed.refusal->type, typed.refusal->payload);
            return;
        }
        handleRequest(typed.type, parsed.message);
    } catch (std::exception const& e) {
        sendToJweb(kErrorReplyType, jsonParseErrorReply(replaceInvalidUtf8(e.what())).payload);
    }
}

void tonquill_ext::handleChunkFrame(std::string const& frameText) {
    // exchange(false) consumes a pending reset request once, before this frame is read, so the
    // frame joins a fresh assembly.
    if (m_toCoreChunkResetRequested.exchange(false)) host::resetToCoreChunkAssembly(m_toCoreChunkAssembly);
    // Frames are flat objects; the quick reader spares the general parser's per-character work.
    ParsedRequestJson parsed;
    // When the flat reader yields nothing, the full parser is used; only the full parser sets
    // failure.
    if (auto flat = host::readFlatChunkFrame(frameText)) {
        parsed.message = std::move(*flat);
    } else {
        parsed = parseRequestJson(frameText);
    }
    if (parsed.failure) {
        // An undecodable frame discards any partial assembly before the report is sent.
        host::resetToCoreChunkAssembly(m_toCoreChunkAssembly);
        sendToJweb("host_error", host::undecodableToCoreChunkReport());
        return;
    }
    host::ToCoreChunkResult result = host::acceptToCoreChunk(m_toCoreChunkAssembly, parsed.message);
    if (result.failed) {
        // With keepPending the partial assembly survives the failure. If the result is also
        // complete, the assembled message is still dispatched after the report.
        if (!result.keepPending) host::resetToCoreChunkAssembly(m_toCoreChunkAssembly);
        sendToJweb("host_error", host::toCoreChunkFailureReport(result.code, parsed.message));
        if (!result.complete) return;
    }
    if (result.complete) handleBridgeMessage(result.type, result.payload);
}

void tonquill_ext::handleBridgeMessage(std::string const& type, std::string const& payloadText) {
    // Trigger transport gets the raw text unparsed; the MIDI config request ignores its payload.
    // Everything else goes through handleJwebInput's page-event filter and JSON parse.
    if (type == "trigger_start" || type == "trigger_horizon" || type == "trigger_stop") {
        handleTriggerTransport(type, payloadText);
        return;
    }
    if (type == "midi_input_config_request") {
        answerMidiInputConfigRequest();
        return;
    }
    handleJwebInput(type, payloadText);
}

}  // namespace tonquill
