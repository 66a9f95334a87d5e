// SHA-256 (FIPS 180-4) and lowercase hex text of byte buffers; used by the content revisions
// of presets and by the renderer's clip fingerprints.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tonquill {

inline constexpr std::size_t kSha256DigestSize = 32;

// Writes the digest of the `length` bytes at `data` (null allowed when length is 0).
void sha256(std::uint8_t const* data, std::size_t length,
            std::span<std::uint8_t, kSha256DigestSize> digest) noexcept;

// Two lowercase hex characters per byte, high nibble first.
std::string bytesToHex(std::uint8_t const* data, std::size_t length);

// The 64-character lowercase hex digest of the text's bytes as they are.
std::string sha256Hex(std::string_view text);

}  // namespace tonquill
