/*
 * Holds the session's current and durable revisions, a history deque of published revisions, and a
 * FIFO set of claimed transaction ids. A short state mutex guards every pointer read and write;
 * the mutation mutex is also taken by currentAfterMutations and rollbackFrom, and both take it
 * first. A mutation checks its base with beginMutation, and publish then rechecks that current is
 * still that base before appending to history. Publishing drops settled history older than durable
 * and strips the resolved state of unsettled revisions beyond the byte or count limit. Commit
 * moves durable forward; rollback drops every unsettled revision and returns current to durable.
 */
#include "tonquill/session/document_session.hpp"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "tonquill/session/revision_footprint.hpp"

namespace tonquill {

namespace {

// Whole unsettled revisions kept besides the byte budget, so tiny revisions stay few too.
constexpr std::size_t kMaxWholeUnsettledRevisions = 4096;

}  // namespace

ReleasedRevisionError::ReleasedRevisionError(std::uint64_t revision)
    : std::runtime_error("Document revision " + std::to_string(revision) +
                         " was released from the unsettled history; only a rollback can name it") {}

TransactionIdTooLongError::TransactionIdTooLongError()
    : std::invalid_argument("Document command transaction ID exceeds " + std::to_string(kMaxTransactionIdBytes) +
                            " bytes") {}

// A null compiler is replaced by the performance revision compiler.
DocumentSession::DocumentSession(std::shared_ptr<RevisionCompiler> compiler, std::size_t unsettledHistoryBudgetBytes)
    : m_compiler(compiler ? std::move(compiler) : makePerformanceRevisionCompiler()),
      m_unsettledBudgetBytes(unsettledHistoryBudgetBytes) {}

DocumentSession::~DocumentSession() = default;

ResolvedRevisionPtr DocumentSession::current() const {
    std::lock_guard lock(m_stateMutex);
    return m_current;
}

// Takes the mutation mutex before the state mutex, the same order rollbackFrom uses, so it returns
// only once no change holding that mutex is still running.
ResolvedRevisionPtr DocumentSession::currentAfterMutations() const {
    std::lock_guard mutation(m_mutationMutex);
    std::lock_guard lock(m_stateMutex);
    return m_current;
}

ResolvedRevisionPtr DocumentSession::durable() const {
    std::lock_guard lock(m_stateMutex);
    return m_durable;
}

// The first entry with the number wins. A released entry throws instead of returning null, so
// callers can tell a released revision from one never kept.
ResolvedRevisionPtr DocumentSession::find(std::uint64_t revision) const {
    std::lock_guard lock(m_stateMutex);
    for (auto const& entry : m_history) {
        if (entry.revision != revision) continue;
        if (!entry.resolved) throw ReleasedRevisionError(revision);
        return entry.resolved;
    }
    return nullptr;
}

ResolvedRevisionPtr DocumentSession::require(std::uint64_t revision) const {
    auto found = find(revision);
    if (!found) throw std::runtime_error("Resolved document revision is unavailable");
    return found;
}

// The empty check comes before the length check, so an empty id returns false and never throws.
// Ids leave in claim order: the 257th new claim forgets the first, which can then be claimed
// again.
bool DocumentSession::claimTransactionId(std::string const& transactionId) {
    if (transactionId.empty()) return false;
    if (transactionId.size() > kMaxTransactionIdBytes) throw TransactionIdTooLongError();
    std::lock_guard lock(m_stateMutex);
    if (!m_claimedIds.insert(transactionId).second) return false;
    m_claimedOrder.push(transactionId);
    if (m_claimedOrder.size() > kRememberedTransactionIds) {
        m_claimedIds.erase(m_claimedOrder.front());
        m_claimedOrder.pop();
    }
    return true;
}

bool DocumentSession::markDurable(std::uint64_t revision, std::string const& originatingTransactionId) {
    std::lock_guard lock(m_stateMutex);
    // Both the number and the originating id must match an entry in history.
    HistoryEntry const* entry = findLocked(revision, originatingTransactionId);
    if (!entry) return false;
    // Durable never moves backward: with durable 5, committing 5 or 3 returns false.
    if (m_durable && m_durable->revision >= revision) return false;
    // This throw comes after the match and order checks, so a released but mismatched revision
    // still returns false.
    if (!entry->resolved) throw ReleasedRevisionError(revision);
    m_durable = entry->resolved;
    trimLocked();
    return true;
}

// Needs a durable revision and an entry newer than it. Rolling back from any unsettled revision
// drops all of them: with durable 4 and history 4, 5, 6, rolling back from 5 also drops 6 and
// leaves current at 4.
ResolvedRevisionPtr DocumentSession::rollbackFrom(std::uint64_t revision, std::string const& originatingTransactionId) {
    std::lock_guard mutation(m_mutationMutex);
    std::lock_guard lock(m_stateMutex);
    HistoryEntry const* entry = findLocked(revision, originatingTransactionId);
    if (!entry || !m_durable || entry->revision <= m_durable->revision) return nullptr;
    std::uint64_t const durableNumber = m_durable->revision;
    std::erase_if(m_history, [&](HistoryEntry const& e) {
        return e.resolved != m_durable && e.revision > durableNumber;
    });
    m_current = m_durable;
    trimLocked();
    return m_current;
}

// current is handed back so the caller can pass it to publish as the base. The base check runs
// before the id checks, so a stale base is reported even when the id is bad.
DocumentMutationResult DocumentSession::beginMutation(std::uint64_t baseRevision, std::string const& transactionId,
                                                      ResolvedRevisionPtr& current) const {
    std::lock_guard lock(m_stateMutex);
    current = m_current;
    if (!current || current->revision != baseRevision) {
        return {nullptr, "document_revision_mismatch",
                "Document command baseRevision " + std::to_string(baseRevision) + " does not match current revision " +
                    (current ? std::to_string(current->revision) : std::string("uninitialized"))};
    }
    if (transactionId.empty()) {
        return {nullptr, "invalid_transaction_id", "Document command requires a transaction ID"};
    }
    if (transactionId.size() > kMaxTransactionIdBytes) {
        return {nullptr, "invalid_transaction_id", TransactionIdTooLongError().what()};
    }
    return {current, {}, {}};
}

DocumentSession::HistoryEntry const* DocumentSession::findLocked(std::uint64_t revision,
                                                                 std::string const& transactionId) const {
    for (auto const& entry : m_history) {
        if (entry.revision == revision && entry.transactionId == transactionId) return &entry;
    }
    return nullptr;
}

// Without a durable revision nothing is dropped. Otherwise entries older than durable go, unless
// they hold current or durable.
void DocumentSession::trimLocked() {
    if (!m_durable) return;
    std::uint64_t const durableNumber = m_durable->revision;
    std::erase_if(m_history, [&](HistoryEntry const& e) {
        return e.resolved != m_current && e.resolved != m_durable && e.revision < durableNumber;
    });
}

// Newest first, whole unsettled revisions are kept while their resolved state (what they do not
// share with a newer kept revision, current or durable) fits the budget; older ones are released.
// Released entries form a run just after durable, so the walk stops at the first one.
void DocumentSession::releaseOverBudgetLocked() {
    // Current and durable are counted first as shared, so only the state an older revision does
    // not share with them adds to its cost.
    RevisionFootprint footprint;
    if (m_current) footprint.addShared(*m_current);
    if (m_durable) footprint.addShared(*m_durable);
    std::size_t used = 0;
    std::size_t whole = 0;
    for (auto it = m_history.rbegin(); it != m_history.rend(); ++it) {
        if (!it->resolved) break;
        if (it->resolved == m_current || it->resolved == m_durable) continue;
        used += footprint.add(*it->resolved);
        ++whole;
        // used only grows, so once one revision passes the budget every older one is released too.
        // The count limit releases the 4097th whole revision even under the byte budget.
        if (used > m_unsettledBudgetBytes || whole > kMaxWholeUnsettledRevisions) it->resolved.reset();
    }
}

DocumentMutationResult DocumentSession::publish(ResolvedRevisionPtr const& base, ResolvedRevisionPtr candidate) {
    std::lock_guard lock(m_stateMutex);
    // A pointer comparison: a publish that ran between beginMutation and here makes this command
    // stale instead of overwriting that publish.
    if (m_current != base) {
        return {nullptr, "document_revision_stale", "Document command became stale while musical state was resolving"};
    }
    m_current = candidate;
    m_history.push_back({candidate->revision, candidate->transactionId, candidate});
    // Trimming runs before releasing, so settled entries older than durable are gone before the
    // budget walk.
    trimLocked();
    releaseOverBudgetLocked();
    return {std::move(candidate), {}, {}};
}

// The counter only grows, even when an id is skipped: with the counter at 3 and "s3" in use, the
// id is "s4" and the counter ends at 5.
std::string DocumentSession::allocateSlotId(SlotIdSet& inUse) {
    while (true) {
        std::string id = "s" + std::to_string(m_slotIdCounter++);
        if (inUse.insert(id).second) return id;
    }
}

}  // namespace tonquill
