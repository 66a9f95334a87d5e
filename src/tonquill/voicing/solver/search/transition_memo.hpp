// Transition scores between the voicings of two kept candidate lists, remembered as the solver's
// search asks for them. Used by the voicer-port solver when a progression repeats chords.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "tonquill/voicing/solver/base/cache.hpp"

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
        if (p >= m_rows.size() || !m_rows[p]) return std::nullopt;
        std::uint64_t const* row = m_rows[p].get();
        std::uint64_t const bit = std::uint64_t{1} << (j % 64);
        std::uint64_t const* flags = row + 2 * (j / 64);
        if ((flags[0] & bit) == 0) return std::nullopt;
        return Known{std::bit_cast<double>(row[2 * m_words + j]), (flags[1] & bit) != 0};
    }
    // Stores the score (or a ceiling of it) unless the row would push `bytes` past `budget`; returns
    // whether it did.
    bool store(std::size_t p, std::size_t j, double value, bool exact, std::size_t& bytes, std::size_t budget) {
        if (p < m_rows.size() && m_rows[p] && j < m_width) {
            put(m_rows[p].get(), j, value, exact);
            return true;
        }
        return storeInNewRow(p, j, value, exact, bytes, budget);
    }

private:
    // A row: per word of 64 entries its known bits, then its exact bits; then the values, which are
    // read only where a known bit is set.
    void put(std::uint64_t* row, std::size_t j, double value, bool exact) {
        std::uint64_t const bit = std::uint64_t{1} << (j % 64);
        std::uint64_t* flags = row + 2 * (j / 64);
        row[2 * m_words + j] = std::bit_cast<std::uint64_t>(value);
        flags[0] |= bit;
        flags[1] = exact ? flags[1] | bit : flags[1] & ~bit;
    }
    bool storeInNewRow(std::size_t p, std::size_t j, double value, bool exact, std::size_t& bytes,
                       std::size_t budget);

    SharedCandidateList m_from;
    SharedCandidateList m_to;
    std::size_t m_width = 0;  // entries of a row
    std::size_t m_words = 0;  // flag words of a row
    std::vector<std::unique_ptr<std::uint64_t[]>> m_rows;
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
