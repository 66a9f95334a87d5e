// Transition scores between the voicings of two kept candidate lists, remembered as the solver's
// search asks for them. Used by the voicer-port solver when a progression repeats chords.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "tonquill/voicing/solver/cache.hpp"

namespace tonquill {

// The scores of one ordered pair of lists (from -> to); rows are made when first written. The table
// holds both lists, so their addresses stay theirs while it lives.
class TransitionTable {
public:
    TransitionTable(SharedCandidateList from, SharedCandidateList to);

    SharedCandidateList const& from() const { return m_from; }
    SharedCandidateList const& to() const { return m_to; }
    // What is stored of from[p] -> to[j]: the score, or (not `exact`) a value never below it.
    struct Known {
        double value = 0.0;
        bool exact = false;
    };
    std::optional<Known> find(std::size_t p, std::size_t j) const {
        if (p >= m_rows.size() || m_rows[p].empty()) return std::nullopt;
        std::size_t const word = j / 64;
        std::uint64_t const bit = std::uint64_t{1} << (j % 64);
        std::uint64_t const* flags = m_known[p].data();
        if ((flags[2 * word] & bit) == 0) return std::nullopt;
        return Known{m_rows[p][j], (flags[2 * word + 1] & bit) != 0};
    }
    // Stores the score (or a ceiling of it) unless the row would push `bytes` past `budget`; returns
    // whether it did.
    bool store(std::size_t p, std::size_t j, double value, bool exact, std::size_t& bytes, std::size_t budget);

private:
    SharedCandidateList m_from;
    SharedCandidateList m_to;
    std::vector<std::vector<double>> m_rows;
    std::vector<std::vector<std::uint64_t>> m_known;  // per word of a row: known bits, then exact bits
};

// The tables of one caller's solves (automatic voice leading, across its segments), within a memory
// budget; past it, scores are computed again instead of stored.
class TransitionMemo {
public:
    static constexpr std::size_t kByteBudget = 16u << 20;

    // The table of the pair, made when missing; null when the memory budget is spent.
    TransitionTable* table(SharedCandidateList const& from, SharedCandidateList const& to);
    bool has(SharedCandidateList const& from, SharedCandidateList const& to) const;
    std::size_t& bytes() { return m_bytes; }

private:
    std::vector<std::unique_ptr<TransitionTable>> m_tables;
    std::size_t m_bytes = 0;
};

}  // namespace tonquill
