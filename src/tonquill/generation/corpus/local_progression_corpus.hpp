// The local progression corpus: Roman templates per genre and length, read from "pc.bin", and the
// vocabulary of each (genre, mode family, subcategory). Called by corpus initialisation and local generation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "tonquill/theory/pitch.hpp"

namespace tonquill {

struct LocalProgressionCandidate {
    std::vector<std::string> romans;
    std::uint8_t numeralCaseClass = 2;  // 0 upper-case numerals only, 1 lower-case only, 2 otherwise
    std::uint8_t accidentalCount = 0;   // "b" and "#" anywhere in romans, at most 255
    std::string modeFamily;
    std::string subcategory;
    std::optional<MinorScaleType> minorScaleType;
    std::vector<std::string> extras;
    std::uint16_t index = 0;  // position in its list
    std::uint16_t sourceIndex = 0;
    std::uint8_t sourceLength = 0;
    std::vector<std::string> sourceRomans;
};

class LocalProgressionCorpus {
public:
    using CandidateList = std::vector<LocalProgressionCandidate>;
    using PoolTable = std::unordered_map<std::string, std::unordered_map<std::int32_t, CandidateList>>;
    using Vocabulary = std::unordered_set<std::string>;
    using VocabularyTable = std::unordered_map<std::string, Vocabulary>;

    // Clears both tables, then reads an image of "pc.bin" (still scrambled). True when the file
    // parsed completely and holds a group; a file that fails midway keeps the groups read so far
    // and no vocabulary.
    bool loadFromBinary(std::uint8_t const* data, std::size_t size);

    // The candidates of a genre (matched byte for byte) and length; null when either is missing.
    CandidateList const* getPool(std::string const& genre, int length) const;
    Vocabulary const* getVocabulary(std::string const& genre, std::string const& modeFamily,
                                    std::string const& subcategory) const;

    PoolTable const& pools() const { return m_pools; }
    VocabularyTable const& vocabularies() const { return m_vocabularies; }

private:
    PoolTable m_pools;
    VocabularyTable m_vocabularies;
};

// ASCII letters and digits of the text, lower-cased; every other byte dropped.
std::string normalizeCorpusNameKey(std::string const& text);
// Normalised genre, 0x1F, normalised mode family, 0x1F, normalised subcategory.
std::string localVocabularyKey(std::string const& genre, std::string const& modeFamily,
                               std::string const& subcategory);

// The process-wide corpus, filled once by corpus initialisation and only read afterwards.
extern LocalProgressionCorpus g_localProgressionCorpus;

}  // namespace tonquill
