/*
 * Sends text to the host outlet on one of two channels, selected by the "toJweb" or "toBridge"
 * selector. Text up to the threshold goes out as a single message. Longer text is cut into
 * fixed-size pieces, and each piece is wrapped in a JSON frame that carries a shared id, its
 * index, the total count and the type, so the receiver can put the text back together. Ids come
 * from process-wide atomic counters, one per channel. sendToJweb wraps the payload in a bridge
 * envelope first, while sendToBridge sends the payload's plain JSON text.
 */
#include "external/outlet_framing.hpp"

#include <atomic>
#include <string_view>

#include "external/reply_envelope.hpp"

namespace tonquill {

namespace {

// Process-wide: ids stay unique across every instance in the process.
std::atomic<std::uint64_t> jwebChunkCounter{0};
// The counters are separate, so page ids and bridge ids each count up on their own.
std::atomic<std::uint64_t> bridgeChunkCounter{0};

// The frame {"chunk", "id", "index", "total", "type"} as the library would write it; the piece
// is ASCII JSON text, so only quotes, backslashes and control characters need escaping.
std::string frameText(std::string_view piece, std::string const& idText, std::size_t index, std::size_t total,
                      std::string const& typeText) {
    std::string text;
    // Leaves room for some escaping growth in the piece plus the fixed key text, so most frames
    // need no reallocation.
    text.reserve(piece.size() + piece.size() / 4 + idText.size() + typeText.size() + 64);
    text += "{\"chunk\":\"";
    for (char const c : piece) {
        switch (c) {
            case '"': text += "\\\""; break;
            case '\\': text += "\\\\"; break;
            case '\b': text += "\\b"; break;
            case '\f': text += "\\f"; break;
            case '\n': text += "\\n"; break;
            case '\r': text += "\\r"; break;
            case '\t': text += "\\t"; break;
            default:
                if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
                    static constexpr char kHex[] = "0123456789abcdef";
                    text += "\\u00";
                    text += kHex[(c >> 4) & 0xf];
                    text += kHex[c & 0xf];
                } else {
                    text += c;
                }
        }
    }
    text += "\",\"id\":";
    text += idText;
    text += ",\"index\":";
    text += std::to_string(index);
    text += ",\"total\":";
    text += std::to_string(total);
    text += ",\"type\":";
    text += typeText;
    text += '}';
    return text;
}

}  // namespace

void sendFramedText(host::Outlet& outlet, OutgoingChannel channel, std::string const& type, std::string const& text) {
    bool const page = channel == OutgoingChannel::page;
    char const* selector = page ? "toJweb" : "toBridge";
    // Text of exactly the threshold length still goes out unframed.
    if (text.size() <= kOutgoingChunkThreshold) {
        outlet.send(selector, {host::Atom::symbol(type), host::Atom::symbol(text)});
        return;
    }
    // Adding one to the value fetch_add returns makes the first id on each channel end in 1.
    std::uint64_t const n = (page ? jwebChunkCounter : bridgeChunkCounter).fetch_add(1) + 1;
    std::string const id = (page ? "tq_chunk_" : "tq_native_bridge_") + std::to_string(n);
    std::size_t const pieceBytes = page ? kPageChunkBytes : kBridgeChunkBytes;
    // Ceiling division: with 1000-byte pieces, 2500 bytes give total 3, with pieces of 1000, 1000
    // and 500 bytes.
    std::size_t const total = (text.size() + pieceBytes - 1) / pieceBytes;
    host::Atom const frameSelector = host::Atom::symbol(page ? "__tq_chunk" : "__tq_native_to_bridge_chunk");
    // Written before the first frame leaves: a type that cannot be written throws with nothing sent.
    std::string const idText = outgoingJsonText(id);
    std::string const typeText = outgoingJsonText(type);
    std::string_view const whole(text);
    for (std::size_t index = 0; index < total; ++index) {
        // substr clamps the last piece to whatever bytes remain.
        std::string frame = frameText(whole.substr(index * pieceBytes, pieceBytes), idText, index, total, typeText);
        outlet.send(selector, {frameSelector, host::Atom::symbol(std::move(frame))});
    }
}

// The frames carry the original type alongside the enveloped text.
void sendToJweb(host::Outlet& outlet, std::string const& type, nlohmann::json const& payload) {
    std::string const text = bridgeEnvelopeText(type, payload);
    sendFramedText(outlet, OutgoingChannel::page, type, text);
}

// outgoingJsonText escapes to ASCII, so byte-sized pieces never split a multi-byte character.
void sendToBridge(host::Outlet& outlet, std::string const& type, nlohmann::json const& payload) {
    sendFramedText(outlet, OutgoingChannel::bridge, type, outgoingJsonText(payload));
}

}  // namespace tonquill
