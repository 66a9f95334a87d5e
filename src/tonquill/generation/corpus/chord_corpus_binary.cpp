// Reading "cc.bin" into the chord corpus.
#include <algorithm>
#include <cmath>

#include "tonquill/generation/corpus/byte_reader.hpp"
#include "tonquill/generation/corpus/chord_corpus.hpp"
#include "tonquill/generation/corpus/file_layout.hpp"
#include "tonquill/generation/corpus/id_map.hpp"
#include "tonquill/generation/corpus/scramble.hpp"

namespace tonquill {

namespace {

// A record as read: its row (token or context), the token it leads to, and its position so that
// a later record for the same pair wins.
struct PendingEntry {
    // For bigrams the row is a token id, for trigrams a context id. It must index an existing
    // entry of the rows vector passed to settleRows, because it indexes that function's counting
    // arrays.
    std::uint32_t row;
    std::uint32_t token;
    float probability;
    // One counter numbers bigram and trigram records alike. Skipped records take no number.
    std::uint32_t order;
};

// Records are gathered in one list and settled once: grouped by row with a counting sort, then
// each small row sorted by token, keeping the last record of each pair.
template <typename RowType>
std::uint32_t settleRows(std::vector<PendingEntry> const& pending, std::vector<RowType>& rows) {
    // Counting sort: start[r + 1] first counts row r's records, and the prefix sum then turns
    // start[r] into row r's first slot. For example, rows {2, 0, 2} over three rows give counts
    // [0,1,0,2] and then [0,1,1,3]. So row 0 takes slot 0, row 1 is empty and row 2 takes slots
    // 1-2.
    std::vector<std::uint32_t> start(rows.size() + 1, 0);
    for (PendingEntry const& entry : pending) ++start[entry.row + 1];
    for (std::size_t r = 0; r < rows.size(); ++r) start[r + 1] += start[r];
    std::vector<PendingEntry> grouped(pending.size());
    {
        std::vector<std::uint32_t> cursor(start.begin(), start.end() - 1);
        for (PendingEntry const& entry : pending) grouped[cursor[entry.row]++] = entry;
    }
    std::uint32_t entries = 0;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        auto const first = grouped.begin() + start[r];
        auto const last = grouped.begin() + start[r + 1];
        // Puts records for the same token next to each other, with the latest last.
        std::sort(first, last, [](PendingEntry const& a, PendingEntry const& b) {
            return a.token != b.token ? a.token < b.token : a.order < b.order;
        });
        auto& out = rows[r].byId;
        out.reserve(static_cast<std::size_t>(last - first));
        for (auto it = first; it != last; ++it) {
            // Keeps only the last record of each run. For example, (token 5, 0.2, order 3)
            // followed by (token 5, 0.4, order 9) keeps 0.4.
            if (it + 1 != last && (it + 1)->token == it->token) continue;
            out.emplace_back(it->token, it->probability);
        }
        // Counts distinct pairs after duplicates are dropped; this becomes the stored transition
        // count.
        entries += static_cast<std::uint32_t>(out.size());
    }
    return entries;
}

}  // namespace

