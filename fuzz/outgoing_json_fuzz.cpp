// Writes values made from arbitrary input (the JSON it parses to, or the raw bytes as a string and
// as a key) with the quick outgoing writer and with the library, and aborts on any difference in
// the text or in the error.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "fuzz_require.hpp"
#include "tonquill/core/request_json.hpp"
#include "tonquill/external/outgoing_json_writer.hpp"

namespace {

using nlohmann::json;

// The text, or the library's error text prefixed with "!".
template <typename Write>
std::string outcome(Write&& write) {
    try {
        return write();
    } catch (json::type_error const& e) {
        return std::string("!") + e.what();
    }
}

void compare(json const& value) {
    std::string const library = outcome([&] { return value.dump(-1, ' ', true, json::error_handler_t::strict); });
    std::string const quick = outcome([&] {
        std::string text;
        tonquill::appendOutgoingJson(text, value);
        return text;
    });
    require(quick == library, "the quick writer writes what the library writes");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    std::string const input(reinterpret_cast<char const*>(data), size);
    tonquill::ParsedRequestJson const parsed = tonquill::parseRequestJson(input);
    if (!parsed.failure) compare(parsed.message);
    compare(input);
    compare(json::object({{input, json::array({input, 1.5, -1})}}));
    return 0;
}
