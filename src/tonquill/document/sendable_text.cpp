#include "tonquill/document/sendable_text.hpp"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace tonquill {

namespace {

constexpr char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD
constexpr std::size_t kReplacementBytes = 3;

// What follows a lead byte in a well-formed character (Unicode's table 3-7): how many
// continuation bytes, and the range the first of them must fall in (the others: 80..BF).
struct LeadByte {
    std::uint8_t continuations = 0;  // 0 with lo > hi: the byte starts no character
    std::uint8_t lo = 1;
    std::uint8_t hi = 0;
};

constexpr LeadByte leadByte(std::uint8_t byte) noexcept {
    if (byte >= 0xC2 && byte <= 0xDF) return {1, 0x80, 0xBF};
    if (byte == 0xE0) return {2, 0xA0, 0xBF};
    if (byte == 0xED) return {2, 0x80, 0x9F};  // no encoded surrogates
    if (byte >= 0xE1 && byte <= 0xEF) return {2, 0x80, 0xBF};
    if (byte == 0xF0) return {3, 0x90, 0xBF};
    if (byte >= 0xF1 && byte <= 0xF3) return {3, 0x80, 0xBF};
    if (byte == 0xF4) return {3, 0x80, 0x8F};  // nothing past U+10FFFF
    return {};                                 // 80..C1 and F5..FF
}

// The bytes of the well-formed character at `at` (which is not ASCII), or 0 when there is none;
// then `subpart` holds how many bytes the ill-formed sequence spans (at least 1), which one
// U+FFFD replaces.
std::size_t characterAt(std::string_view text, std::size_t at, std::size_t& subpart) noexcept {
    LeadByte const lead = leadByte(static_cast<std::uint8_t>(text[at]));
    std::size_t next = at + 1;
    for (std::uint8_t k = 0; k < lead.continuations; ++k, ++next) {
        std::uint8_t const lo = k == 0 ? lead.lo : 0x80;
        std::uint8_t const hi = k == 0 ? lead.hi : 0xBF;
        if (next >= text.size()) {
            subpart = next - at;
            return 0;
        }
        auto const byte = static_cast<std::uint8_t>(text[next]);
        if (byte < lo || byte > hi) {
            subpart = next - at;
            return 0;
        }
    }
    if (lead.continuations == 0) {
        subpart = 1;
        return 0;
    }
    return next - at;
}

// Where the ASCII run starting at `at` ends: eight bytes at a time while no byte has its top bit.
std::size_t asciiRunEnd(std::string_view text, std::size_t at) noexcept {
    constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
    while (at + 8 <= text.size()) {
        std::uint64_t word = 0;
        std::memcpy(&word, text.data() + at, 8);
        if ((word & kHighBits) != 0) break;
        at += 8;
    }
    while (at < text.size() && static_cast<std::uint8_t>(text[at]) < 0x80) ++at;
    return at;
}

// The offset of the first ill-formed sequence, or the text's size when there is none.
std::size_t firstInvalid(std::string_view text) noexcept {
    std::size_t at = 0;
    for (;;) {
        at = asciiRunEnd(text, at);
        if (at >= text.size()) return text.size();
        std::size_t subpart = 0;
        std::size_t const length = characterAt(text, at, subpart);
        if (length == 0) return at;
        at += length;
    }
}

// The mended text of `text`, whose first ill-formed sequence starts at `bad`.
std::string mendedFrom(std::string_view text, std::size_t bad) {
    std::string out;
    out.reserve(text.size() + 8);
    out.append(text.data(), bad);
    std::size_t at = bad;
    while (at < text.size()) {
        std::size_t const run = asciiRunEnd(text, at);
        out.append(text.data() + at, run - at);
        at = run;
        if (at >= text.size()) break;
        std::size_t subpart = 0;
        std::size_t const length = characterAt(text, at, subpart);
        if (length != 0) {
            out.append(text.data() + at, length);
            at += length;
        } else {
            out.append(kReplacement, kReplacementBytes);
            at += subpart;
        }
    }
    return out;
}

}  // namespace

std::string replaceInvalidUtf8(std::string_view text) {
    std::size_t const bad = firstInvalid(text);
    if (bad == text.size()) return std::string(text);
    return mendedFrom(text, bad);
}

bool replaceInvalidUtf8InPlace(std::string& text) {
    std::size_t const bad = firstInvalid(text);
    if (bad == text.size()) return false;
    text = mendedFrom(text, bad);
    return true;
}

bool isValidUtf8(std::string_view text) noexcept { return firstInvalid(text) == text.size(); }

}  // namespace tonquill
