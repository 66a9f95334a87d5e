/*
 * Estimates the heap bytes held by resolved revisions from struct sizes plus string and vector
 * capacities. RevisionFootprint remembers the address of every document, progression, progression
 * log, voicing list and plan it has met. add counts each such part only on its first sight and
 * returns the sum, while addShared marks a revision's parts as met without counting them. The
 * revision record, its transaction ID text and one settings size are counted on every add call.
 */
#include "tonquill/session/revision_footprint.hpp"

#include <string>
#include <vector>

namespace tonquill {

namespace {

// Capacities of 15 or less count as zero; a capacity of 40 counts as 40.
std::size_t textBytes(std::string const& text) { return text.capacity() > 15 ? text.capacity() : 0; }

std::size_t progressionBytes(ProgressionSection const& progression) {
    std::size_t bytes = sizeof(ProgressionSection) + textBytes(progression.input) +
                        progression.slots.capacity() * sizeof(DocumentSlot);
    for (auto const& slot : progression.slots) {
        bytes += textBytes(slot.chord.original) + slot.chord.intervals.capacity() * sizeof(std::int32_t);
        bytes += slot.attackOrders.capacity() * sizeof(AttackOrderPage);
        for (auto const& page : slot.attackOrders) bytes += page.order.capacity() * sizeof(page.order[0]);
    }
    if (progression.parseError) {
        for (auto const& entry : progression.parseError->errors) bytes += sizeof(entry) + textBytes(entry.token);
    }
    return bytes;
}

// Label strings count only their object size per reserved element; their text buffers are not
// added.
std::size_t voicingBytes(ResolvedVoicings const& voicings) {
    std::size_t bytes = sizeof(ResolvedVoicings) + voicings.entries.capacity() * sizeof(ResolvedVoicingEntry);
    for (auto const& entry : voicings.entries) {
        bytes += entry.notes.capacity() * sizeof(std::int32_t) + entry.noteLabels.capacity() * sizeof(std::string);
    }
    return bytes;
}

}  // namespace

// A null part reports false and is never recorded; insert reports true only the first time an
// address is added.
bool RevisionFootprint::firstSight(void const* part) { return part && m_seen.insert(part).second; }

void RevisionFootprint::addShared(ResolvedDocumentRevision const& revision) {
    firstSight(revision.document.get());
    if (revision.document) {
        firstSight(revision.document->progression.get());
        firstSight(revision.document->progressionLog.get());
    }
    firstSight(revision.voicings.get());
    firstSight(revision.plan.get());
}

std::size_t RevisionFootprint::add(ResolvedDocumentRevision const& revision) {
    std::size_t bytes = sizeof(ResolvedDocumentRevision) + textBytes(revision.transactionId) +
                        sizeof(UserSettingsSection);
    // Once a document has been seen its sections are not visited. A new document still checks its
    // progression and log addresses, so sections it shares with an earlier document add nothing.
    if (revision.document && firstSight(revision.document.get())) {
        ProjectDocument const& document = *revision.document;
        bytes += sizeof(ProjectDocument) + 6 * 256;  // the small sections, roughly
        if (firstSight(document.progression.get())) bytes += progressionBytes(*document.progression);
        if (firstSight(document.progressionLog.get())) {
            for (auto const& text : *document.progressionLog) bytes += sizeof(text) + textBytes(text);
        }
    }
    if (revision.voicings && firstSight(revision.voicings.get())) bytes += voicingBytes(*revision.voicings);
    if (revision.plan && firstSight(revision.plan.get())) {
        bytes += sizeof(ResolvedPerformancePlan) + revision.plan->rows.capacity() * sizeof(TriggerRow);
    }
    return bytes;
}

}  // namespace tonquill
