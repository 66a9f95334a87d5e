// The chord corpus: bigram and trigram statistics of corpus Roman tokens, read from "cc.bin" (major
// keys) and "cc-minor.bin" (minor keys). Called by corpus initialisation, corpus-based suggestions,
// suggestion scoring and local generation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "tonquill/theory/pitch.hpp"

namespace tonquill {

// A token and its probability; lists of them are ordered highest probability first.
using CorpusTransition = std::pair<std::string, float>;
using CorpusTransitionList = std::vector<CorpusTransition>;

class ChordCorpus {
public:
    // Replaces the tables from an image of "cc.bin" (still scrambled); false leaves the corpus
    // as it was. Records with an index outside the string table or a non-finite probability are
    // skipped; a file cut short keeps the complete records before the cut.
    bool loadFromBinary(std::uint8_t const* data, std::size_t size);
    // {"bigrams": {token: {next: p}}, "trigrams": {"prev,cur": {next: p}}, "metadata": {...}};
    // true when the bigram table is non-empty afterwards.
    bool loadFromJson(std::string const& text);

    // The first n followers of a token; empty for an unknown token or n < 1.
    CorpusTransitionList getFollowing(std::string const& token, int n) const;
    // The best n tokens X with P(from, X) * P(X, to), products in single precision.
    CorpusTransitionList getBridge(std::string const& from, std::string const& to, int n) const;
    // Followers of the pair (previous, current) when the trigram table knows it, else of current.
    CorpusTransitionList getFollowingWithContext(std::string const& previous, std::string const& current,
                                                 int n) const;
    float getTransitionProb(std::string const& from, std::string const& to) const;
    // P(next | previous, current) when the trigram row holds next, else P(next | current).
    float getTransitionProbWithContext(std::string const& previous, std::string const& current,
                                       std::string const& next) const;

    static CorpusTransitionList sortedTransitions(std::unordered_map<std::string, float> const& map, int n);

    // Number of tokens with a bigram row; zero means the corpus is unusable.
    std::size_t bigramRowCount() const { return m_bigramRowCount; }
    std::size_t trigramRowCount() const { return m_trigramRows.size(); }

    // Informational counters; no query reads them.
    std::uint32_t totalSongs() const { return m_totalSongs; }
    std::uint32_t totalChords() const { return m_totalChords; }
    std::uint32_t distinctRomans() const { return m_distinctRomans; }
    std::uint32_t bigramTransitions() const { return m_bigramTransitions; }
    std::uint32_t trigramTransitions() const { return m_trigramTransitions; }

private:
    using TokenId = std::uint32_t;

    using RankedIds = std::vector<std::pair<TokenId, float>>;

    struct Row {
        RankedIds byId;        // entries sorted by token id, for lookups
        RankedIds ranked;      // the follower list, highest probability first
        bool present = false;  // bigram rows only: the token has a row, possibly empty
        bool listed = false;   // the follower list has been built
    };

    // The trigram context "previous,current" as two pieces, so lookups need no joined string.
    struct ContextKey {
        std::string_view previous;
        std::string_view current;
    };
    struct ContextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view joined) const;
        std::size_t operator()(ContextKey key) const;
    };
    struct ContextEqual {
        using is_transparent = void;
        bool operator()(std::string_view a, std::string_view b) const { return a == b; }
        bool operator()(ContextKey key, std::string_view joined) const;
        bool operator()(std::string_view joined, ContextKey key) const { return (*this)(key, joined); }
    };
    struct TokenHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view token) const { return std::hash<std::string_view>{}(token); }
    };

    TokenId intern(std::string const& token);
    std::uint32_t internContext(std::string const& contextKey);
    std::optional<TokenId> idOf(std::string_view token) const;
    Row& bigramRow(TokenId from);
    static void listRow(Row& row);
    static float const* findIn(RankedIds const& byId, TokenId id);
    void indexPredecessors();
    void clearTables();
    CorpusTransitionList firstN(RankedIds const& ranked, int n) const;

    std::vector<std::string> m_tokens;
    std::unordered_map<std::string, TokenId, TokenHash, std::equal_to<>> m_tokenIds;
    std::vector<Row> m_bigramRows;  // indexed by token id
    std::size_t m_bigramRowCount = 0;
    std::vector<RankedIds> m_predecessors;  // per token: (token before it, probability) by id, for bridges
    std::unordered_map<std::string, std::uint32_t, ContextHash, ContextEqual> m_contextIds;
    std::vector<Row> m_trigramRows;  // indexed by context id

    std::uint32_t m_totalSongs = 0;
    std::uint32_t m_totalChords = 0;
    std::uint32_t m_distinctRomans = 0;
    std::uint32_t m_bigramTransitions = 0;
    std::uint32_t m_trigramTransitions = 0;
};

// The chord corpus a lookup in a key uses. Tokens are scale-relative, so the same token names
// different chords in major and in minor keys ("VII" is B in C major, G in A minor): each mode has
// statistics of its own. A minor corpus without rows (no cc-minor.bin) falls back to the major one.
// Holds pointers only; the corpora must outlive it.
class ModeChordCorpora {
public:
    // The same corpus for both modes; implicit, so that a single corpus can be passed where the
    // pair is expected.
    ModeChordCorpora(ChordCorpus const& both) : m_major(&both), m_minor(&both) {}
    ModeChordCorpora(ChordCorpus const& major, ChordCorpus const& minor) : m_major(&major), m_minor(&minor) {}

    ChordCorpus const& major() const { return *m_major; }
    ChordCorpus const& forMode(Mode mode) const {
        return mode == Mode::Minor && m_minor->bigramRowCount() != 0 ? *m_minor : *m_major;
    }

private:
    ChordCorpus const* m_major;
    ChordCorpus const* m_minor;
};

// The process-wide corpora, filled once by corpus initialisation and only read afterwards:
// g_chordCorpus from "cc.bin", g_minorChordCorpus from "cc-minor.bin".
extern ChordCorpus g_chordCorpus;
extern ChordCorpus g_minorChordCorpus;

// Both process-wide corpora.
ModeChordCorpora processChordCorpora();

}  // namespace tonquill
