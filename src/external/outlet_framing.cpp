#include "external/outlet_framing.hpp"

#include <atomic>

#include "external/reply_envelope.hpp"

namespace tonquill {

namespace {

// Process-wide: ids stay unique across every instance in the process.
std::atomic<std::uint64_t> jwebChunkCounter{0};
std::atomic<std::uint64_t> bridgeChunkCounter{0};

}  // namespace

void sendFramedText(host::Outlet& outlet, OutgoingChannel channel, std::string const& type, std::string const& text) {
    bool const page = channel == OutgoingChannel::page;
    char const* selector = page ? "toJweb" : "toBridge";
    if (text.size() <= kOutgoingChunkThreshold) {
        outlet.send(selector, {host::Atom::symbol(type), host::Atom::symbol(text)});
        return;
    }
    std::uint64_t const n = (page ? jwebChunkCounter : bridgeChunkCounter).fetch_add(1) + 1;
    std::string const id = (page ? "tq_chunk_" : "tq_native_bridge_") + std::to_string(n);
    std::size_t const pieceBytes = page ? kPageChunkBytes : kBridgeChunkBytes;
    std::size_t const total = (text.size() + pieceBytes - 1) / pieceBytes;
    host::Atom const frameSelector = host::Atom::symbol(page ? "__tq_chunk" : "__tq_native_to_bridge_chunk");
    nlohmann::json frame = {{"id", id}, {"type", type}, {"index", 0}, {"total", total}, {"chunk", ""}};
    for (std::size_t index = 0; index < total; ++index) {
        frame["index"] = index;
        frame["chunk"] = text.substr(index * pieceBytes, pieceBytes);
        outlet.send(selector, {frameSelector, host::Atom::symbol(outgoingJsonText(frame))});
    }
}

void sendToJweb(host::Outlet& outlet, std::string const& type, nlohmann::json const& payload) {
    std::string const text = outgoingJsonText(makeBridgeEnvelope(type, payload));
    sendFramedText(outlet, OutgoingChannel::page, type, text);
}

void sendToBridge(host::Outlet& outlet, std::string const& type, nlohmann::json const& payload) {
    sendFramedText(outlet, OutgoingChannel::bridge, type, outgoingJsonText(payload));
}

}  // namespace tonquill
