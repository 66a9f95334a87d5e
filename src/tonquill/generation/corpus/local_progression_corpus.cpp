/*
 * Holds the process-wide local progression corpus and its two lookups. Pools are found by the
 * genre string exactly as stored, then by length. Vocabularies are found through one key built
 * from three normalised names, so names that differ only in case or punctuation reach the same
 * set.
 */
#include "tonquill/generation/corpus/local_progression_corpus.hpp"

namespace tonquill {

LocalProgressionCorpus g_localProgressionCorpus;

std::string normalizeCorpusNameKey(std::string const& text) {
    std::string key;
    key.reserve(text.size());
    // Non-ASCII bytes, such as the UTF-8 bytes of a glyph, are dropped one by one, so "Pop + EDM"
    // and "pop-edm" share a key. A name of only punctuation gives an empty key.
    for (char const c : text) {
        if (c >= 'A' && c <= 'Z') {
            key.push_back(static_cast<char>(c - 'A' + 'a'));
        } else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
            key.push_back(c);
        }
    }
    return key;
}

std::string localVocabularyKey(std::string const& genre, std::string const& modeFamily,
                               std::string const& subcategory) {
    std::string key = normalizeCorpusNameKey(genre);
    // 0x1F never survives normalisation, so fields cannot run together: ("ab", "c", "") and ("a",
    // "bc", "") give different keys.
    key.push_back('\x1F');
    key += normalizeCorpusNameKey(modeFamily);
    key.push_back('\x1F');
    key += normalizeCorpusNameKey(subcategory);
    return key;
}

LocalProgressionCorpus::CandidateList const* LocalProgressionCorpus::getPool(std::string const& genre,
                                                                             int length) const {
    auto const byGenre = m_pools.find(genre);
    if (byGenre == m_pools.end()) return nullptr;
    auto const byLength = byGenre->second.find(length);
    if (byLength == byGenre->second.end()) return nullptr;
    // The pointer points into m_pools and stays valid only until loadFromBinary clears the tables.
    return &byLength->second;
}

LocalProgressionCorpus::Vocabulary const* LocalProgressionCorpus::getVocabulary(std::string const& genre,
                                                                               std::string const& modeFamily,
                                                                               std::string const& subcategory) const {
    auto const it = m_vocabularies.find(localVocabularyKey(genre, modeFamily, subcategory));
    return it == m_vocabularies.end() ? nullptr : &it->second;
}

}  // namespace tonquill
