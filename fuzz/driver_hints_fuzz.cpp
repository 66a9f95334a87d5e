// Reads arbitrary bytes as a script line of the driver and gives its hints: none may crash, at
// most 20 and "… and N more" come back, each short whatever the line (names and values cut to 256
// bytes), with the entries of a hint drawn on many named in its text; a prefix of the bytes also
// goes through the name comparison.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_require.hpp"
#include "hint_text.hpp"
#include "request_hints.hpp"

namespace {

// The longest hint: an owner, a quoted name or value and the list of a closed set or of the
// setting keys it could have meant.
constexpr std::size_t kMaxHintBytes = 4096;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    std::string_view const line(reinterpret_cast<char const*>(data), size);
    std::vector<std::string> const hints = tonquill::run::scriptLineHints(line);
    require(hints.size() <= tonquill::run::kMaxHintsPerLine + 1, "at most 20 hints and the count of the rest");
    for (std::string const& hint : hints) {
        require(hint.size() <= kMaxHintBytes, "a short hint");
        require(hint.find(tonquill::run::kEntryMark) == std::string::npos, "the entries of a folded hint named");
    }
    std::string_view const name = line.substr(0, line.find('\n'));
    std::string_view const near = tonquill::run::nearestName(name, {"inversion", "drop_bass", "defaultStyle"});
    require(near.empty() || name.size() <= tonquill::run::kMaxSuggestedNameBytes, "no suggestion for a long name");
    return 0;
}
