/*
 * Keeps up to kCapacity replies in a fixed array where slot 0 holds the oldest; push appends at
 * m_count, and popFront moves every later entry up one place.
 */
#include "tonquill/external/bridge_response_queue.hpp"

#include <utility>

namespace tonquill {

bool BridgeResponseQueue::push(QueuedBridgeResponse response) {
    if (m_count == kCapacity) return false;
    m_slots[m_count++] = std::move(response);
    return true;
}

std::optional<QueuedBridgeResponse> BridgeResponseQueue::popFront() {
    if (m_count == 0) return std::nullopt;
    QueuedBridgeResponse front = std::move(m_slots[0]);
    for (std::size_t i = 1; i < m_count; ++i) m_slots[i - 1] = std::move(m_slots[i]);
    // The vacated slot is reset, so it keeps no moved-from string or JSON.
    m_slots[--m_count] = QueuedBridgeResponse{};
    return front;
}

void BridgeResponseQueue::clear() noexcept {
    for (std::size_t i = 0; i < m_count; ++i) m_slots[i] = QueuedBridgeResponse{};
    m_count = 0;
}

}  // namespace tonquill
