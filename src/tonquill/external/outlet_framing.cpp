#include "tonquill/external/outlet_framing.hpp"

#include <array>
#include <atomic>
#include <bit>
#include <charconv>
#include <cstring>
#include <iterator>
#include <string_view>

#include "tonquill/external/reply_envelope.hpp"

namespace tonquill {

namespace {

// Process-wide: ids stay unique across every instance in the process.
std::atomic<std::uint64_t> jwebChunkCounter{0};
std::atomic<std::uint64_t> bridgeChunkCounter{0};

// Bytes a character of ASCII text takes inside a JSON string as the library writes it.
constexpr std::array<std::uint8_t, 256> kEscapedWidth = [] {
    std::array<std::uint8_t, 256> width{};
    for (auto& w : width) w = 1;
    for (int c = 0; c < 0x20; ++c) width[c] = 6;  // \u00XX
    width[0x7f] = 6;
    for (unsigned char const c : {'"', '\\', '\b', '\f', '\n', '\r', '\t'}) width[c] = 2;
    return width;
}();

std::size_t escapedSize(std::string_view piece) {
    // Quotes and backslashes are common in JSON text, control characters are not: count the
    // first in a loop the compiler vectorises and look the rare ones up only when present.
    std::size_t specials = 0;
    std::size_t controls = 0;
    for (char const ch : piece) {
        auto const c = static_cast<unsigned char>(ch);
        specials += (c == '"') | (c == '\\');
        controls += (c < 0x20) | (c == 0x7f);
    }
    if (controls == 0) return piece.size() + specials;
    std::size_t size = 0;
    for (char const c : piece) size += kEscapedWidth[static_cast<unsigned char>(c)];
    return size;
}

char* writeEscapedCharacter(char* out, char c) {
    static constexpr char kHex[] = "0123456789abcdef";
    *out++ = '\\';
    switch (c) {
        case '"': *out++ = '"'; break;
        case '\\': *out++ = '\\'; break;
        case '\b': *out++ = 'b'; break;
        case '\f': *out++ = 'f'; break;
        case '\n': *out++ = 'n'; break;
        case '\r': *out++ = 'r'; break;
        case '\t': *out++ = 't'; break;
        default:
            *out++ = 'u';
            *out++ = '0';
            *out++ = '0';
            *out++ = kHex[(c >> 4) & 0xf];
            *out++ = kHex[c & 0xf];
    }
    return out;
}

// The high bit of the first of eight bytes that needs escaping is set (bits above it may be set
// too); zero when none does.
std::uint64_t escapedBytes(std::uint64_t word) {
    constexpr std::uint64_t kOnes = 0x0101010101010101;
    constexpr std::uint64_t kHigh = 0x8080808080808080;
    auto const zeroBytes = [](std::uint64_t v) { return (v - kOnes) & ~v; };
    std::uint64_t const quote = zeroBytes(word ^ (kOnes * '"'));
    std::uint64_t const backslash = zeroBytes(word ^ (kOnes * '\\'));
    std::uint64_t const del = zeroBytes(word ^ (kOnes * 0x7f));
    std::uint64_t const control = (word - kOnes * 0x20) & ~word;
    return (quote | backslash | del | control) & kHigh;
}

// Writes the escaped piece, copying eight plain bytes at a time while eight are left to read. No
// store passes the piece's escaped text, which is at least as long as what is left to read.
char* writeEscaped(char* out, std::string_view piece) {
    static_assert(std::endian::native == std::endian::little, "the first byte is the lowest");
    char const* in = piece.data();
    char const* const end = in + piece.size();
    while (end - in >= 8) {
        std::uint64_t word;
        std::memcpy(&word, in, sizeof word);
        std::memcpy(out, &word, sizeof word);
        std::uint64_t const escaped = escapedBytes(word);
        if (escaped == 0) {
            in += 8;
            out += 8;
            continue;
        }
        auto const plain = static_cast<std::size_t>(std::countr_zero(escaped) / 8);
        in += plain;
        out = writeEscapedCharacter(out + plain, *in++);
    }
    for (; in < end; ++in) {
        if (kEscapedWidth[static_cast<unsigned char>(*in)] == 1) {
            *out++ = *in;
        } else {
            out = writeEscapedCharacter(out, *in);
        }
    }
    return out;
}

char* writeText(char* out, std::string_view text) {
    std::memcpy(out, text.data(), text.size());
    return out + text.size();
}

// The frame {"chunk", "id", "index", "total", "type"} as the library would write it, written
// straight into a text of its exact size; the piece is ASCII JSON text.
std::string frameText(std::string_view piece, std::string_view idText, std::size_t index, std::size_t total,
                      std::string_view typeText) {
    char indexDigits[24];
    char totalDigits[24];
    char const* const indexEnd = std::to_chars(std::begin(indexDigits), std::end(indexDigits), index).ptr;
    char const* const totalEnd = std::to_chars(std::begin(totalDigits), std::end(totalDigits), total).ptr;
    std::string_view const indexText(indexDigits, static_cast<std::size_t>(indexEnd - indexDigits));
    std::string_view const totalText(totalDigits, static_cast<std::size_t>(totalEnd - totalDigits));
    constexpr std::string_view kChunkKey = "{\"chunk\":\"";
    constexpr std::string_view kIdKey = "\",\"id\":";
    constexpr std::string_view kIndexKey = ",\"index\":";
    constexpr std::string_view kTotalKey = ",\"total\":";
    constexpr std::string_view kTypeKey = ",\"type\":";
    std::string text(kChunkKey.size() + escapedSize(piece) + kIdKey.size() + idText.size() + kIndexKey.size() +
                         indexText.size() + kTotalKey.size() + totalText.size() + kTypeKey.size() + typeText.size() + 1,
                     '\0');
    char* out = text.data();
    out = writeText(out, kChunkKey);
    out = writeEscaped(out, piece);
    out = writeText(out, kIdKey);
    out = writeText(out, idText);
    out = writeText(out, kIndexKey);
    out = writeText(out, indexText);
    out = writeText(out, kTotalKey);
    out = writeText(out, totalText);
    out = writeText(out, kTypeKey);
    out = writeText(out, typeText);
    *out = '}';
    return text;
}

// Outgoing texts are written into a buffer the thread keeps, up to this size: a fresh
// multi-megabyte text costs more in page faults than writing it.
constexpr std::size_t kKeptOutgoingTextBytes = std::size_t{8} << 20;

// Lends the thread's outgoing text buffer, emptied. An outlet may answer at once and so send
// again from inside a send: that nested send writes into a text of its own.
class OutgoingText {
public:
    OutgoingText() : m_text(t_inUse ? &m_own : &t_text) {
        if (m_text == &t_text) t_inUse = true;
        m_text->clear();
    }
    ~OutgoingText() {
        if (m_text != &t_text) return;
        if (t_text.capacity() > kKeptOutgoingTextBytes) std::string().swap(t_text);
        t_inUse = false;
    }
    OutgoingText(OutgoingText const&) = delete;
    OutgoingText& operator=(OutgoingText const&) = delete;

