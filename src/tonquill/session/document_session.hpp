// DocumentSession: the authoritative, revisioned project state of one object instance, with its
// changes, settlement and renders. Called by the document command protocol, render handler, host.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <queue>
#include <stdexcept>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "tonquill/document/bass_disposition.hpp"
#include "tonquill/document/bass_split_section.hpp"
#include "tonquill/document/clip_sync_section.hpp"
#include "tonquill/document/gesture_section.hpp"
#include "tonquill/document/key_section.hpp"
#include "tonquill/document/progression_section.hpp"
#include "tonquill/document/rhythm_section.hpp"
#include "tonquill/document/user_settings_section.hpp"
#include "tonquill/document/voicing_section.hpp"
#include "tonquill/performance/rendered_phrase.hpp"
#include "tonquill/performance/trigger_program.hpp"
#include "tonquill/session/resolved_document_revision.hpp"
#include "tonquill/session/revision_compiler.hpp"
#include "tonquill/session/slot_edit.hpp"
#include "tonquill/voicing/solver/base/options.hpp"

namespace tonquill {

// Transaction ids the session remembers, and the longest id it accepts.
inline constexpr std::size_t kRememberedTransactionIds = 256;
inline constexpr std::size_t kMaxTransactionIdBytes = 256;

// Unsettled revisions older than current keep their voicings and plan only within this many
// bytes (newest first); older ones keep just their number and transaction id, enough to roll
// back from them. Current and durable are always kept whole.
inline constexpr std::size_t kUnsettledHistoryBudgetBytes = std::size_t{64} << 20;

// Thrown by find, require and markDurable for an unsettled revision whose resolved state was
// released under the history budget: it exists, but can no longer be read or committed.
class ReleasedRevisionError : public std::runtime_error {
public:
    explicit ReleasedRevisionError(std::uint64_t revision);
};

// Thrown by claimTransactionId for an id longer than kMaxTransactionIdBytes (nothing is claimed).
class TransactionIdTooLongError : public std::invalid_argument {
public:
    TransactionIdTooLongError();
};

// A settings refresh resolved but not yet published. It holds the session's mutation mutex until
// it is published or destroyed, so nothing else publishes in between: a caller can do its own
// work that may still fail (writing the settings file) before the refresh becomes visible.
class PreparedSettingsRefresh {
public:
    bool ok() const noexcept { return m_replacement != nullptr; }
    DocumentMutationResult const& failure() const noexcept { return m_failure; }

private:
    friend class DocumentSession;
    std::unique_lock<std::mutex> m_mutation;
    ResolvedRevisionPtr m_base;
    ResolvedRevisionPtr m_replacement;
    DocumentMutationResult m_failure;
};

// (slot id, duration in beats) pairs of a duration preview; a later pair for a slot wins.
using SlotDurationPreviewEdits = std::vector<std::pair<std::string, double>>;

using SlotIdSet = std::unordered_set<std::string>;

class DocumentSession {
public:
    // compiler null: the performance plan compiler's steps.
    explicit DocumentSession(std::shared_ptr<RevisionCompiler> compiler = nullptr,
                             std::size_t unsettledHistoryBudgetBytes = kUnsettledHistoryBudgetBytes);
    DocumentSession(DocumentSession const&) = delete;
    DocumentSession& operator=(DocumentSession const&) = delete;
    ~DocumentSession();

    // Readers: one pointer copied under the state mutex; never wait for a resolution.
    ResolvedRevisionPtr current() const;
    ResolvedRevisionPtr currentAfterMutations() const;  // waits for a change in progress
    ResolvedRevisionPtr durable() const;
    // The first kept revision with that number, or null. Throws ReleasedRevisionError when the
    // number names only a released unsettled revision.
    ResolvedRevisionPtr find(std::uint64_t revision) const;
    // As find; throws "Resolved document revision is unavailable" when there is none.
    ResolvedRevisionPtr require(std::uint64_t revision) const;

