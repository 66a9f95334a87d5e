// Appends little-endian fields in the corpus file layout to a byte buffer.
// Called by the corpus tool and by tests that build small corpus images.
#pragma once

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

namespace tonquill {

class CorpusByteWriter {
public:
    CorpusByteWriter& u8(std::uint8_t value);
    CorpusByteWriter& u16(std::uint16_t value);
    CorpusByteWriter& u32(std::uint32_t value);
    CorpusByteWriter& f32(float value);
    // Raw bytes with no length prefix (the magic).
    CorpusByteWriter& raw(std::string_view bytes);
    // A one-byte length and the text; throws std::length_error for more than 255 bytes.
    CorpusByteWriter& str(std::string_view text);

    std::vector<std::uint8_t> const& bytes() const { return m_bytes; }
    std::vector<std::uint8_t> take() { return std::move(m_bytes); }

private:
    std::vector<std::uint8_t> m_bytes;
};

}  // namespace tonquill
