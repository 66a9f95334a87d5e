/*
 * Holds a chord-transition corpus: tokens are interned to dense ids, bigram rows are indexed by
 * id, and trigram rows are keyed by "previous,current" text. Each row keeps a probability map plus
 * a ranked list built after loading. Queries look tokens up by id; the context queries fall back
 * to bigrams when no trigram applies, and getBridge chains two bigram steps.
 */
#include "generation/chord_corpus.hpp"

#include <algorithm>
#include <cmath>

namespace tonquill {

// A single shared instance.
ChordCorpus g_chordCorpus;

namespace {

// 64-bit FNV-1a offset basis and prime.
constexpr std::uint64_t kFnvOffset = 14695981039346656037ull;
constexpr std::uint64_t kFnvPrime = 1099511628211ull;

std::uint64_t fnvAppend(std::uint64_t hash, std::string_view bytes) {
    for (char c : bytes) {
        hash ^= static_cast<unsigned char>(c);
        hash *= kFnvPrime;
    }
    return hash;
}

// Highest probability first with no second key. Loaded tables hold finite values only; a NaN in a
// caller's map sorts last so the comparison stays a strict weak order.
bool ranksBefore(float a, float b) {
    // A NaN never ranks before anything, and any number ranks before a NaN.
    if (std::isnan(b)) return !std::isnan(a);
    return a > b;
}

void sortByProbability(CorpusTransitionList& list) {
    std::sort(list.begin(), list.end(), [](auto const& a, auto const& b) { return ranksBefore(a.second, b.second); });
}

}  // namespace

// Hashes the stored "previous,current" key.
std::size_t ChordCorpus::ContextHash::operator()(std::string_view joined) const {
    return static_cast<std::size_t>(fnvAppend(kFnvOffset, joined));
}

// Hashing previous, a comma and current in sequence gives the same value as hashing the joined
// text, so a ContextKey finds the stored string without building it.
std::size_t ChordCorpus::ContextHash::operator()(ContextKey key) const {
    std::uint64_t hash = fnvAppend(kFnvOffset, key.previous);
    hash = fnvAppend(hash, ",");
    return static_cast<std::size_t>(fnvAppend(hash, key.current));
}

// Compares without joining: for previous "V" and current "I", the text "V,I" has length 1 + 1 + 1
// = 3, and its parts and comma match.
bool ChordCorpus::ContextEqual::operator()(ContextKey key, std::string_view joined) const {
    return joined.size() == key.previous.size() + 1 + key.current.size() &&
           joined.substr(0, key.previous.size()) == key.previous && joined[key.previous.size()] == ',' &&
           joined.substr(key.previous.size() + 1) == key.current;
}

// A new token gets the next id, equal to the current token count, and an empty bigram row, so
// m_tokens and m_bigramRows stay indexed by id. A duplicate returns its existing id.
ChordCorpus::TokenId ChordCorpus::intern(std::string const& token) {
    auto const [it, inserted] = m_tokenIds.try_emplace(token, static_cast<TokenId>(m_tokens.size()));
    if (inserted) {
        m_tokens.push_back(token);
        m_bigramRows.emplace_back();
    }
    return it->second;
}

std::optional<ChordCorpus::TokenId> ChordCorpus::idOf(std::string_view token) const {
    auto const it = m_tokenIds.find(token);
    if (it == m_tokenIds.end()) return std::nullopt;
    return it->second;
}

// Marks the row present the first time it is used, so m_bigramRowCount counts each source token
// once.
ChordCorpus::Row& ChordCorpus::bigramRow(TokenId from) {
    Row& row = m_bigramRows[from];
    if (!row.present) {
        row.present = true;
        ++m_bigramRowCount;
    }
    return row;
}

// Rebuilds the ranked list from the map, turning ids back into token text; only listed rows answer
// getFollowing.
void ChordCorpus::listRow(Row& row) const {
    row.ranked.clear();
    row.ranked.reserve(row.next.size());
    for (auto const& [id, probability] : row.next) row.ranked.emplace_back(m_tokens[id], probability);
    sortByProbability(row.ranked);
    row.listed = true;
}

void ChordCorpus::clearTables() {
    m_tokens.clear();
    m_tokenIds.clear();
    m_bigramRows.clear();
    m_bigramRowCount = 0;
    m_trigramRows.clear();
}

// n below 1 gives an empty list; otherwise the first min(n, size) entries.
CorpusTransitionList ChordCorpus::firstN(CorpusTransitionList const& list, int n) {
    if (n < 1) return {};
    auto const count = std::min(list.size(), static_cast<std::size_t>(n));
    return CorpusTransitionList(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(count));
}

// Unknown tokens and rows that were never listed both give an empty list.
CorpusTransitionList ChordCorpus::getFollowing(std::string const& token, int n) const {
    auto const id = idOf(token);
    if (!id) return {};
    Row const& row = m_bigramRows[*id];
    if (!row.listed) return {};
    return firstN(row.ranked, n);
}

// Scores each middle token m by P(from→m) times P(m→to); for example 0.5 × 0.4 gives 0.2. Results
// are ranked highest first.
CorpusTransitionList ChordCorpus::getBridge(std::string const& from, std::string const& to, int n) const {
    auto const fromId = idOf(from);
    auto const toId = idOf(to);
    if (!fromId || !toId || !m_bigramRows[*fromId].present) return {};

    std::vector<std::pair<TokenId, float>> found;
    for (auto const& [middle, p1] : m_bigramRows[*fromId].next) {
        Row const& middleRow = m_bigramRows[middle];
        if (middleRow.next.empty()) continue;
        auto const it = middleRow.next.find(*toId);
        if (it != middleRow.next.end()) found.emplace_back(middle, it->second * p1);
    }
    std::sort(found.begin(), found.end(), [](auto const& a, auto const& b) { return ranksBefore(a.second, b.second); });
    // n is checked only after sorting, so n below 1 still returns an empty list.
    if (n < 1) return {};
    auto const count = std::min(found.size(), static_cast<std::size_t>(n));
    CorpusTransitionList result;
    result.reserve(count);
    for (std::size_t i = 0; i < count; ++i) result.emplace_back(m_tokens[found[i].first], found[i].second);
    return result;
}

// Uses the trigram row when one exists and is listed; otherwise it answers with the bigram row of
// current.
CorpusTransitionList ChordCorpus::getFollowingWithContext(std::string const& previous, std::string const& current,
                                                          int n) const {
    auto const it = m_trigramRows.find(ContextKey{previous, current});
    if (it != m_trigramRows.end() && it->second.listed) return firstN(it->second.ranked, n);
    return getFollowing(current, n);
}

// Unknown tokens or an absent transition give 0.
float ChordCorpus::getTransitionProb(std::string const& from, std::string const& to) const {
    auto const fromId = idOf(from);
    if (!fromId) return 0.0f;
    auto const toId = idOf(to);
    if (!toId) return 0.0f;
    auto const& next = m_bigramRows[*fromId].next;
    auto const it = next.find(*toId);
    return it == next.end() ? 0.0f : it->second;
}

// Returns the trigram probability when both the context and next are known; otherwise it uses the
// bigram from current to next.
float ChordCorpus::getTransitionProbWithContext(std::string const& previous, std::string const& current,
                                                std::string const& next) const {
    auto const row = m_trigramRows.find(ContextKey{previous, current});
    if (row != m_trigramRows.end()) {
        if (auto const nextId = idOf(next)) {
            auto const it = row->second.next.find(*nextId);
            if (it != row->second.next.end()) return it->second;
        }
    }
    return getTransitionProb(current, next);
}

// Entries come from an unordered map and std::sort is not stable, so the order among equal
// probabilities is unspecified.
CorpusTransitionList ChordCorpus::sortedTransitions(std::unordered_map<std::string, float> const& map, int n) {
    if (n < 1) return {};
    CorpusTransitionList list(map.begin(), map.end());
    sortByProbability(list);
    if (list.size() > static_cast<std::size_t>(n)) list.resize(static_cast<std::size_t>(n));
    return list;
}

}  // namespace tonquill
