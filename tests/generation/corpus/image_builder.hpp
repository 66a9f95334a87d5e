// Test-only builders of small "cc.bin" and "pc.bin" images in the files' byte layout.
// Used by the corpus reader and corpus initialisation tests.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tonquill/generation/corpus/byte_writer.hpp"
#include "tonquill/generation/corpus/file_layout.hpp"
#include "tonquill/generation/corpus/scramble.hpp"

namespace tonquill::testing {

// Describes a chord-corpus file field by field. plain() writes the fields in order, and file()
// scrambles them into the form the reader expects. Bigram and trigram indices point into strings,
// and nothing keeps them inside it.
struct ChordImage {
    struct Bigram {
        std::uint16_t from;
        std::uint16_t to;
        float probability;
    };
    struct Trigram {
        std::uint16_t previous;
        std::uint16_t current;
        std::uint16_t next;
        float probability;
    };

    // Defaults to the layout's own magic and version, so tests only set these to build a file the
    // reader rejects.
    std::string magic{chord_corpus_layout::kMagic};
    std::uint16_t version = chord_corpus_layout::kVersion;
    std::vector<std::string> strings;
    std::vector<Bigram> bigrams;
    std::vector<Trigram> trigrams;
    // Counts written in place of the true ones, to describe lying headers.
    std::optional<std::uint16_t> stringCount;
    std::optional<std::uint32_t> bigramCount;
    std::optional<std::uint32_t> trigramCount;

    // Writes the magic, the version and a u16 string count, then each string. Next comes a u32
    // bigram count with from, to and probability per record, then a u32 trigram count with three
    // indices and a probability per record. An override replaces only a count; the records written
    // still follow the true lists.
    std::vector<std::uint8_t> plain() const {
        CorpusByteWriter out;
        out.raw(magic).u16(version).u16(stringCount.value_or(static_cast<std::uint16_t>(strings.size())));
        for (auto const& text : strings) out.str(text);
        out.u32(bigramCount.value_or(static_cast<std::uint32_t>(bigrams.size())));
        for (auto const& b : bigrams) out.u16(b.from).u16(b.to).f32(b.probability);
        out.u32(trigramCount.value_or(static_cast<std::uint32_t>(trigrams.size())));
        for (auto const& t : trigrams) out.u16(t.previous).u16(t.current).u16(t.next).f32(t.probability);
        return out.take();
    }

    // The file as stored, optionally cut to its first `keep` bytes.
    std::vector<std::uint8_t> file(std::optional<std::size_t> keep = std::nullopt) const {
        auto bytes = plain();
        // The cut is made on the unscrambled bytes, so keep counts positions in the plain layout;
        // a keep at or past the size leaves the file whole.
        if (keep && *keep < bytes.size()) bytes.resize(*keep);
        scrambleCorpusBytes(CorpusFile::Chord, bytes);
        return bytes;
    }
};

// One progression candidate; which of its fields reach the file depends on LocalImage::version.
struct LocalCandidateImage {
    std::vector<std::string> romans;
    std::uint8_t caseClass = 0;
    std::uint8_t accidentals = 0;
    std::string modeFamily;
    std::string subcategory;
    std::string minorScaleType;
    std::vector<std::string> extras;
    std::uint16_t sourceIndex = 0;
    std::uint8_t sourceLength = 0;
    std::vector<std::string> sourceRomans;
};

struct LocalGroupImage {
    LocalGroupImage() = default;
    LocalGroupImage(std::uint8_t groupLength, std::vector<LocalCandidateImage> groupCandidates)
        : length(groupLength), candidates(std::move(groupCandidates)) {}

    std::uint8_t length = 0;
    std::vector<LocalCandidateImage> candidates;
    std::optional<std::uint16_t> candidateCount;  // written in place of the true count
};

struct LocalGenreImage {
    std::string name;
    std::vector<LocalGroupImage> groups;
};

// Builds a pc.bin image: a u16 genre count, then for each genre its name and a u8 group count, and
// for each group a u8 length, a u16 candidate count and the candidates.
struct LocalImage {
    std::string magic{local_corpus_layout::kMagic};
    std::uint16_t version = local_corpus_layout::kCurrentVersion;
    std::vector<LocalGenreImage> genres;

    // List counts are single bytes, so lists built here stay under 256 entries.
    std::vector<std::uint8_t> plain() const {
        namespace layout = local_corpus_layout;
        CorpusByteWriter out;
        out.raw(magic).u16(version).u16(static_cast<std::uint16_t>(genres.size()));
        auto strings = [&out](std::vector<std::string> const& list) {
            out.u8(static_cast<std::uint8_t>(list.size()));
            for (auto const& text : list) out.str(text);
        };
        for (auto const& genre : genres) {
            out.str(genre.name).u8(static_cast<std::uint8_t>(genre.groups.size()));
            for (auto const& group : genre.groups) {
                out.u8(group.length).u16(group.candidateCount.value_or(
                    static_cast<std::uint16_t>(group.candidates.size())));
                for (auto const& c : group.candidates) {
                    strings(c.romans);
                    // Each version threshold adds fields in the order the reader expects: the
                    // class bytes, then mode family and subcategory, the minor scale type, the
                    // extras list, and last the source index, length and romans.
                    if (version >= layout::kFirstVersionWithClassBytes) out.u8(c.caseClass).u8(c.accidentals);
                    if (version >= layout::kFirstVersionWithModeFields) {
                        out.str(c.modeFamily).str(c.subcategory);
                        if (version >= layout::kFirstVersionWithMinorScaleType) out.str(c.minorScaleType);
                        strings(c.extras);
                    }
                    if (version >= layout::kFirstVersionWithSource) {
                        out.u16(c.sourceIndex).u8(c.sourceLength);
                        strings(c.sourceRomans);
                    }
                }
            }
        }
        return out.take();
    }

    // Cuts before scrambling, as ChordImage::file does, but scrambles for the LocalProgression
    // file kind.
    std::vector<std::uint8_t> file(std::optional<std::size_t> keep = std::nullopt) const {
        auto bytes = plain();
        if (keep && *keep < bytes.size()) bytes.resize(*keep);
        scrambleCorpusBytes(CorpusFile::LocalProgression, bytes);
        return bytes;
    }
};

}  // namespace tonquill::testing
