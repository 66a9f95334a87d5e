// Reading "pc.bin" into the local progression corpus.
#include <algorithm>

#include "tonquill/generation/corpus/byte_reader.hpp"
#include "tonquill/generation/corpus/file_layout.hpp"
#include "tonquill/generation/corpus/local_progression_corpus.hpp"
#include "tonquill/generation/corpus/scramble.hpp"

namespace tonquill {

namespace {

namespace layout = local_corpus_layout;

// The fewest bytes a candidate of this version can take (every count 0, every string empty);
// reservations never exceed what the bytes left could hold.
std::size_t minimumCandidateBytes(std::uint16_t version) {
    // A version past all four thresholds gives 1+2+3+1+4 = 11 bytes. The result is at least 1, so
    // the division in the pool reservation never divides by zero.
    std::size_t bytes = 1;                                            // token count
    if (version >= layout::kFirstVersionWithClassBytes) bytes += 2;   // case class, accidentals
    if (version >= layout::kFirstVersionWithModeFields) bytes += 3;   // two strings, extra count
    if (version >= layout::kFirstVersionWithMinorScaleType) bytes += 1;
    if (version >= layout::kFirstVersionWithSource) bytes += 4;       // index, length, count
    return bytes;
}

bool readStrings(CorpusByteReader& reader, std::vector<std::string>& out) {
    std::uint8_t count = 0;
    if (!reader.u8(count)) return false;
    out.clear();
    // The reservation is capped by the bytes left, so a count of 255 on a short buffer reserves no
    // more than could be read. A failed read returns false and leaves out partly filled.
    out.reserve(std::min<std::size_t>(count, reader.remaining()));
    for (std::uint8_t i = 0; i < count; ++i) {
        std::string text;
        if (!reader.str(text)) return false;
        out.push_back(std::move(text));
    }
    return true;
}

// Version 1 files leave the two class bytes to the reader.
void deriveClassBytes(LocalProgressionCandidate& candidate) {
    // Only the first byte after leading ASCII "b"/"#" sets the case. "bVII" counts as upper and
    // "vi" as lower. An empty token, an all-accidental token or a glyph-led one counts as neither,
    // and a list with neither or with both is mixed.
    bool anyUpper = false;
    bool anyLower = false;
    unsigned accidentals = 0;
    for (std::string const& token : candidate.romans) {
        std::size_t i = 0;
        while (i < token.size() && (token[i] == 'b' || token[i] == '#')) ++i;
        if (i < token.size()) {
            anyUpper = anyUpper || (token[i] >= 'A' && token[i] <= 'Z');
            anyLower = anyLower || (token[i] >= 'a' && token[i] <= 'z');
        }
        // Every ASCII "b" or "#" counts, not only the leading ones, so "bVII7b9" adds 2. The cast
        // below saturates the sum at 255.
        accidentals += static_cast<unsigned>(std::count_if(token.begin(), token.end(),
                                                           [](char c) { return c == 'b' || c == '#'; }));
    }
    candidate.numeralCaseClass = anyUpper && !anyLower   ? layout::kNumeralCaseUpper
                                 : anyLower && !anyUpper ? layout::kNumeralCaseLower
                                                         : layout::kNumeralCaseMixed;
    candidate.accidentalCount = static_cast<std::uint8_t>(std::min(accidentals, 255u));
}

bool readMinorScaleType(CorpusByteReader& reader, std::optional<MinorScaleType>& out) {
    std::string text;
    if (!reader.str(text)) return false;
    // The name is matched after ASCII lower-casing, so "Natural" matches a lower-case layout name.
    // An empty name means no scale type, and any other name fails the whole load.
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    if (text.empty()) {
        out.reset();
    } else if (text == layout::kMinorScaleNatural) {
        out = MinorScaleType::Natural;
    } else if (text == layout::kMinorScaleMelodic) {
        out = MinorScaleType::Melodic;
    } else {
        return false;
    }
    return true;
}

bool readCandidate(CorpusByteReader& reader, std::uint16_t version, std::uint8_t groupLength,
                   std::uint16_t index, LocalProgressionCandidate& candidate) {
    if (!readStrings(reader, candidate.romans)) return false;
    if (version >= layout::kFirstVersionWithClassBytes) {
        if (!reader.u8(candidate.numeralCaseClass) || !reader.u8(candidate.accidentalCount)) return false;
        // A stored case class above mixed is clamped to mixed rather than rejected. The accidental
        // count is kept as stored.
        candidate.numeralCaseClass = std::min(candidate.numeralCaseClass, layout::kNumeralCaseMixed);
    } else {
        deriveClassBytes(candidate);
    }
    // Older versions leave modeFamily, subcategory and extras empty and minorScaleType unset.
    // These are the values the vocabulary pass later keys on.
    if (version >= layout::kFirstVersionWithModeFields) {
        if (!reader.str(candidate.modeFamily) || !reader.str(candidate.subcategory)) return false;
        if (version >= layout::kFirstVersionWithMinorScaleType && !readMinorScaleType(reader, candidate.minorScaleType)) {
            return false;
        }
        if (!readStrings(reader, candidate.extras)) return false;
    }
    // This is the position within its group, not within the genre or the file.
    candidate.index = index;
    if (version >= layout::kFirstVersionWithSource) {
        if (!reader.u16(candidate.sourceIndex) || !reader.u8(candidate.sourceLength)) return false;
        if (!readStrings(reader, candidate.sourceRomans)) return false;
    } else {
        // Before sources were stored, each candidate is its own source: its own index, its group's
        // length and a copy of its romans.
        candidate.sourceIndex = index;
        candidate.sourceLength = groupLength;
        candidate.sourceRomans = candidate.romans;
    }
    return true;
}

}  // namespace

bool LocalProgressionCorpus::loadFromBinary(std::uint8_t const* data, std::size_t size) {
    m_pools.clear();
    m_vocabularies.clear();
    // Both tables are cleared before any check. A rejected file leaves them empty, and a failed
    // parse leaves only what it read, never the previous corpus.
    if (data == nullptr || size < layout::kHeaderSize) return false;
    std::vector<std::uint8_t> const bytes = BinaryCorpusLoader::unpack(data, size, CorpusFile::LocalProgression);
    if (std::string_view(reinterpret_cast<char const*>(bytes.data()), 4) != layout::kMagic) return false;

    CorpusByteReader reader(bytes);
    std::uint32_t skippedMagic = 0;
    std::uint16_t version = 0;
    std::uint16_t genreCount = 0;
    // These header reads are not checked. The magic is read only to move the reader past it.
    reader.u32(skippedMagic);
    reader.u16(version);
    reader.u16(genreCount);
    if (version < layout::kMinVersion || version > layout::kMaxVersion) return false;

    std::size_t const candidateBytes = minimumCandidateBytes(version);
    for (std::uint16_t g = 0; g < genreCount; ++g) {
        std::string genre;
        std::uint8_t groupCount = 0;
        if (!reader.str(genre) || !reader.u8(groupCount)) return false;
        for (std::uint8_t c = 0; c < groupCount; ++c) {
            std::uint8_t length = 0;
            std::uint16_t candidateCount = 0;
            if (!reader.u8(length) || !reader.u16(candidateCount)) return false;
            // operator[] creates the genre and length entry before any candidate is read. A group
            // that fails midway therefore keeps the candidates read so far, and m_pools is no
            // longer empty.
            CandidateList& list = m_pools[genre][length];
            list.clear();  // a later group of the same genre and length replaces the earlier one
            // Suppose candidates take at least 11 bytes and 110 bytes are left. A stored count of
            // 1000 then reserves 10.
            list.reserve(std::min<std::size_t>(candidateCount, reader.remaining() / candidateBytes));
            for (std::uint16_t k = 0; k < candidateCount; ++k) {
                LocalProgressionCandidate candidate;
                if (!readCandidate(reader, version, length, k, candidate)) return false;
                list.push_back(std::move(candidate));
            }
        }
    }
    // A genre whose group count is 0 adds no entry, so a file of such genres fails here even
    // though it parsed.
    if (m_pools.empty()) return false;

    // This pass runs only after a full parse. Each (genre, mode family, subcategory) set gathers
    // both template and source romans, and case or punctuation variants of the names merge into
    // one set.
    for (auto const& [genre, byLength] : m_pools) {
        for (auto const& [length, list] : byLength) {
            for (LocalProgressionCandidate const& candidate : list) {
                Vocabulary& vocabulary =
                    m_vocabularies[localVocabularyKey(genre, candidate.modeFamily, candidate.subcategory)];
                vocabulary.insert(candidate.romans.begin(), candidate.romans.end());
                vocabulary.insert(candidate.sourceRomans.begin(), candidate.sourceRomans.end());
            }
        }
    }
    return true;
}

}  // namespace tonquill