    // True when the id is new and now remembered; false for an empty or remembered id.
    // Throws TransactionIdTooLongError beyond kMaxTransactionIdBytes.
    bool claimTransactionId(std::string const& transactionId);

    // Commit: true when that unsettled revision became durable. Throws ReleasedRevisionError when
    // it names a released revision.
    bool markDurable(std::uint64_t revision, std::string const& originatingTransactionId);
    // The durable revision the session returned to, or null when nothing was rolled back.
    ResolvedRevisionPtr rollbackFrom(std::uint64_t revision, std::string const& originatingTransactionId);

    DocumentMutationResult restoreProjectSnapshot(nlohmann::json const& documentState,
                                                  UserSettingsSection const& settings,
                                                  std::string const& transactionId);
    DocumentMutationResult restore(nlohmann::json const& documentState, UserSettingsSection const& settings,
                                   std::uint64_t revision, std::string const& transactionId);

    // Re-resolves current under new settings, keeping its number and transaction id.
    DocumentMutationResult refreshSettings(UserSettingsSection const& settings, std::uint64_t baseRevision,
                                           std::string const& transactionId);
    // refreshSettings in two steps: every check and the resolution, then the publication (which
    // gives the failure of a prepared refresh that is not ok).
    PreparedSettingsRefresh prepareSettingsRefresh(UserSettingsSection const& settings, std::uint64_t baseRevision,
                                                   std::string const& transactionId);
    DocumentMutationResult publishSettingsRefresh(PreparedSettingsRefresh prepared);

    // Rendering forwards over a kept revision; throw std::runtime_error.
    RenderedPerformancePhrase render(std::uint64_t revision, BassDisposition disposition) const;
    RenderedPerformancePhrase renderDurationPreview(std::uint64_t revision, SlotDurationPreviewEdits const& edits,
                                                    BassDisposition disposition) const;
    std::unique_ptr<TriggerProgram> lowerTriggerProgram(std::uint64_t revision, std::uint64_t generation,
                                                        bool useRhythm) const;

    // Slot edits, applied in order to one copy; one revision or none. Null sections: not given.
    DocumentMutationResult applySlotEdits(std::vector<SlotEdit> const& edits,
                                          std::shared_ptr<KeySection const> key,
                                          std::shared_ptr<VoicingSection const> voicing,
                                          std::shared_ptr<GestureSection const> gesture,
                                          UserSettingsSection const& settings, std::uint64_t baseRevision,
                                          std::string const& transactionId);

    // Progression replacement.
    DocumentMutationResult replaceProgressionText(std::string const& text, bool resetAutoVoicing,
                                                  std::optional<std::vector<std::string>> progressionLog,
                                                  std::shared_ptr<KeySection const> key,
                                                  std::shared_ptr<VoicingSection const> voicing,
                                                  std::shared_ptr<GestureSection const> gesture,
                                                  UserSettingsSection const& settings, std::uint64_t baseRevision,
                                                  std::string const& transactionId);
    // Items: a chord text, or none for a rest. A null key keeps the current one (also below).
    DocumentMutationResult applyGeneratedProgression(std::vector<std::optional<std::string>> const& items,
                                                     std::shared_ptr<KeySection const> key,
                                                     UserSettingsSection const& settings,
                                                     std::uint64_t baseRevision, std::string const& transactionId);
    // One chord per chord slot, in order.
    DocumentMutationResult applyTransformedProgression(std::vector<DocumentChord> const& chords,
                                                       std::shared_ptr<KeySection const> key,
                                                       UserSettingsSection const& settings,
                                                       std::uint64_t baseRevision, std::string const& transactionId);

