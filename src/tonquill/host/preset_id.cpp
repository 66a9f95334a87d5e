/*
 * Checks and builds preset ids in the lowercase version-4 UUID text form, and checks content
 * revisions as 64 lowercase hex digits. New ids come from 16 random bytes, which presetIdFromBytes
 * stamps with the version and variant bits before formatting, so every generated id passes
 * isValidPresetId.
 */
#include "tonquill/host/preset_id.hpp"

#include <cstddef>
#include <random>

namespace tonquill::host {

namespace {

bool isLowerHex(char c) noexcept { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

}  // namespace

bool isValidPresetId(std::string const& text) noexcept {
    if (text.size() != 36) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char const c = text[i];
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != '-') return false;
        } else if (!isLowerHex(c)) {
            return false;
        }
    }
    char const variant = text[19];
    return text[14] == '4' && (variant == '8' || variant == '9' || variant == 'a' || variant == 'b');
}

bool isValidPresetRevision(std::string const& text) noexcept {
    if (text.size() != 64) return false;
    for (char const c : text) {
        if (!isLowerHex(c)) return false;
    }
    return true;
}

std::string presetIdFromBytes(std::array<std::uint8_t, 16> bytes) {
    // Byte 6 gets high nibble 4, which becomes the '4' at text index 14. Byte 8 gets top bits 10,
    // giving 8, 9, a or b at index 19. For example, 0xFF becomes 0x4F and 0xBF respectively.
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);
    char const* const digits = "0123456789abcdef";
    std::string text;
    text.reserve(36);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Dashes before bytes 4, 6, 8 and 10 give the 8-4-4-4-12 grouping, 36 characters in all.
        if (i == 4 || i == 6 || i == 8 || i == 10) text.push_back('-');
        text.push_back(digits[bytes[i] >> 4]);
        text.push_back(digits[bytes[i] & 0x0F]);
    }
    return text;
}

std::string randomPresetId() {
    std::random_device device("/dev/urandom");
    std::array<std::uint8_t, 16> bytes{};
    for (auto& byte : bytes) byte = static_cast<std::uint8_t>(device() & 0xFF);
    return presetIdFromBytes(bytes);
}

}  // namespace tonquill::host
