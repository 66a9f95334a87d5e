/*
 * Parses the compiled contract text and caches one copy. It also reads contract numbers as int32
 * or as a size; a non-number throws the library's type error 302 with the value's type name.
 */
#include "tonquill/document/document_contract.hpp"

#include <cmath>
#include <limits>
#include <string>

#include "tonquill/document/json_number.hpp"

namespace tonquill {

namespace {

[[noreturn]] void throwNotANumber(nlohmann::json const& value) {
    throw nlohmann::json::type_error::create(
        302, std::string("type must be number, but is ") + value.type_name(), &value);
}

}  // namespace

nlohmann::json parseProjectDocumentContract() {
    return nlohmann::json::parse(kProjectDocumentContractJson, nullptr, /*allow_exceptions=*/true,
                                 /*ignore_comments=*/false);
}

nlohmann::json const& projectDocumentContract() {
    // As a function-local static, this is initialised under a thread-safe guard. If the parse
    // throws, it stays uninitialised and the next call tries again.
    static nlohmann::json const contract = parseProjectDocumentContract();
    return contract;
}

std::int32_t readContractInt32(nlohmann::json const& value) {
    if (!value.is_number()) throwNotANumber(value);
    return jsonNumberToInt32(value);
}

std::size_t readContractSize(nlohmann::json const& value) {
    if (!value.is_number()) throwNotANumber(value);
    if (value.is_number_unsigned()) {
        auto const v = value.get<std::uint64_t>();
        // This saturates rather than wraps where size_t is narrower than 64 bits.
        return v > std::numeric_limits<std::size_t>::max() ? std::numeric_limits<std::size_t>::max()
                                                           : static_cast<std::size_t>(v);
    }
    if (value.is_number_integer()) {
        auto const v = value.get<std::int64_t>();
        return v < 0 ? 0 : static_cast<std::size_t>(v);
    }
    // Floats are truncated toward zero first. For example, 8.9 reads as 8, and -0.5 truncates to
    // -0, which the next test turns into 0.
    double const d = std::trunc(value.get<double>());
    if (!(d > 0)) return 0;  // negative, zero or NaN
    // 2^64 as a double; anything at or above it saturates.
    if (d >= 18446744073709551616.0) return std::numeric_limits<std::size_t>::max();
    return static_cast<std::size_t>(d);
}

}  // namespace tonquill
