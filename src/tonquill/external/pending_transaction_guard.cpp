/*
 * Registers a settings-write id in the shared set for the guard's lifetime, taking the set's mutex
 * for every change.
 */
#include "tonquill/external/pending_transaction_guard.hpp"

#include <stdexcept>

namespace tonquill::host {

PendingTransactionGuard::PendingTransactionGuard(PendingPersistenceTransactions& set, std::string id)
    : m_set(set), m_id(std::move(id)) {
    if (m_id.empty()) throw std::invalid_argument("Persistence transaction ID must not be empty");
    std::lock_guard lock(m_set.mutex);
    // A duplicate id leaves m_registered false, so this guard's destructor never erases an entry
    // another guard holds.
    m_registered = m_set.ids.insert(m_id).second;
}

PendingTransactionGuard::~PendingTransactionGuard() {
    if (!m_registered) return;
    std::lock_guard lock(m_set.mutex);
    m_set.ids.erase(m_id);
}

}  // namespace tonquill::host
