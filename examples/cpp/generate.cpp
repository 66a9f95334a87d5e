// examples/cpp/generate.cpp: load the corpus files once per process, then generate a progression
// and ask what could follow. Without the corpora both answer "corpus_unavailable".
// TONQUILL_RESOURCES_DIR comes from CMake's tonquill_RESOURCES_DIR.
#include <iostream>

#include <nlohmann/json.hpp>

#include "tonquill/document/core_reply.hpp"
#include "tonquill/generation/corpus/init.hpp"
#include "tonquill/generation/local/generation_request.hpp"
#include "tonquill/generation/suggestions/request.hpp"

int main() {
    tonquill::CorpusInitStatus const& corpora = tonquill::initializeCorpusDataFromResourceDirOnce(TONQUILL_RESOURCES_DIR);
    if (!corpora.message.empty()) {
        std::cerr << corpora.message << '\n';
        return 1;
    }

    tonquill::CoreReply const generated = tonquill::handleGenerateLocalProgression(
        {{"genre", "Jazz + Neo Soul"}, {"length", 4}, {"key", {{"root", "Bb"}, {"mode", "major"}}}});
    for (nlohmann::json const& item : generated.payload["items"]) {
        if (item["type"] == "chord") std::cout << item["chord"]["symbol"].get<std::string>() << ' ';
    }
    std::cout << '\n';

    tonquill::CoreReply const next = tonquill::handleGetSuggestions(
        {{"root", "C"}, {"mode", "major"}, {"prevChords", {"C", "Am", "F"}}});
    std::cout << next.payload["suggestions"][0]["symbol"].get<std::string>() << '\n';

    return generated.type == "local_progression_result" && generated.payload["items"].size() == 4 &&
                   !next.payload["suggestions"].empty()
               ? 0
               : 1;
}
