/*
 * Holds chord transition tables: bigram rows per token and trigram rows per (previous, current)
 * context, with each token interned to a dense id. The loading side fills the tables through
 * intern, internContext, bigramRow, listRow and indexPredecessors. The query side looks tokens up
 * by text and returns probabilities or top-n lists. Each row keeps byId sorted by id, for binary
 * search and merging, and ranked sorted by probability, for top-n. A context query falls back to
 * the bigram table when its context is unknown.
 */
#include "tonquill/generation/corpus/chord_corpus.hpp"

#include <algorithm>
#include <cmath>

namespace tonquill {

// The two process-wide corpora; processChordCorpora hands both back as a ModeChordCorpora.
ChordCorpus g_chordCorpus;
ChordCorpus g_minorChordCorpus;

ModeChordCorpora processChordCorpora() { return {g_chordCorpus, g_minorChordCorpus}; }

namespace {

// The standard 64-bit FNV-1a offset basis and prime.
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
    // NaN against 0.3 ranks the 0.3 first. Two NaNs compare false both ways, so the order stays
    // strict.
    if (std::isnan(b)) return !std::isnan(a);
    return a > b;
}

void sortByProbability(CorpusTransitionList& list) {
    std::sort(list.begin(), list.end(), [](auto const& a, auto const& b) { return ranksBefore(a.second, b.second); });
}

}  // namespace

std::size_t ChordCorpus::ContextHash::operator()(std::string_view joined) const {
    return static_cast<std::size_t>(fnvAppend(kFnvOffset, joined));
}

// Hashes previous, then ",", then current. Key {"C","G"} therefore hashes the same bytes as the
// joined text "C,G", which allows lookup without building the joined string.
std::size_t ChordCorpus::ContextHash::operator()(ContextKey key) const {
    std::uint64_t hash = fnvAppend(kFnvOffset, key.previous);
    hash = fnvAppend(hash, ",");
    return static_cast<std::size_t>(fnvAppend(hash, key.current));
}

// Matches a key against joined text. For {"C","G"} against "C,G" the length is 1+1+1=3, each part
// matches, and the middle byte is ','.
bool ChordCorpus::ContextEqual::operator()(ContextKey key, std::string_view joined) const {
    return joined.size() == key.previous.size() + 1 + key.current.size() &&
           joined.substr(0, key.previous.size()) == key.previous && joined[key.previous.size()] == ',' &&
           joined.substr(key.previous.size() + 1) == key.current;
}

// A new token gets the next id, equal to the current token count, plus an empty bigram row, so
// m_bigramRows stays indexed by id. A duplicate returns its existing id.
ChordCorpus::TokenId ChordCorpus::intern(std::string const& token) {
    auto const [it, inserted] = m_tokenIds.try_emplace(token, static_cast<TokenId>(m_tokens.size()));
    if (inserted) {
        m_tokens.push_back(token);
        m_bigramRows.emplace_back();
    }
    return it->second;
}

std::uint32_t ChordCorpus::internContext(std::string const& contextKey) {
    // Context ids index m_trigramRows the same way token ids index the bigram rows.
    auto const [it, inserted] = m_contextIds.try_emplace(contextKey, static_cast<std::uint32_t>(m_trigramRows.size()));
    if (inserted) m_trigramRows.emplace_back();
    return it->second;
}

std::optional<ChordCorpus::TokenId> ChordCorpus::idOf(std::string_view token) const {
    auto const it = m_tokenIds.find(token);
    if (it == m_tokenIds.end()) return std::nullopt;
    return it->second;
}

ChordCorpus::Row& ChordCorpus::bigramRow(TokenId from) {
    Row& row = m_bigramRows[from];
    // Only the first touch marks the row present and counts it; later touches do not count again.
    if (!row.present) {
        row.present = true;
        ++m_bigramRowCount;
    }
    return row;
}

// std::sort is not stable, so tied probabilities come out in no defined order. Only a listed row
// answers top-n queries.
void ChordCorpus::listRow(Row& row) {
    row.ranked = row.byId;
    std::sort(row.ranked.begin(), row.ranked.end(),
              [](auto const& a, auto const& b) { return ranksBefore(a.second, b.second); });
    row.listed = true;
}

// Requires byId sorted ascending by id. Returns null when the id is absent.
float const* ChordCorpus::findIn(RankedIds const& byId, TokenId id) {
    auto const it = std::lower_bound(byId.begin(), byId.end(), id,
                                     [](auto const& entry, TokenId wanted) { return entry.first < wanted; });
    return it != byId.end() && it->first == id ? &it->second : nullptr;
}

