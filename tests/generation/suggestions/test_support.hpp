// Small builders for the suggestion tests: chords, contexts, hand-made suggestions and the
// repository's chord corpus.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "tonquill/generation/corpus/chord_corpus.hpp"
#include "tonquill/generation/corpus/init.hpp"
#include "tonquill/generation/suggestions/types.hpp"

namespace tonquill::test {

// A parse failure records a non-fatal failure naming the symbol and returns a default Chord, so
// the test goes on running.
inline Chord chordOf(std::string const& symbol) {
    auto chord = Chord::parse(symbol);
    EXPECT_TRUE(chord) << symbol;
    return chord ? *chord : Chord{};
}

// The scale type is always Natural. The spelling is stored apart from the tonic pitch class, so a
// test can give a spelling such as "H" that no parser accepts. A null next leaves nextChord unset.
inline SuggestionContext contextIn(PitchClass tonic, Mode mode, std::string rootSpelling,
                                   std::initializer_list<char const*> previous = {},
                                   char const* next = nullptr) {
    SuggestionContext context;
    context.key = Key{tonic, mode, MinorScaleType::Natural};
    context.keyRootSpelling = std::move(rootSpelling);
    for (char const* symbol : previous) context.previousChords.push_back(chordOf(symbol));
    if (next) context.nextChord = chordOf(next);
    return context;
}

// The label is the symbol itself, and targetRoot stays empty unless it is given.
inline ChordSuggestion suggestionOf(std::string const& symbol, SuggestionCategory category, double score = 0.0,
                                    std::optional<PitchClass> targetRoot = std::nullopt) {
    ChordSuggestion s;
    s.chord = chordOf(symbol);
    s.category = category;
    s.label = symbol;
    s.score = score;
    s.targetRoot = targetRoot;
    return s;
}

inline std::vector<std::string> symbolsOf(std::vector<ChordSuggestion> const& list) {
    std::vector<std::string> out;
    for (auto const& s : list) out.push_back(s.chord.text);
    return out;
}

// resources/cc.bin as the repository ships it, loaded once into a corpus of the tests' own.
inline ChordCorpus const& repositoryChordCorpus() {
    // The result of loadFromBinary is not checked, and an unreadable file leaves the corpus empty.
    // Tests that depend on it check bigramRowCount first.
    static ChordCorpus const corpus = [] {
        ChordCorpus loaded;
        std::vector<std::uint8_t> bytes;
        if (readWholeFile(std::string(TONQUILL_SOURCE_DIR) + "/resources/cc.bin", bytes)) {
            loaded.loadFromBinary(bytes.data(), bytes.size());
        }
        return loaded;
    }();
    return corpus;
}

}  // namespace tonquill::test
