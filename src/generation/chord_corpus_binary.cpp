// Reading "cc.bin" into the chord corpus.
#include <algorithm>
#include <cmath>

#include "generation/chord_corpus.hpp"
#include "generation/corpus_byte_reader.hpp"
#include "generation/corpus_file_layout.hpp"
#include "generation/corpus_scramble.hpp"

namespace tonquill {

bool ChordCorpus::loadFromBinary(std::uint8_t const* data, std::size_t size) {
    namespace layout = chord_corpus_layout;
    if (data == nullptr || size < layout::kHeaderSize) return false;
    std::vector<std::uint8_t> const bytes = BinaryCorpusLoader::unpack(data, size, CorpusFile::Chord);
    if (std::string_view(reinterpret_cast<char const*>(bytes.data()), 4) != layout::kMagic) return false;

    CorpusByteReader reader(bytes);
    std::uint32_t skippedMagic = 0;
    std::uint16_t version = 0;
    std::uint16_t stringCount = 0;
    reader.u32(skippedMagic);
    reader.u16(version);
    reader.u16(stringCount);
    if (version != layout::kVersion) return false;

    // Built aside and adopted only when it holds a bigram, so a failed load changes nothing.
    ChordCorpus built;
    std::vector<TokenId> tokenOfIndex;
    tokenOfIndex.reserve(std::min<std::size_t>(stringCount, reader.remaining()));
    std::string text;
    bool stopped = false;
    for (std::uint16_t i = 0; i < stringCount; ++i) {
        if (!reader.str(text)) {
            stopped = true;
            break;
        }
        tokenOfIndex.push_back(built.intern(text));
    }
    std::size_t const known = tokenOfIndex.size();

    std::uint32_t bigramCount = 0;
    if (!stopped && !reader.u32(bigramCount)) stopped = true;
    built.m_bigrams.reserve(std::min<std::size_t>(bigramCount, reader.remaining() / layout::kBigramRecordSize));
    for (std::uint32_t i = 0; !stopped && i < bigramCount; ++i) {
        std::uint16_t from = 0;
        std::uint16_t to = 0;
        float probability = 0.0f;
        if (reader.remaining() < layout::kBigramRecordSize) {
            stopped = true;
            break;
        }
        reader.u16(from);
        reader.u16(to);
        reader.f32(probability);
        if (from >= known || to >= known || !std::isfinite(probability)) continue;
        built.bigramRow(tokenOfIndex[from]);
        built.m_bigrams.set(corpusIdPair(tokenOfIndex[from], tokenOfIndex[to]), probability);
    }

    // Each distinct (previous, current) index pair builds its context text once.
    CorpusIdMap<std::uint32_t> contextOfPair;
    std::uint32_t trigramCount = 0;
    if (!stopped && (!reader.u32(trigramCount) || trigramCount == 0)) stopped = true;
    if (!stopped) {
        built.m_trigrams.reserve(std::min<std::size_t>(trigramCount, reader.remaining() / layout::kTrigramRecordSize));
    }
    for (std::uint32_t i = 0; !stopped && i < trigramCount; ++i) {
        std::uint16_t previous = 0;
        std::uint16_t current = 0;
        std::uint16_t next = 0;
        float probability = 0.0f;
        if (reader.remaining() < layout::kTrigramRecordSize) break;
        reader.u16(previous);
        reader.u16(current);
        reader.u16(next);
        reader.f32(probability);
        if (previous >= known || current >= known || next >= known || !std::isfinite(probability)) continue;
        std::uint64_t const pair = corpusIdPair(previous, current);
        std::uint32_t context = 0;
        if (std::uint32_t const* cached = contextOfPair.find(pair)) {
            context = *cached;
        } else {
            std::string contextKey = built.m_tokens[tokenOfIndex[previous]];
            contextKey += ',';
            contextKey += built.m_tokens[tokenOfIndex[current]];
            context = built.internContext(contextKey);
            contextOfPair.set(pair, context);
        }
        built.m_trigrams.set(corpusIdPair(context, tokenOfIndex[next]), probability);
    }

    if (built.m_bigramRowCount == 0) return false;

    built.m_bigrams.forEach([&built](std::uint64_t key, float probability) {
        built.m_bigramRows[key >> 32].entries.emplace_back(static_cast<TokenId>(key & 0xFFFFFFFFu), probability);
    });
    for (Row& row : built.m_bigramRows) {
        if (row.present) listRow(row);
    }
    built.m_trigrams.forEach([&built](std::uint64_t key, float probability) {
        built.m_trigramRows[key >> 32].entries.emplace_back(static_cast<TokenId>(key & 0xFFFFFFFFu), probability);
    });
    for (Row& row : built.m_trigramRows) listRow(row);

    m_tokens = std::move(built.m_tokens);
    m_tokenIds = std::move(built.m_tokenIds);
    m_bigramRows = std::move(built.m_bigramRows);
    m_bigramRowCount = built.m_bigramRowCount;
    m_bigrams = std::move(built.m_bigrams);
    m_contextIds = std::move(built.m_contextIds);
    m_trigramRows = std::move(built.m_trigramRows);
    m_trigrams = std::move(built.m_trigrams);
    m_bigramTransitions = static_cast<std::uint32_t>(m_bigrams.size());
    m_trigramTransitions = static_cast<std::uint32_t>(m_trigrams.size());
    return true;
}

}  // namespace tonquill
