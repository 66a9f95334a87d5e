#include "terminal_text.hpp"

#include <algorithm>
#include <limits>

namespace tonquill::run {

namespace {

constexpr char kHex[] = "0123456789abcdef";

bool between(unsigned char byte, unsigned low, unsigned high) { return byte >= low && byte <= high; }

// The size of the well-formed UTF-8 character at `at` (the table of the Unicode standard: no
// overlong forms, surrogates or code points past U+10FFFF), 0 when none starts there.
std::size_t characterSize(std::string_view text, std::size_t at) {
    auto const byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
    std::size_t const left = text.size() - at;
    unsigned char const lead = byte(0);
    if (lead < 0x80) return 1;
    auto const tail = [&](std::size_t from, std::size_t size) {
        for (std::size_t i = from; i < size; ++i) {
            if (!between(byte(i), 0x80, 0xBF)) return false;
        }
        return true;
    };
    if (between(lead, 0xC2, 0xDF)) return left >= 2 && tail(1, 2) ? 2 : 0;
    if (between(lead, 0xE0, 0xEF)) {
        if (left < 3) return 0;
        unsigned const low = lead == 0xE0 ? 0xA0 : 0x80;
        unsigned const high = lead == 0xED ? 0x9F : 0xBF;
        return between(byte(1), low, high) && tail(2, 3) ? 3 : 0;
    }
    if (between(lead, 0xF0, 0xF4)) {
        if (left < 4) return 0;
        unsigned const low = lead == 0xF0 ? 0x90 : 0x80;
        unsigned const high = lead == 0xF4 ? 0x8F : 0xBF;
        return between(byte(1), low, high) && tail(2, 4) ? 4 : 0;
    }
    return 0;
}

// "\uXXXX" for the character with code `code` (at most U+FFFF), in `buffer`.
std::string_view control(char (&buffer)[6], unsigned code) {
    buffer[0] = '\\';
    buffer[1] = 'u';
    buffer[2] = kHex[(code >> 12) & 0xF];
    buffer[3] = kHex[(code >> 8) & 0xF];
    buffer[4] = kHex[(code >> 4) & 0xF];
    buffer[5] = kHex[code & 0xF];
    return {buffer, 6};
}

// The code of the bidirectional control (U+202A-U+202E, U+2066-U+2069) that the well-formed
// three-byte character at `at` is, 0 when it is none: shown raw, one reorders what a terminal
// shows of the rest of the line.
unsigned bidirectionalControl(std::string_view text, std::size_t at) {
    if (static_cast<unsigned char>(text[at]) != 0xE2) return 0;
    auto const second = static_cast<unsigned char>(text[at + 1]);
    auto const third = static_cast<unsigned char>(text[at + 2]);
    unsigned const code = 0x2000u + ((second & 0x3Fu) << 6) + (third & 0x3Fu);
    return (code >= 0x202A && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069) ? code : 0;
}

}  // namespace

ShownPrefix terminalPrefix(std::string_view text, std::size_t maxShownBytes) {
    ShownPrefix shown;
    std::string& out = shown.text;
    out.reserve(std::min(text.size(), maxShownBytes));
    char buffer[6];
    for (std::size_t at = 0; at < text.size();) {
        std::size_t const size = characterSize(text, at);
        auto const lead = static_cast<unsigned char>(text[at]);
        std::string_view unit;
        if (size == 0) {
            buffer[0] = '\\';
            buffer[1] = 'x';
            buffer[2] = kHex[lead >> 4];
            buffer[3] = kHex[lead & 0xF];
            unit = {buffer, 4};
        } else if ((lead < 0x20 && lead != '\t') || lead == 0x7F) {
            unit = control(buffer, lead);
        } else if (size == 2 && lead == 0xC2 && static_cast<unsigned char>(text[at + 1]) <= 0x9F) {
            unit = control(buffer, static_cast<unsigned char>(text[at + 1]));  // U+0080-U+009F
        } else if (unsigned const code = size == 3 ? bidirectionalControl(text, at) : 0; code != 0) {
            unit = control(buffer, code);
        } else {
            unit = text.substr(at, size);
        }
        if (out.size() + unit.size() > maxShownBytes) {
            shown.whole = false;
            return shown;
        }
        out += unit;
        at += size == 0 ? 1 : size;
    }
    return shown;
}

std::string terminalText(std::string_view text) {
    return terminalPrefix(text, std::numeric_limits<std::size_t>::max()).text;
}

std::string terminalText(std::string_view text, std::size_t maxShownBytes) {
    ShownPrefix shown = terminalPrefix(text, maxShownBytes);
    if (shown.whole) return std::move(shown.text);
    return std::move(shown.text) + "\u2026(" + std::to_string(text.size()) + " bytes)";
}

}  // namespace tonquill::run