    std::string& text() { return *m_text; }

private:
    static thread_local std::string t_text;
    static thread_local bool t_inUse;
    std::string m_own;
    std::string* m_text;
};

thread_local std::string OutgoingText::t_text;
thread_local bool OutgoingText::t_inUse = false;

}  // namespace

void sendFramedText(host::Outlet& outlet, OutgoingChannel channel, std::string const& type, std::string const& text) {
    bool const page = channel == OutgoingChannel::page;
    char const* selector = page ? "toJweb" : "toBridge";
    // Atoms are built in place: a braced list would copy each text once more.
    host::Atoms atoms;
    atoms.reserve(2);
    if (text.size() <= kOutgoingChunkThreshold) {
        atoms.push_back(host::Atom::symbol(type));
        atoms.push_back(host::Atom::symbol(text));
        outlet.send(selector, atoms);
        return;
    }
    std::uint64_t const n = (page ? jwebChunkCounter : bridgeChunkCounter).fetch_add(1) + 1;
    std::string const id = (page ? "tq_chunk_" : "tq_native_bridge_") + std::to_string(n);
    std::size_t const pieceBytes = page ? kPageChunkBytes : kBridgeChunkBytes;
    std::size_t const total = (text.size() + pieceBytes - 1) / pieceBytes;
    atoms.push_back(host::Atom::symbol(page ? "__tq_chunk" : "__tq_native_to_bridge_chunk"));
    atoms.emplace_back();
    // Written before the first frame leaves: a type that cannot be written throws with nothing sent.
    std::string const idText = outgoingJsonText(id);
    std::string const typeText = outgoingJsonText(type);
    std::string_view const whole(text);
    for (std::size_t index = 0; index < total; ++index) {
        std::string_view const piece = whole.substr(index * pieceBytes, pieceBytes);
        atoms[1] = host::Atom::symbol(frameText(piece, idText, index, total, typeText));
        outlet.send(selector, atoms);
    }
}

void sendToJweb(host::Outlet& outlet, std::string const& type, nlohmann::json const& payload) {
    OutgoingText buffer;
    appendBridgeEnvelopeText(buffer.text(), type, payload);
    sendFramedText(outlet, OutgoingChannel::page, type, buffer.text());
}

void sendToBridge(host::Outlet& outlet, std::string const& type, nlohmann::json const& payload) {
    OutgoingText buffer;
    appendOutgoingJsonText(buffer.text(), payload);
    sendFramedText(outlet, OutgoingChannel::bridge, type, buffer.text());
}

}  // namespace tonquill
