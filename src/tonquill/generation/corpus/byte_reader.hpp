// Bounds-checked little-endian cursor over an unscrambled corpus image.
// Called by the chord corpus and local progression corpus readers.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace tonquill {

// Every read either lies wholly inside the buffer and advances, or fails and leaves the cursor.
class CorpusByteReader {
public:
    explicit CorpusByteReader(std::span<std::uint8_t const> bytes) : m_bytes(bytes) {}

    std::size_t position() const { return m_position; }
    std::size_t remaining() const { return m_bytes.size() - m_position; }

    bool u8(std::uint8_t& out) {
        if (remaining() < 1) return false;
        out = m_bytes[m_position++];
        return true;
    }

    bool u16(std::uint16_t& out) {
        if (remaining() < 2) return false;
        out = static_cast<std::uint16_t>(m_bytes[m_position] | (m_bytes[m_position + 1] << 8));
        m_position += 2;
        return true;
    }

    bool u32(std::uint32_t& out) {
        if (remaining() < 4) return false;
        out = 0;
        for (std::size_t i = 0; i < 4; ++i) out |= static_cast<std::uint32_t>(m_bytes[m_position + i]) << (8 * i);
        m_position += 4;
        return true;
    }

    bool f32(float& out) {
        std::uint32_t raw = 0;
        if (!u32(raw)) return false;
        out = std::bit_cast<float>(raw);
        return true;
    }

    // A one-byte length L and L bytes of text.
    bool str(std::string& out) {
        if (remaining() < 1) return false;
        std::size_t const length = m_bytes[m_position];
        if (remaining() - 1 < length) return false;
        auto const* first = reinterpret_cast<char const*>(m_bytes.data() + m_position + 1);
        out.assign(first, length);
        m_position += 1 + length;
        return true;
    }

private:
    std::span<std::uint8_t const> m_bytes;
    std::size_t m_position = 0;
};

}  // namespace tonquill
