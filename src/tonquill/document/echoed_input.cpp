#include "tonquill/document/echoed_input.hpp"

#include <array>

#include "tonquill/document/sendable_text.hpp"

namespace tonquill {

namespace {

bool continuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0U) == 0x80U; }

}  // namespace

std::string_view characterPrefix(std::string_view text, std::size_t maxBytes) {
    if (text.size() <= maxBytes) return text;
    std::size_t cut = maxBytes;
    // Back to the first byte of the character the bound falls in (at most three steps in UTF-8).
    for (int step = 0; step < 3 && cut > 0 && continuationByte(text[cut]); ++step) --cut;
    return text.substr(0, cut);
}

std::string echoedInput(std::string_view text) {
    if (text.size() <= kMaxEchoedInputBytes) return std::string(text);
    return std::string(characterPrefix(text, kMaxEchoedInputBytes)) + "\u2026(" + std::to_string(text.size()) + " bytes)";
}

std::string echoedParserMessage(std::string_view message) {
    static constexpr std::array<std::string_view, 2> kOpenings = {"last read: '", "parsing '"};
    for (std::string_view const opening : kOpenings) {
        std::size_t const at = message.find(opening);
        if (at == std::string_view::npos) continue;
        std::size_t const begin = at + opening.size();
        // The token runs to the quote that ends the message or precedes "; expected ...".
        std::size_t end = message.rfind("'; expected ");
        if (end == std::string_view::npos || end < begin) {
            if (message.empty() || message.back() != '\'') return replaceInvalidUtf8(message);
            end = message.size() - 1;
        }
        if (end < begin) return replaceInvalidUtf8(message);
        // Mended after the cut, so a cut that ends inside a bad sequence gives what the writer's
        // replacing mode would write for the cut text.
        std::string cut = std::string(message.substr(0, begin)) + echoedInput(message.substr(begin, end - begin));
        cut.append(message.substr(end));
        replaceInvalidUtf8InPlace(cut);
        return cut;
    }
    return replaceInvalidUtf8(message);
}

}  // namespace tonquill
