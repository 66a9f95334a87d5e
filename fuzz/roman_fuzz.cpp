// Feeds arbitrary bytes to the Roman numeral reader: byte 0 picks mode and minor scale type,
// the bytes up to the first NUL spell the key root, the rest is the token.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "tonquill/theory/chord_quality.hpp"
#include "tonquill/theory/pitch.hpp"
#include "tonquill/theory/roman_numeral_parse.hpp"

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    using namespace tonquill;
    if (size == 0) return 0;
    std::string_view const bytes(reinterpret_cast<char const*>(data) + 1, size - 1);
    Key key;
    key.mode = (data[0] & 1) != 0 ? Mode::Minor : Mode::Major;
    key.minorScaleType = (data[0] & 2) != 0 ? MinorScaleType::Melodic : MinorScaleType::Natural;

    std::size_t const separator = bytes.find('\0');
    std::string token;
    if (separator == std::string_view::npos) {
        token = std::string(bytes);
    } else {
        key.tonic = parsePitchClass(bytes.substr(0, separator)).value_or(0);
        token = std::string(bytes.substr(separator + 1));
    }

    auto const parsed = parseExtendedRomanDetailed(token, key);
    if (parsed) {
        check(parsed->chord.root < 12);
        check(parsed->detail.empty());
        check(!parsed->chord.bass || (*parsed->chord.bass < 12 && *parsed->chord.bass != parsed->chord.root));
        check(parsed->chord.quality.empty() || ChordQuality::fromSymbol(parsed->chord.quality).has_value());
    }
    // Whether a token reads never depends on the key.
    check(parsed.has_value() == isRomanChordParsable(token));
    check(parseExtendedRoman(token, key).has_value() == parsed.has_value());
    (void)romanTokenSpellingPreference(token);
    return 0;
}
