// Preset ids (random version-4 UUID texts) and content revisions (64 lowercase hex digits):
// their forms and the making of new ids. Used by the preset library engine and its kinds.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace tonquill::host {

// Lowercase, 36 characters, '-' at 8, 13, 18 and 23, '4' at 14, one of "89ab" at 19.
bool isValidPresetId(std::string const& text) noexcept;

// Exactly 64 characters of '0'-'9' and 'a'-'f'.
bool isValidPresetRevision(std::string const& text) noexcept;

// The UUID text of 16 random bytes, with the version and variant bits set.
std::string presetIdFromBytes(std::array<std::uint8_t, 16> bytes);

// A fresh id from 16 draws of a random device opened on "/dev/urandom" (low byte of each).
std::string randomPresetId();

}  // namespace tonquill::host
