// Sending replies from the object's one outlet: "toJweb" to the page (enveloped) and "toBridge"
// to the bridge peer, split into numbered chunk frames above 12000 bytes. Used by the host object.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "tonquill/platform/outlet.hpp"

namespace tonquill {

inline constexpr std::size_t kOutgoingChunkThreshold = 12000;  // longer texts are chunked
inline constexpr std::size_t kPageChunkBytes = 12000;
inline constexpr std::size_t kBridgeChunkBytes = 4000;

enum class OutgoingChannel { page, bridge };

// Sends the text whole ("toJweb"/"toBridge", type, text) or as frames {id, type, index, total,
// chunk} under "__tq_chunk" / "__tq_native_to_bridge_chunk". Each chunked message takes the next
// value of its channel's process-wide counter ("tq_chunk_1", "tq_native_bridge_1", ...). The text
// must be ASCII (outgoingJsonText), so cutting at byte positions splits no character.
void sendFramedText(host::Outlet& outlet, OutgoingChannel channel, std::string const& type, std::string const& text);

// Envelope, serialise and send to the page; throws (before sending) on invalid UTF-8.
void sendToJweb(host::Outlet& outlet, std::string const& type, nlohmann::json const& payload);
// Serialise the payload unchanged and send to the bridge; throws (before sending) on invalid UTF-8.
void sendToBridge(host::Outlet& outlet, std::string const& type, nlohmann::json const& payload);

}  // namespace tonquill