// Needs the whole header before unpacking the scrambled image, and checks the magic on the
// unpacked bytes. The new tables are built in a separate corpus and moved in only at the end, so
// every early return leaves this corpus unchanged.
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
    // Only the exact layout version is accepted.
    if (version != layout::kVersion) return false;

    // Built aside and adopted only when it holds a bigram, so a failed load changes nothing.
    ChordCorpus built;
    // Maps each file string index to its interned id. The reserve is capped by the bytes left, so
    // a large declared count in a short file allocates no more than the input allows.
    std::vector<TokenId> tokenOfIndex;
    tokenOfIndex.reserve(std::min<std::size_t>(stringCount, reader.remaining()));
    std::string text;
    bool stopped = false;
    for (std::uint16_t i = 0; i < stringCount; ++i) {
        // An unreadable string ends all reading. The strings read before it stay usable.
        if (!reader.str(text)) {
            stopped = true;
            break;
        }
        tokenOfIndex.push_back(built.intern(text));
    }
    // Records whose indices reach this count or beyond are skipped.
    std::size_t const known = tokenOfIndex.size();

    std::vector<PendingEntry> bigrams;
    std::uint32_t order = 0;
    std::uint32_t bigramCount = 0;
    if (!stopped && !reader.u32(bigramCount)) stopped = true;
    // Reserves no more records than the remaining bytes can hold.
    bigrams.reserve(std::min<std::size_t>(bigramCount, reader.remaining() / layout::kBigramRecordSize));
    for (std::uint32_t i = 0; !stopped && i < bigramCount; ++i) {
        std::uint16_t from = 0;
        std::uint16_t to = 0;
        float probability = 0.0f;
        // A partial record ends the bigram list; the complete records before it are kept.
        if (reader.remaining() < layout::kBigramRecordSize) {
            stopped = true;
            break;
        }
        reader.u16(from);
        reader.u16(to);
        reader.f32(probability);
        if (from >= known || to >= known || !std::isfinite(probability)) continue;
        // Gives the token its bigram row before its record is queued, even if a later record for
        // it is dropped as a duplicate.
        built.bigramRow(tokenOfIndex[from]);
        bigrams.push_back({tokenOfIndex[from], tokenOfIndex[to], probability, order++});
    }

    // Each distinct (previous, current) index pair builds its context text once.
    CorpusIdMap<std::uint32_t> contextOfPair;
    std::vector<PendingEntry> trigrams;
    std::uint32_t trigramCount = 0;
    // A missing or zero trigram count leaves the trigram table empty. The load can still succeed
    // on bigrams alone.
    if (!stopped && (!reader.u32(trigramCount) || trigramCount == 0)) stopped = true;
    if (!stopped) {
        std::size_t const records = std::min<std::size_t>(trigramCount, reader.remaining() / layout::kTrigramRecordSize);
        trigrams.reserve(records);
        // Contexts are at most one per record; most files have several records per context.
        built.m_contextIds.reserve(records / 2);
        built.m_trigramRows.reserve(records / 2);
        contextOfPair.reserve(records / 2);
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
        // Keyed by file indices, so a repeated context skips building the joined text and the
        // string-keyed lookup.
        std::uint64_t const pair = corpusIdPair(previous, current);
        std::uint32_t context = 0;
        if (std::uint32_t const* cached = contextOfPair.find(pair)) {
            context = *cached;
        } else {
            // For strings "IV" and "V" the context text is "IV,V", the form that trigram lookups
            // join.
            std::string contextKey = built.m_tokens[tokenOfIndex[previous]];
            contextKey += ',';
            contextKey += built.m_tokens[tokenOfIndex[current]];
            context = built.internContext(contextKey);
            contextOfPair.set(pair, context);
        }
        trigrams.push_back({context, tokenOfIndex[next], probability, order++});
    }

    // With no bigram row the corpus is unusable, so nothing is adopted.
    if (built.m_bigramRowCount == 0) return false;

    std::uint32_t const bigramEntries = settleRows(bigrams, built.m_bigramRows);
    for (Row& row : built.m_bigramRows) {
        // Only tokens that had a bigram record get a follower list. Ids that appear only as
        // followers keep empty, unlisted rows.
        if (row.present) listRow(row);
    }
    std::uint32_t const trigramEntries = settleRows(trigrams, built.m_trigramRows);
    for (Row& row : built.m_trigramRows) listRow(row);
    // Built after the rows are settled, since bridges read these predecessor lists.
    built.indexPredecessors();

    // The informational counters other than the two transition counts keep their earlier values.
    m_tokens = std::move(built.m_tokens);
    m_tokenIds = std::move(built.m_tokenIds);
    m_bigramRows = std::move(built.m_bigramRows);
    m_bigramRowCount = built.m_bigramRowCount;
    m_predecessors = std::move(built.m_predecessors);
    m_contextIds = std::move(built.m_contextIds);
    m_trigramRows = std::move(built.m_trigramRows);
    m_bigramTransitions = bigramEntries;
    m_trigramTransitions = trigramEntries;
    return true;
}

}  // namespace tonquill
