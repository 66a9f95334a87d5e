// Feeds arbitrary request JSON to the direct-call progression handlers (validation, parsing,
// transposition, key detection, Roman recalculation); the first byte picks the handler.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "tonquill/core/key_detection_request.hpp"
#include "tonquill/core/progression_parse_request.hpp"
#include "tonquill/core/roman_recalculation.hpp"
#include "tonquill/core/transposition.hpp"
#include "tonquill/document/request_id.hpp"
#include "tonquill/generation/roman_progression_validation.hpp"
#include "fuzz_require.hpp"

namespace {

using nlohmann::json;
using tonquill::CoreReply;

// The runtime errors the chord analysis, the transposed-item builder and the Roman numeral
// derivation document; anything else escaping a handler is a fault.
bool isDocumentedRuntimeError(std::string_view text) {
    // Matching is whole-string equality, so a listed message with extra text, or any runtime_error
    // with another message, fails the check.
    static constexpr std::string_view kTexts[] = {
        "Could not derive Roman numeral from chord symbol and key",
        "Transpose requires a valid source key root spelling token",
        "Could not derive transpose display spelling",
        "Transpose display spelling produced an invalid chord",
        "Parsed chord is missing a valid root spelling token",
        "Roman derivation requires a valid key root spelling token",
        "Could not derive analysis chord spelling from authored root",
        "Parsed slash chord is missing a valid bass spelling token",
        "Could not derive analysis chord spelling from authored bass",
    };
    for (auto const known : kTexts) {
        if (text == known) return true;
    }
    return false;
}

// When a handler has one reply type it is passed as both success and failure. A missing
// "request_id" reads as null, which never equals a non-empty string id, so an id that is not
// echoed fails.
void checkReply(json const& request, CoreReply const& reply, std::string_view success, std::string_view failure) {
    require(reply.type == success || reply.type == failure, "a known reply type");
    require(reply.payload.is_object(), "payload is an object");
    std::string const id = tonquill::requestIdOf(request);
    if (id.empty()) {
        require(!reply.payload.contains("request_id"), "no request id without a non-empty string id");
    } else {
        require(reply.payload.value("request_id", json()) == id, "a non-empty string id is echoed");
    }
}

enum class Handler { Validate, Parse, Transpose, DetectKey, Recalculate };

// The letters v, p, t, k and r pick a handler by name; any other byte maps through byte % 5 onto
// the enum order, so every byte picks one. Example: 'a' is 97, 97 % 5 = 2, which is Transpose.
Handler pick(std::uint8_t byte) {
    switch (byte) {
        case 'v': return Handler::Validate;
        case 'p': return Handler::Parse;
        case 't': return Handler::Transpose;
        case 'k': return Handler::DetectKey;
        case 'r': return Handler::Recalculate;
        default: return static_cast<Handler>(byte % 5);
    }
}

void run(Handler handler, json const& request) {
    switch (handler) {
        case Handler::Validate: {  // throws nothing
            CoreReply const reply = tonquill::handleValidateRomanProgression(request);
            checkReply(request, reply, "roman_progression_validation", "roman_progression_validation");
            // Invalid indices and invalid tokens are parallel arrays, so their sizes must match.
            require(reply.payload["invalid_indices"].size() == reply.payload["invalid_tokens"].size(),
                    "one token per invalid index");
            return;
        }
        case Handler::DetectKey:  // throws nothing
            // Key detection has distinct success and failure reply types, unlike the other
            // single-type handlers.
            checkReply(request, tonquill::handleDetectKey(request), "detect_key_result", "detect_key_error");
            return;
        case Handler::Parse:
            try {
                // Only json::type_error is swallowed here; any other exception leaves the fuzz
                // target and is reported as a crash.
                checkReply(request, tonquill::handleParseProgressionRequest(request), "parse_progression_result",
                           "parse_error");
            } catch (json::type_error const&) {
                // Mistyped request members are the library's type error by design.
            }
            return;
        case Handler::Transpose:
            try {
                checkReply(request, tonquill::handleTransposeProgression(request), "transpose_result",
                           "transpose_result");
            } catch (json::type_error const&) {
                // A mistyped "keyLinked", "semitones", "targetRoot" or scale type, by design.
            } catch (std::runtime_error const& error) {
                // Other exception types are not caught, so they also surface as crashes.
                require(isDocumentedRuntimeError(error.what()), "only documented runtime errors escape");
            }
            return;
        case Handler::Recalculate:  // checks every member's type itself; only the numeral may throw
            try {
                // No type_error is caught for this handler, so one escaping it is reported as a
                // fault.
                checkReply(request, tonquill::handleRecalculateRomans(request), "recalculate_romans_result",
                           "recalculate_romans_result");
            } catch (std::runtime_error const& error) {
                require(isDocumentedRuntimeError(error.what()), "only documented runtime errors escape");
            }
            return;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    // An empty input has no selector byte, so nothing runs.
    if (size == 0) return 0;
    // The first byte picks the handler and the rest is the request: for "k{}", key detection runs
    // on {}.
    std::string_view const text(reinterpret_cast<char const*>(data) + 1, size - 1);
    // With exceptions off, malformed JSON gives a discarded value instead of throwing, and is
    // skipped next.
    json const request = json::parse(text, nullptr, false);
    if (request.is_discarded()) return 0;
    // Any JSON value, not only an object, reaches the handler.
    run(pick(data[0]), request);
    return 0;
}
