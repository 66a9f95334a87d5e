/*
 * Appends fixed-width fields least significant byte first, plus length-prefixed strings, to a
 * growing byte vector. Each call returns the writer, so fields chain in file order.
 */
#include "tonquill/generation/corpus/byte_writer.hpp"

#include <bit>
#include <stdexcept>

#include "tonquill/generation/corpus/file_layout.hpp"

namespace tonquill {

CorpusByteWriter& CorpusByteWriter::u8(std::uint8_t value) {
    m_bytes.push_back(value);
    return *this;
}

CorpusByteWriter& CorpusByteWriter::u16(std::uint16_t value) {
    // For example, 0x1234 is written as 0x34 followed by 0x12.
    m_bytes.push_back(static_cast<std::uint8_t>(value & 0xFFu));
    m_bytes.push_back(static_cast<std::uint8_t>(value >> 8));
    return *this;
}

CorpusByteWriter& CorpusByteWriter::u32(std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) m_bytes.push_back(static_cast<std::uint8_t>(value >> shift));
    return *this;
}

// A float is stored as its IEEE bit pattern, so CorpusByteReader::f32 restores it bit for bit.
CorpusByteWriter& CorpusByteWriter::f32(float value) { return u32(std::bit_cast<std::uint32_t>(value)); }

CorpusByteWriter& CorpusByteWriter::raw(std::string_view bytes) {
    m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
    return *this;
}

CorpusByteWriter& CorpusByteWriter::str(std::string_view text) {
    // The check runs before anything is appended, so a rejected string leaves the buffer
    // unchanged.
    if (text.size() > kCorpusMaxStringLength) throw std::length_error("corpus string longer than 255 bytes");
    u8(static_cast<std::uint8_t>(text.size()));
    return raw(text);
}

}  // namespace tonquill
