/*
 * Fingerprints a rendered clip by writing its notes as compact JSON-style text, with times rounded
 * to four decimals, and hashing that text with SHA-256. Notes that match to 1/10000 beat give
 * equal text. Note order is taken as given, so the same notes in another order give another
 * fingerprint. formatFingerprintNumber exposes the same number format.
 */
#include "tonquill/performance/clip_fingerprint.hpp"

#include <cmath>
#include <cstdint>
#include <limits>

#include "tonquill/document/sha256.hpp"

namespace tonquill {

namespace {

// round(x * 10000) half away from zero as an int64, saturating where the double leaves the range.
std::int64_t scaledTenThousandths(double x) {
    // std::round goes half away from zero: 1.23456 becomes 12345.6, then 12346, and prints as
    // "1.2346".
    double const scaled = std::round(x * 10000.0);
    // 2^63 is exact as a double; anything at or above it does not fit.
    constexpr double kLimit = 9223372036854775808.0;
    // Infinities saturate here; NaN never arrives, because it is printed before this call.
    if (scaled >= kLimit) return std::numeric_limits<std::int64_t>::max();
    if (scaled < -kLimit) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(scaled);
}

void appendFingerprintNumber(std::string& out, double x) {
    if (std::isnan(x)) {
        out += "nan";
        return;
    }
    std::int64_t const n = scaledTenThousandths(x);
    // Anything that rounds to zero prints "0", so -0.00001 gives no "-0".
    if (n == 0) {
        out += '0';
        return;
    }
    // The magnitude as unsigned, so the int64 minimum has one too.
    std::uint64_t const magnitude = n < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(n)
                                          : static_cast<std::uint64_t>(n);
    if (n < 0) out += '-';
    out += std::to_string(magnitude / 10000);
    std::uint64_t fraction = magnitude % 10000;
    if (fraction == 0) return;
    // The fraction is written as four digits with leading zeros, and trailing zeros are then
    // trimmed. 2.005 gives 20050, fraction 50, "0050", and the output "2.005". The trimming loop
    // stops because the fraction is nonzero.
    char digits[4];
    for (int i = 3; i >= 0; --i) {
        digits[i] = static_cast<char>('0' + fraction % 10);
        fraction /= 10;
    }
    int length = 4;
    while (digits[length - 1] == '0') --length;
    out += '.';
    out.append(digits, static_cast<std::size_t>(length));
}

}  // namespace

std::string formatFingerprintNumber(double x) {
    std::string out;
    appendFingerprintNumber(out, x);
    return out;
}

std::string clipFingerprintText(std::vector<RenderedPerformanceNote> const& notes) {
    std::string text;
    text.reserve(2 + notes.size() * 64);
    text += '[';
    bool first = true;
    for (auto const& note : notes) {
        if (!first) text += ',';
        first = false;
        text += "{\"pitch\":";
        text += std::to_string(note.pitch);
        text += ",\"start_time\":";
        appendFingerprintNumber(text, note.startBeats);
        text += ",\"duration\":";
        appendFingerprintNumber(text, note.durationBeats);
        text += ",\"velocity\":";
        text += std::to_string(note.velocity);
        text += '}';
    }
    text += ']';
    return text;
}

std::string clipContentFingerprint(std::vector<RenderedPerformanceNote> const& notes) {
    // The hex SHA-256 digest of the text.
    return sha256Hex(clipFingerprintText(notes));
}

}  // namespace tonquill