    // Section updates; every given section pointer must be non-null.
    DocumentMutationResult setKey(std::shared_ptr<KeySection const> key, UserSettingsSection const& settings,
                                  std::uint64_t baseRevision, std::string const& transactionId);
    DocumentMutationResult setVoicingPolicy(std::shared_ptr<VoicingSection const> voicing,
                                            UserSettingsSection const& settings, std::uint64_t baseRevision,
                                            std::string const& transactionId);
    DocumentMutationResult setRhythm(std::shared_ptr<RhythmSection const> rhythm, UserSettingsSection const& settings,
                                     std::uint64_t baseRevision, std::string const& transactionId);
    DocumentMutationResult setGestureDefaults(std::shared_ptr<GestureSection const> gesture,
                                              UserSettingsSection const& settings, std::uint64_t baseRevision,
                                              std::string const& transactionId);
    DocumentMutationResult setBassSplit(std::shared_ptr<BassSplitSection const> bassSplit,
                                        UserSettingsSection const& settings, std::uint64_t baseRevision,
                                        std::string const& transactionId);
    DocumentMutationResult setClipSync(std::shared_ptr<ClipSyncSection const> clipSync,
                                       UserSettingsSection const& settings, std::uint64_t baseRevision,
                                       std::string const& transactionId);
    DocumentMutationResult setClipState(std::shared_ptr<ClipSyncSection const> clipSync,
                                        std::shared_ptr<BassSplitSection const> bassSplit,
                                        UserSettingsSection const& settings, std::uint64_t baseRevision,
                                        std::string const& transactionId);
    DocumentMutationResult updateProgressionLog(std::shared_ptr<ProgressionLog const> progressionLog,
                                                UserSettingsSection const& settings, std::uint64_t baseRevision,
                                                std::string const& transactionId);

    // Slot ids: "s" + the session's counter, skipping ids in use; the new id joins the set.
    std::string allocateSlotId(SlotIdSet& inUse);
    // Gives every slot without an id a new one; throws unless all ids are then unique.
    void ensureSlotIds(ProjectDocument& document);

private:
    friend class DocumentSessionTestAccess;  // tests publish around the mutation mutex

    // A history entry; resolved is null once released under the budget (number and id remain).
    struct HistoryEntry {
        std::uint64_t revision = 0;
        std::string transactionId;
        ResolvedRevisionPtr resolved;
    };

    DocumentMutationResult beginMutation(std::uint64_t baseRevision, std::string const& transactionId,
                                         ResolvedRevisionPtr& current) const;
    HistoryEntry const* findLocked(std::uint64_t revision, std::string const& transactionId) const;
    void trimLocked();
    void releaseOverBudgetLocked();
    DocumentMutationResult publish(ResolvedRevisionPtr const& base, ResolvedRevisionPtr candidate);
    ResolvedRevisionPtr resolve(ProjectDocument document, UserSettingsSection const& settings,
                                std::uint64_t revision, std::string const& transactionId);
    DocumentMutationResult replaceDocument(ResolvedRevisionPtr const& base, ProjectDocument document,
                                           UserSettingsSection const& settings, std::string const& transactionId,
                                           ChangeImpact impact);
    // The frame of the section setters without a step of their own.
    DocumentMutationResult replaceSections(UserSettingsSection const& settings, std::uint64_t baseRevision,
                                           std::string const& transactionId, ChangeImpact impact,
                                           std::function<void(ProjectDocument&)> const& place);
    DocumentMutationResult restoreAt(nlohmann::json const& documentState, UserSettingsSection const& settings,
                                     std::optional<std::uint64_t> revision, std::string const& transactionId);

    mutable std::mutex m_stateMutex;
    mutable std::mutex m_mutationMutex;
    ResolvedRevisionPtr m_current;
    ResolvedRevisionPtr m_durable;
    std::deque<HistoryEntry> m_history;
    VoicerPortSessionState m_voicerState;
    std::uint64_t m_slotIdCounter = 0;
    std::unordered_set<std::string> m_claimedIds;
    std::queue<std::string> m_claimedOrder;
    std::shared_ptr<RevisionCompiler> m_compiler;
    std::size_t m_unsettledBudgetBytes;
};

}  // namespace tonquill
