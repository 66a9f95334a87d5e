/*
 * TransitionMemo finds or makes the table for an ordered pair of candidate lists, and each table
 * fills its rows lazily as scores are stored. table() stops making new tables once the memo's byte
 * count reaches kByteBudget. store() charges each new row against whatever count and budget it is
 * handed.
 */
#include "tonquill/voicing/solver/transition_memo.hpp"

#include <utility>

namespace tonquill {

TransitionTable::TransitionTable(SharedCandidateList from, SharedCandidateList to)
    : m_from(std::move(from)), m_to(std::move(to)) {}

// The first store into row p allocates the whole row at once. With width 100 that is 2 flag words,
// so 800 + 32 = 832 bytes; later stores into the row cost nothing.
bool TransitionTable::store(std::size_t p, std::size_t j, double value, bool exact, std::size_t& bytes,
                                      std::size_t budget) {
    std::size_t const width = m_to->size();
    if (p >= m_from->size() || j >= width) return false;
    if (m_rows.size() <= p) {
        m_rows.resize(m_from->size());
        m_known.resize(m_from->size());
    }
    if (m_rows[p].empty()) {
        std::size_t const words = (width + 63) / 64;
        std::size_t const rowBytes = width * sizeof(double) + 2 * words * sizeof(std::uint64_t);
        // The check comes before charging, so a refused row leaves bytes unchanged and the row
        // empty.
        if (bytes + rowBytes > budget) return false;
        bytes += rowBytes;
        m_rows[p].assign(width, 0.0);
        m_known[p].assign(2 * words, 0);
    }
    std::uint64_t const bit = std::uint64_t{1} << (j % 64);
    m_rows[p][j] = value;
    // Column j's flags are the word pair at 2*(j/64): the known word, then the exact word, as
    // find() reads them.
    std::uint64_t* flags = m_known[p].data() + 2 * (j / 64);
    flags[0] |= bit;
    if (exact) {
        flags[1] |= bit;
    } else {
        flags[1] &= ~bit;
    }
    return true;
}

TransitionTable* TransitionMemo::table(SharedCandidateList const& from,
                                                           SharedCandidateList const& to) {
    // Lists match by pointer identity, not content.
    for (auto const& table : m_tables) {
        if (table->from() == from && table->to() == to) return table.get();
    }
    // Past the budget, existing tables are still returned; only new ones are refused.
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
