// Small template and chord corpora for the local generation tests, built in the files' own layout.
// Used by the generator, output and request handler tests.
#pragma once

#include <string>
#include <vector>

#include "../corpus/image_builder.hpp"
#include "tonquill/generation/corpus/chord_corpus.hpp"
#include "tonquill/generation/corpus/local_progression_corpus.hpp"

namespace tonquill::testing {

// Builds one candidate template from its Roman tokens. When no source list is given, the template
// counts as its own source. sourceLength is the source token count stored as a uint8_t. Every
// template made here gets the same sourceIndex.
inline LocalCandidateImage templateOf(std::vector<std::string> romans, std::string modeFamily = "",
                                      std::string subcategory = "", std::vector<std::string> source = {},
                                      std::string minorScaleType = "") {
    LocalCandidateImage made;
    made.romans = std::move(romans);
    made.modeFamily = std::move(modeFamily);
    made.subcategory = std::move(subcategory);
    made.minorScaleType = std::move(minorScaleType);
    made.sourceRomans = source.empty() ? made.romans : std::move(source);
    made.sourceLength = static_cast<std::uint8_t>(made.sourceRomans.size());
    made.sourceIndex = 40;
    return made;
}

// Writes the genres out through LocalImage::file() and reads the bytes back with loadFromBinary,
// so each test corpus passes through the binary reader.
inline LocalProgressionCorpus templatesOf(std::vector<LocalGenreImage> genres) {
    LocalImage image;
    image.genres = std::move(genres);
    auto const bytes = image.file();
    LocalProgressionCorpus corpus;
    corpus.loadFromBinary(bytes.data(), bytes.size());
    return corpus;
}

// Wraps the argument as the value of a "bigrams" key, so the caller must pass a complete JSON
// value: chordsOf("{}") loads {"bigrams": {}}.
inline ChordCorpus chordsOf(char const* bigramsJson) {
    ChordCorpus corpus;
    corpus.loadFromJson(std::string(R"({"bigrams": )") + bigramsJson + "}");
    return corpus;
}

}  // namespace tonquill::testing
