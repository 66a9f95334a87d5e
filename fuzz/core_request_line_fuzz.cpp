// Feeds arbitrary bytes as one request line through core's request-line door (parse and dispatch)
// and checks that every answer is one well-formed reply line, whatever the line holds.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "fuzz_require.hpp"
#include "tonquill/core/core_dispatch.hpp"
#include "tonquill/core/request_line.hpp"

namespace {

bool isBlank(std::string_view text) { return text.find_first_not_of(" \t\r\n") == std::string_view::npos; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    std::string_view const line(reinterpret_cast<char const*>(data), size);
    static std::string const version = tonquill::kCoreVersionText;
    std::optional<std::string> const reply = tonquill::answerRequestLine(line, version);
    require(reply.has_value() != isBlank(line), "only blank lines go unanswered");
    if (!reply) return 0;
    require(reply->find('\n') == std::string::npos, "a reply is one line");
    for (unsigned char c : *reply) require(c < 0x80, "non-ASCII characters are escaped");
    nlohmann::json const parsed = nlohmann::json::parse(*reply, nullptr, false);
    require(parsed.is_object() && parsed.size() == 2, "a reply is {payload, type}");
    require(parsed.contains("type") && parsed["type"].is_string() && !parsed["type"].get_ref<std::string const&>().empty(),
            "the reply type is a text");
    require(parsed.contains("payload") && parsed["payload"].is_object(), "the payload is an object");
    return 0;
}
