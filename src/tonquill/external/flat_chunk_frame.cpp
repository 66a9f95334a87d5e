/*
 * Parses one flat JSON object whose values are ASCII strings or 64-bit integers, and returns
 * nothing at the first thing it does not handle so the caller's general parser can decide.
 * FlatReader walks the text once, with m_at as its only position. read drives the object grammar
 * and calls readString and readInteger for the parts; readString copies plain runs in bulk,
 * testing eight bytes at a time with hasSpecialByte.
 */
#include "tonquill/external/flat_chunk_frame.hpp"

#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

namespace tonquill::host {

namespace {

// Whether one of eight bytes ends or interrupts a plain run of string text: a quote, a backslash,
// a control character or a non-ASCII byte. Pieces are long runs, read eight bytes at a time.
bool hasSpecialByte(char const* bytes) {
    constexpr std::uint64_t kOnes = 0x0101010101010101;
    constexpr std::uint64_t kHigh = 0x8080808080808080;
    std::uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    // Subtracting 1 from each byte and masking with the inverted byte sets a high bit where a byte
    // was zero; the XORs first turn quote and backslash bytes into zeros.
    auto const hasZeroByte = [](std::uint64_t v) { return (v - kOnes) & ~v; };
    std::uint64_t const quote = hasZeroByte(word ^ (kOnes * '"'));
    std::uint64_t const backslash = hasZeroByte(word ^ (kOnes * '\\'));
    // The same borrow trick with 0x20 flags bytes below 0x20, and OR-ing in word itself flags any
    // byte whose high bit is set.
    std::uint64_t const control = (word - kOnes * 0x20) & ~word;
    // False means none of the eight bytes is special, so readString may skip all of them; after a
    // true result the bytes are checked one by one.
    return ((word | quote | backslash | control) & kHigh) != 0;
}

class FlatReader {
public:
    explicit FlatReader(std::string_view text) : m_text(text) {}

    std::optional<nlohmann::json> read() {
        nlohmann::json::object_t object;
        skipSpace();
        if (!take('{')) return std::nullopt;
        skipSpace();
        // An empty object must still be the whole text, which finish checks.
        if (take('}')) return finish(std::move(object));
        while (true) {
            std::string key;
            if (!readString(key)) return std::nullopt;
            skipSpace();
            if (!take(':')) return std::nullopt;
            skipSpace();
            nlohmann::json value;
            // Only strings and integers are taken; true, false, null, floats, arrays and nested
            // objects fail here.
            if (peek() == '"') {
                std::string text;
                if (!readString(text)) return std::nullopt;
                value = std::move(text);
            } else if (!readInteger(value)) {
                return std::nullopt;
            }
            if (!object.emplace(std::move(key), std::move(value)).second) return std::nullopt;  // repeated key
            skipSpace();
            if (take('}')) return finish(std::move(object));
            if (!take(',')) return std::nullopt;
            skipSpace();
        }
    }

private:
    std::optional<nlohmann::json> finish(nlohmann::json::object_t object) {
        skipSpace();
        // Whitespace after the closing brace is allowed; anything else fails.
        if (m_at != m_text.size()) return std::nullopt;
        return nlohmann::json(std::move(object));
    }

    char peek() const { return m_at < m_text.size() ? m_text[m_at] : '\0'; }
    bool take(char c) {
        // The bound check keeps take('\0') from matching the end of the text, where peek returns
        // '\0'.
        if (peek() != c || m_at >= m_text.size()) return false;
        ++m_at;
        return true;
    }
    void skipSpace() {
        while (m_at < m_text.size() &&
               (m_text[m_at] == ' ' || m_text[m_at] == '\t' || m_text[m_at] == '\n' || m_text[m_at] == '\r')) {
            ++m_at;
        }
    }

    bool readString(std::string& out) {
        if (!take('"')) return false;
        std::size_t runStart = m_at;
        while (m_at < m_text.size()) {
            if (m_at + 8 <= m_text.size() && !hasSpecialByte(m_text.data() + m_at)) {
                m_at += 8;
                continue;
            }
            auto const c = static_cast<unsigned char>(m_text[m_at]);
            if (c >= 0x20 && c < 0x80 && c != '"' && c != '\\') {
                ++m_at;
                continue;
            }
            // runStart marks the start of the unescaped run, which is flushed to out just before
            // each quote or escape.
            out.append(m_text.data() + runStart, m_at - runStart);
            if (c == '"') {
                ++m_at;
                return true;
            }
            if (c != '\\' || m_at + 1 >= m_text.size()) return false;  // control, non-ASCII or cut
            char const escaped = m_text[m_at + 1];
            switch (escaped) {
                case '"': out += '"'; break;
                case '\\': out += '\\'; break;
                case '/': out += '/'; break;
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case 't': out += '\t'; break;
                default: return false;  // \u and anything else: the general parser
            }
            m_at += 2;
            runStart = m_at;
        }
        // Text that ends inside a string fails.
        return false;
    }

    bool readInteger(nlohmann::json& value) {
        bool const negative = take('-');
        char const first = peek();
        if (first < '0' || first > '9') return false;
        std::uint64_t magnitude = 0;
        if (first == '0') {
            // A leading 0 stands alone: "01" fails at the digit check below, as JSON requires.
            ++m_at;
        } else {
            while (peek() >= '0' && peek() <= '9') {
                auto const digit = static_cast<std::uint64_t>(peek() - '0');
                // The digit that would pass 2^64 - 1 is rejected before the multiply, so magnitude
                // never wraps.
                if (magnitude > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return false;
                magnitude = magnitude * 10 + digit;
                ++m_at;
            }
        }
        char const next = peek();
        if (next == '.' || next == 'e' || next == 'E' || (next >= '0' && next <= '9')) return false;
        if (!negative) {
            // Non-negative values are stored unsigned, as the library stores them, so "index":0
            // gives 0u.
            value = magnitude;
            return true;
        }
        constexpr std::uint64_t kMostNegative = std::uint64_t{1} << 63;
        // Magnitudes up to 2^63 fit a negative int64; 2^63 itself is set directly, because
        // negating it as an int64 would overflow.
        if (magnitude > kMostNegative) return false;
        value = magnitude == kMostNegative ? std::numeric_limits<std::int64_t>::min()
                                           : -static_cast<std::int64_t>(magnitude);
        return true;
    }

    std::string_view m_text;
    std::size_t m_at = 0;
};

}  // namespace

std::optional<nlohmann::json> readFlatChunkFrame(std::string_view text) { return FlatReader(text).read(); }

}  // namespace tonquill::host
