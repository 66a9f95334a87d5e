/*
 * Lets the solver remember transition scores between two candidate lists within a shared memory
 * budget. TransitionMemo finds the table for an ordered pair of lists by comparing pointers, and
 * makes one when it is missing. A TransitionTable allocates a row only the first time that row is
 * written, and charges the row's size to the caller's byte count.
 */
#include "tonquill/voicing/solver/search/transition_memo.hpp"

#include <algorithm>
#include <utility>

namespace tonquill {

// The flag words are rounded up, so a width of 100 gives 2 words.
TransitionTable::TransitionTable(SharedCandidateList from, SharedCandidateList to)
    : m_from(std::move(from)), m_to(std::move(to)), m_width(m_to ? m_to->size() : 0), m_words((m_width + 63) / 64) {}

bool TransitionTable::storeInNewRow(std::size_t p, std::size_t j, double value, bool exact, std::size_t& bytes,
                                    std::size_t budget) {
    if (p >= m_from->size() || j >= m_width) return false;
    // Sized once to the whole from list, so later rows index without growing.
    if (m_rows.size() <= p) m_rows.resize(m_from->size());
    // For example, a width of 100 with 2 flag words costs 800 + 32 = 832 bytes, with 8-byte
    // doubles.
    std::size_t const rowBytes = m_width * sizeof(double) + 2 * m_words * sizeof(std::uint64_t);
    if (bytes + rowBytes > budget) return false;
    bytes += rowBytes;
    // Only the flags need clearing: a value is read only once its known bit is set.
    m_rows[p] = std::make_unique_for_overwrite<std::uint64_t[]>(2 * m_words + m_width);
    std::fill_n(m_rows[p].get(), 2 * m_words, std::uint64_t{0});
    put(m_rows[p].get(), j, value, exact);
    return true;
}

TransitionTable* TransitionMemo::table(SharedCandidateList const& from,
                                                           SharedCandidateList const& to) {
    for (auto const& table : m_tables) {
        // Lists are matched by pointer identity, so equal lists at different addresses get
        // separate tables.
        if (table->from() == from && table->to() == to) return table.get();
    }
    // Tables themselves are not charged; only rows count, through the bytes passed to store.
    if (m_bytes >= kByteBudget) return nullptr;
    m_tables.push_back(std::make_unique<TransitionTable>(from, to));
    return m_tables.back().get();
}

bool TransitionMemo::has(SharedCandidateList const& from, SharedCandidateList const& to) const {
    for (auto const& table : m_tables) {
        if (table->from() == from && table->to() == to) return true;
    }
    return false;
}

}  // namespace tonquill
