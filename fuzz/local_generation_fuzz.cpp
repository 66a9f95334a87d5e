// Feeds arbitrary request JSON to generate_local_progression with the shipped corpora loaded and checks
// that every object request gets one well-formed reply; only non-object requests may throw.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <nlohmann/json.hpp>

#include "tonquill/generation/corpus/init.hpp"
#include "tonquill/generation/local/generation_request.hpp"
#include "fuzz_require.hpp"

namespace {

// True only when payload has the key name holding a non-empty string. A missing key or any other
// type gives false.
bool isText(nlohmann::json const& payload, char const* name) {
    auto const it = payload.find(name);
    return it != payload.end() && it->is_string() && !it->get_ref<std::string const&>().empty();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    // The corpora load once per process, and a failed load aborts the first run.
    static bool const loaded = [] {
        auto const& status = tonquill::initializeCorpusDataFromResourceDirOnce(std::string(TONQUILL_SOURCE_DIR) +
                                                                               "/resources");
        require(status.chordCorpusLoaded && status.progressionCorpusLoaded, "the shipped corpora load");
        return true;
    }();
    (void)loaded;

    // With exceptions off, malformed JSON comes back discarded and the input is skipped.
    nlohmann::json const request = nlohmann::json::parse(data, data + size, nullptr, false);
    if (request.is_discarded()) return 0;
    tonquill::CoreReply reply;
    // A json type_error is allowed only for a request that is not an object, such as an array or a
    // number.
    try {
        reply = tonquill::handleGenerateLocalProgression(request);
    } catch (nlohmann::json::type_error const&) {
        require(!request.is_object(), "only a request that is not an object throws");
        return 0;
    }
    require(reply.payload.is_object(), "the payload is an object");
    // A result needs a non-empty items array and a key object naming a root. Any other reply type
    // must be the error reply.
    if (reply.type == "local_progression_result") {
        require(reply.payload.at("items").is_array() && !reply.payload.at("items").empty(), "a result has items");
        require(isText(reply.payload.at("key"), "root"), "a result names its key");
    } else {
        require(reply.type == "local_progression_error", "errors are local_progression_error");
        // The error text must be non-empty and appear identically under error and message.
        require(isText(reply.payload, "error") && reply.payload.at("error") == reply.payload.at("message"),
                "an error carries its text twice");
    }
    (void)reply.payload.dump();  // every text in the reply is valid UTF-8
    return 0;
}
