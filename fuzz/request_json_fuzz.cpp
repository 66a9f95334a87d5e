// Parses arbitrary text both ways, the quick parse first and the JSON library alone, and aborts on
// any difference: the same failure text, or values of the same types, bits and written text.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "fuzz_require.hpp"
#include "tonquill/core/fast_json_parse.hpp"
#include "tonquill/core/json_identical.hpp"
#include "tonquill/core/request_json.hpp"

namespace {

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    std::string_view const text(reinterpret_cast<char const*>(data), size);
    tonquill::ParsedRequestJson const library = tonquill::parseRequestJsonWithLibrary(text);
    if (auto const quick = tonquill::parseJsonFast(text, tonquill::kMaxRequestNesting)) {
        require(!library.failure, "the library reads what the quick parse reads");
        require(tonquill::jsonIdentical(*quick, library.message), "same types and values");
        require(quick->dump() == library.message.dump(), "same written text");
    }
    tonquill::ParsedRequestJson const parsed = tonquill::parseRequestJson(text);
    require(parsed.failure == library.failure, "same failure text");
    if (!parsed.failure) require(tonquill::jsonIdentical(parsed.message, library.message), "same value");
    return 0;
}
