// Reading "cc.bin" into the chord corpus.
#include <algorithm>
#include <cmath>

#include "generation/chord_corpus.hpp"
#include "generation/corpus_byte_reader.hpp"
#include "generation/corpus_file_layout.hpp"
#include "generation/corpus_scramble.hpp"

namespace tonquill {

// Decodes the unpacked corpus in this order: header, string table, bigram records, trigram
// records. Everything is built in a separate corpus, which replaces this one only when at least
// one bigram row was loaded; otherwise false is returned and the current tables stay as they were.
bool ChordCorpus::loadFromBinary(std::uint8_t const* data, std::size_t size) {
    namespace layout = chord_corpus_layout;
    // The header size is checked on the packed input before unpacking.
    if (data == nullptr || size < layout::kHeaderSize) return false;
    std::vector<std::uint8_t> const bytes = BinaryCorpusLoader::unpack(data, size, CorpusFile::Chord);
    if (std::string_view(reinterpret_cast<char const*>(bytes.data()), 4) != layout::kMagic) return false;

    CorpusByteReader reader(bytes);
    std::uint32_t skippedMagic = 0;
    std::uint16_t version = 0;
    std::uint16_t stringCount = 0;
    // The magic was already compared above; this read only moves past it.
    reader.u32(skippedMagic);
    reader.u16(version);
    reader.u16(stringCount);
    if (version != layout::kVersion) return false;

    // Built aside and adopted only when it holds a bigram, so a failed load changes nothing.
    ChordCorpus built;
    // Maps each file string index to its interned id; strings that repeat in the file share one
    // id.
    std::vector<TokenId> tokenOfIndex;
    // The reservation is capped by the remaining bytes, so a large declared count cannot force a
    // large allocation.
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
    // A truncated string table stops the load before any bigrams are read; the strings already
    // read are kept.
    if (!stopped && !reader.u32(bigramCount)) stopped = true;
    for (std::uint32_t i = 0; !stopped && i < bigramCount; ++i) {
        std::uint16_t from = 0;
        std::uint16_t to = 0;
        float probability = 0.0f;
        // A partial record stops reading, and the bigrams read so far are kept.
        if (reader.remaining() < layout::kBigramRecordSize) {
            stopped = true;
            break;
        }
        reader.u16(from);
        reader.u16(to);
        reader.f32(probability);
        // Records with an index past the strings read or a non-finite probability are skipped; a
        // repeated pair keeps the later value.
        if (from >= known || to >= known || !std::isfinite(probability)) continue;
        built.bigramRow(tokenOfIndex[from]).next.insert_or_assign(tokenOfIndex[to], probability);
    }

    std::uint32_t trigramCount = 0;
    // A trigram count of zero, or one that cannot be read, skips the trigram section.
    if (!stopped && (!reader.u32(trigramCount) || trigramCount == 0)) stopped = true;
    for (std::uint32_t i = 0; !stopped && i < trigramCount; ++i) {
        std::uint16_t previous = 0;
        std::uint16_t current = 0;
        std::uint16_t next = 0;
        float probability = 0.0f;
        // A truncated trigram section ends the loop and keeps everything read before it.
        if (reader.remaining() < layout::kTrigramRecordSize) break;
        reader.u16(previous);
        reader.u16(current);
        reader.u16(next);
        reader.f32(probability);
        if (previous >= known || current >= known || next >= known || !std::isfinite(probability)) continue;
        // The key is joined with a comma to match how ContextHash and ContextEqual look it up.
        std::string contextKey = built.m_tokens[tokenOfIndex[previous]];
        contextKey += ',';
        contextKey += built.m_tokens[tokenOfIndex[current]];
        built.m_trigramRows[std::move(contextKey)].next.insert_or_assign(tokenOfIndex[next], probability);
    }

    // A corpus with no bigram row is rejected.
    if (built.m_bigramRowCount == 0) return false;

    std::uint32_t bigramEntries = 0;
    // Rows that were never marked present stay unlisted, so getFollowing answers empty for them.
    for (Row& row : built.m_bigramRows) {
        if (!row.present) continue;
        built.listRow(row);
        bigramEntries += static_cast<std::uint32_t>(row.next.size());
    }
    std::uint32_t trigramEntries = 0;
    for (auto& [key, row] : built.m_trigramRows) {
        built.listRow(row);
        trigramEntries += static_cast<std::uint32_t>(row.next.size());
    }

    // The built tables are moved in only after every check has passed.
    m_tokens = std::move(built.m_tokens);
    m_tokenIds = std::move(built.m_tokenIds);
    m_bigramRows = std::move(built.m_bigramRows);
    m_bigramRowCount = built.m_bigramRowCount;
    m_trigramRows = std::move(built.m_trigramRows);
    m_bigramTransitions = bigramEntries;
    m_trigramTransitions = trigramEntries;
    return true;
}

}  // namespace tonquill
