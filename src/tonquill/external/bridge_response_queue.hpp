// A fixed queue of at most 8 replies {type, JSON} waiting for a main-thread turn, oldest first.
// Held by the host object for the bridge's document and render replies (and its trigger replies).
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace tonquill {

struct QueuedBridgeResponse {
    std::string type;
    nlohmann::json envelope;  // or the plain payload, as the queue's owner decides
};

class BridgeResponseQueue {
public:
    static constexpr std::size_t kCapacity = 8;

    // False (and nothing stored) when the queue is full.
    bool push(QueuedBridgeResponse response);
    // The oldest entry, moved out; the others move up one place.
    std::optional<QueuedBridgeResponse> popFront();
    void clear() noexcept;
    std::size_t size() const noexcept { return m_count; }
    bool full() const noexcept { return m_count == kCapacity; }

private:
    std::array<QueuedBridgeResponse, kCapacity> m_slots;
    std::size_t m_count = 0;
};

}  // namespace tonquill
