// Replies from the outlet and the bridge response queue of document and render replies.
#include "tonquill/external/outlet_framing.hpp"
#include "tonquill/external/reply_envelope.hpp"
#include "tonquill/external/tonquill_ext.hpp"

namespace tonquill {

namespace {

using nlohmann::json;

// Both "message" and "error" carry kQueueOverflowMessage.
constexpr char kQueueOverflowCode[] = "bridge_response_queue_overflow";
constexpr char kQueueOverflowMessage[] = "Native bridge response queue overflow";

}  // namespace

void tonquill_ext::sendToJweb(std::string const& type, json const& payload) { tonquill::sendToJweb(*m_outlet, type, payload); }

void tonquill_ext::sendToBridge(std::string const& type, json const& payload) {
    tonquill::sendToBridge(*m_outlet, type, payload);
}

// The copy overload copies the reply and delegates to the move overload.
void tonquill_ext::queueBridgeResponse(bool toBridge, CoreReply const& reply) {
    queueBridgeResponse(toBridge, CoreReply(reply));
}

void tonquill_ext::queueBridgeResponse(bool toBridge, CoreReply&& reply) {
    // Replies not meant for the bridge go straight to the page and never take a queue slot.
    if (!toBridge) {
        sendToJweb(reply.type, reply.payload);
        return;
    }
    // json::value returns the empty default when the key is absent, but throws when it is present
    // with a non-string value.
    std::string const requestId = reply.payload.value("request_id", std::string());
    std::string const transactionId = reply.payload.value("transactionId", std::string());
    if (m_documentResponseQueue.full()) {
        // The reply is dropped; the overflow report goes out at once, ahead of the queue.
        std::string const type = requestId.empty() ? "document_error" : "performance_render_error";
        json overflow = {{"code", kQueueOverflowCode}, {"message", kQueueOverflowMessage}, {"error", kQueueOverflowMessage}};
        if (!requestId.empty()) overflow["request_id"] = requestId;
        if (!transactionId.empty()) overflow["transactionId"] = transactionId;
        sendToBridge(type, makeBridgeEnvelope(type, std::move(overflow)));
        return;
    }
    json envelope = makeBridgeEnvelope(reply.type, std::move(reply.payload));
    m_documentResponseQueue.push({std::move(reply.type), std::move(envelope)});
    // Setting the queue task after the push lets drainDocumentResponses send the entry later.
    m_documentBridgeResponseQueue->set();
}

void tonquill_ext::drainDocumentResponses() {
    try {
        auto entry = m_documentResponseQueue.popFront();
        if (!entry) return;
        // Each run sends one entry and re-arms itself while entries remain, so three queued
        // replies take three runs. It re-arms before sending, so a send that throws still leaves
        // the rest to drain.
        if (m_documentResponseQueue.size() > 0) m_documentBridgeResponseQueue->set();
        sendToBridge(entry->type, entry->envelope);
    } catch (...) {
        // A queue task must not throw into the host.
    }
}

}  // namespace tonquill
