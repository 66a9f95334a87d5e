// Heap bytes of resolved revisions, counting each shared section, voicing list and plan once.
// Used by DocumentSession to keep the unsettled history within its byte budget.
#pragma once

#include <cstddef>
#include <unordered_set>

#include "tonquill/session/resolved_document_revision.hpp"

namespace tonquill {

class RevisionFootprint {
public:
    // Marks the revision's parts as already paid for (they are kept anyway).
    void addShared(ResolvedDocumentRevision const& revision);
    // The bytes of the parts not seen before; marks them seen.
    std::size_t add(ResolvedDocumentRevision const& revision);

private:
    bool firstSight(void const* part);
    std::unordered_set<void const*> m_seen;
};

}  // namespace tonquill