// `from` runs in ascending order, so each predecessor list is built sorted by id, which the merge
// in getBridge relies on.
void ChordCorpus::indexPredecessors() {
    m_predecessors.assign(m_tokens.size(), {});
    for (TokenId from = 0; from < m_bigramRows.size(); ++from) {
        for (auto const& [to, probability] : m_bigramRows[from].byId) m_predecessors[to].emplace_back(from, probability);
    }
}

void ChordCorpus::clearTables() {
    m_tokens.clear();
    m_tokenIds.clear();
    m_bigramRows.clear();
    m_bigramRowCount = 0;
    m_predecessors.clear();
    m_contextIds.clear();
    m_trigramRows.clear();
}

// n below 1 gives an empty list; an n past the row's size returns the whole row.
CorpusTransitionList ChordCorpus::firstN(RankedIds const& ranked, int n) const {
    if (n < 1) return {};
    auto const count = std::min(ranked.size(), static_cast<std::size_t>(n));
    CorpusTransitionList list;
    list.reserve(count);
    for (std::size_t i = 0; i < count; ++i) list.emplace_back(m_tokens[ranked[i].first], ranked[i].second);
    return list;
}

CorpusTransitionList ChordCorpus::getFollowing(std::string const& token, int n) const {
    auto const id = idOf(token);
    if (!id) return {};
    Row const& row = m_bigramRows[*id];
    // A row that is present but never listed yields nothing.
    if (!row.listed) return {};
    return firstN(row.ranked, n);
}

CorpusTransitionList ChordCorpus::getBridge(std::string const& from, std::string const& to, int n) const {
    auto const fromId = idOf(from);
    auto const toId = idOf(to);
    if (!fromId || !toId || !m_bigramRows[*fromId].present) return {};

    // Tokens after `from` meet tokens before `to`: both lists are sorted by id.
    RankedIds const& after = m_bigramRows[*fromId].byId;
    RankedIds const& before = m_predecessors[*toId];
    RankedIds found;
    for (auto a = after.begin(), b = before.begin(); a != after.end() && b != before.end();) {
        if (a->first < b->first) {
            ++a;
        } else if (b->first < a->first) {
            ++b;
        } else {
            // The bridge score is P(from→x)·P(x→to); for example 0.5 and 0.4 give 0.2.
            found.emplace_back(a->first, b->second * a->second);
            ++a;
            ++b;
        }
    }
    std::sort(found.begin(), found.end(), [](auto const& a, auto const& b) { return ranksBefore(a.second, b.second); });
    return firstN(found, n);
}

CorpusTransitionList ChordCorpus::getFollowingWithContext(std::string const& previous, std::string const& current,
                                                          int n) const {
    // Falls back to the bigram row of `current` when the context is unknown or its row was never
    // listed.
    auto const it = m_contextIds.find(ContextKey{previous, current});
    if (it != m_contextIds.end() && m_trigramRows[it->second].listed) return firstN(m_trigramRows[it->second].ranked, n);
    return getFollowing(current, n);
}

float ChordCorpus::getTransitionProb(std::string const& from, std::string const& to) const {
    auto const fromId = idOf(from);
    if (!fromId) return 0.0f;
    auto const toId = idOf(to);
    if (!toId) return 0.0f;
    float const* probability = findIn(m_bigramRows[*fromId].byId, *toId);
    return probability ? *probability : 0.0f;
}

float ChordCorpus::getTransitionProbWithContext(std::string const& previous, std::string const& current,
                                                std::string const& next) const {
    // An unknown context, an unknown `next`, or a `next` missing from the trigram row all fall
    // back to the bigram probability, which is 0 when that is missing too.
    auto const context = m_contextIds.find(ContextKey{previous, current});
    if (context != m_contextIds.end()) {
        if (auto const nextId = idOf(next)) {
            if (float const* probability = findIn(m_trigramRows[context->second].byId, *nextId)) return *probability;
        }
    }
    return getTransitionProb(current, next);
}

// Sorts a caller's own map by descending probability, with any NaN last, then keeps at most n
// entries.
CorpusTransitionList ChordCorpus::sortedTransitions(std::unordered_map<std::string, float> const& map, int n) {
    if (n < 1) return {};
    CorpusTransitionList list(map.begin(), map.end());
    sortByProbability(list);
    if (list.size() > static_cast<std::size_t>(n)) list.resize(static_cast<std::size_t>(n));
    return list;
}

}  // namespace tonquill
