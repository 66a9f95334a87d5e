/*
 * Turns a raw preset name into its canonical form: blanks are trimmed from both ends, then the
 * rest is decoded as strict UTF-8 one code point at a time, refusing control characters and names
 * over 64 code points. decodeCodePoint reads one sequence and advances the caller's index;
 * canonicalPresetName drives it over the trimmed text and returns that text unchanged when every
 * check passes.
 */
#include "tonquill/host/preset_name.hpp"

#include <cstddef>
#include <cstdint>
#include <stdexcept>

namespace tonquill::host {

namespace {

constexpr std::size_t kMaximumNameCodePoints = 64;

// A continuation byte has the bit pattern 10xxxxxx.
bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The code point starting at `index`, advancing `index`; throws on any malformed sequence.
std::uint32_t decodeCodePoint(std::string const& text, std::size_t& index) {
    // The caller's loop keeps index below text.size(), so this byte always exists.
    auto const lead = static_cast<unsigned char>(text[index]);
    std::size_t length = 0;
    std::uint32_t codePoint = 0;
    std::uint32_t smallest = 0;
    if (lead < 0x80) {
        ++index;
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        // The lead byte's payload bits seed codePoint; smallest is the least value this length may
        // encode, so an overlong form such as C0 80 for U+0000 is refused below.
        length = 2, codePoint = lead & 0x1F, smallest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, codePoint = lead & 0x0F, smallest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, codePoint = lead & 0x07, smallest = 0x10000;
    } else {
        throw std::runtime_error("Preset name is not valid UTF-8");
    }
    // Subtracting avoids overflow because index is below size here; a three-byte lead with only
    // two bytes left fails.
    if (text.size() - index < length) throw std::runtime_error("Preset name is not valid UTF-8");
    for (std::size_t i = 1; i < length; ++i) {
        auto const byte = static_cast<unsigned char>(text[index + i]);
        if (!isContinuation(byte)) throw std::runtime_error("Preset name is not valid UTF-8");
        codePoint = (codePoint << 6) | (byte & 0x3F);
    }
    // Refuses overlong forms, values past U+10FFFF and surrogate halves: ED A0 80 decodes to
    // 0xD800 and fails.
    if (codePoint < smallest || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
        throw std::runtime_error("Preset name is not valid UTF-8");
    }
    index += length;
    return codePoint;
}

}  // namespace

std::string canonicalPresetName(std::string const& name, std::string const& noun) {
    char const* const blanks = " \t\r\n";
    auto const first = name.find_first_not_of(blanks);
    if (first == std::string::npos) throw std::runtime_error(noun + " name must not be empty");
    auto const last = name.find_last_not_of(blanks);
    // last is found whenever first is, so at least one byte remains; blanks inside the name stay.
    std::string stripped = name.substr(first, last - first + 1);

    // The whole name is decoded before any code point is judged, so a name that holds both a
    // control character and a malformed byte is reported as malformed UTF-8.
    std::size_t codePoints = 0;
    bool hasControl = false;
    for (std::size_t index = 0; index < stripped.size();) {
        std::uint32_t const codePoint = decodeCodePoint(stripped, index);
        // C0 controls below 0x20, DEL and the C1 range 0x80 to 0x9F all count.
        hasControl = hasControl || codePoint < 0x20 || (codePoint >= 0x7F && codePoint <= 0x9F);
        ++codePoints;
    }
    if (hasControl) throw std::runtime_error("Preset name cannot contain control characters");
    // The limit counts code points, not bytes: 64 four-byte characters, 256 bytes, pass.
    if (codePoints > kMaximumNameCodePoints) throw std::runtime_error(noun + " name must contain 1 to 64 characters");
    return stripped;
}

}  // namespace tonquill::host
