// The ids of settings writes in progress, and the scoped registration of one id. Shared by the
// "set_user_setting" request and the pop-out window's geometry save.
#pragma once

#include <mutex>
#include <string>
#include <unordered_set>

namespace tonquill::host {

struct PendingPersistenceTransactions {
    std::mutex mutex;
    std::unordered_set<std::string> ids;
};

class PendingTransactionGuard {
public:
    // Throws std::invalid_argument "Persistence transaction ID must not be empty". When the id
    // is already registered the guard holds nothing (registered() is false).
    PendingTransactionGuard(PendingPersistenceTransactions& set, std::string id);
    ~PendingTransactionGuard();
    PendingTransactionGuard(PendingTransactionGuard const&) = delete;
    PendingTransactionGuard& operator=(PendingTransactionGuard const&) = delete;

    bool registered() const noexcept { return m_registered; }

private:
    PendingPersistenceTransactions& m_set;
    std::string m_id;
    bool m_registered = false;
};

}  // namespace tonquill::host
