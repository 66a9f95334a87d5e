// Feeds request JSON to the get_suggestions handler with the shipped chord corpus loaded, and
// checks the reply's shape: every score a number in 0..1, every note a MIDI note.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tonquill/generation/corpus/chord_corpus.hpp"
#include "tonquill/generation/corpus/init.hpp"
#include "tonquill/generation/suggestions/request.hpp"

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

// The shipped file: TONQUILL_CORPUS_DIR, else "resources" below the working folder (the
// repository root, where the test script runs the fuzz targets).
tonquill::ChordCorpus const& shippedCorpus() {
    static tonquill::ChordCorpus const corpus = [] {
        char const* dir = std::getenv("TONQUILL_CORPUS_DIR");
        std::string const folder = dir ? dir : "resources";
        tonquill::ChordCorpus loaded;
        std::vector<std::uint8_t> bytes;
        check(tonquill::readWholeFile(folder + "/cc.bin", bytes));
        check(loaded.loadFromBinary(bytes.data(), bytes.size()));
        return loaded;
    }();
    return corpus;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    using nlohmann::json;
    json const request = json::parse(data, data + size, nullptr, false);
    if (request.is_discarded()) return 0;
    tonquill::CoreReply reply;
    try {
        reply = tonquill::handleGetSuggestions(request, shippedCorpus());
    } catch (json::type_error const&) {
        return 0;  // a member of the wrong JSON type: the bridge answers with its generic failure
    } catch (std::runtime_error const&) {
        return 0;  // a context chord the key cannot name, or a voicing the engine refuses
    }
    check(reply.type == "suggestions_result");
    check(reply.payload.is_object() && reply.payload["suggestions"].is_array());
    for (auto const& item : reply.payload["suggestions"]) {
        double const score = item["score"].get<double>();
        check(!std::isnan(score) && score >= 0.0 && score <= 1.0);
        check(!item["symbol"].get<std::string>().empty());
        for (auto const& note : item["notes"]) check(note.get<int>() >= 0 && note.get<int>() <= 127);
    }
    return 0;
}
