#pragma GCC diagnostic ignored "-Wunused-parameter"
#include "session/document_session.hpp"

#include <stdexcept>

#include "session/progression_spelling.hpp"
#include "session/slot_helpers.hpp"

namespace tonquill {

namespace {
// Marked [[noreturn]], so the non-void functions below that consist only of this call need no
// return statement. A caller always gets std::logic_error, never a result.
[[noreturn]] void notBuilt() { throw std::logic_error("DocumentSession operation is not built yet"); }
}  // namespace

// The message names the revision, so revision 12 gives "Document revision 12 is no longer kept".
ReleasedRevisionError::ReleasedRevisionError(std::uint64_t revision)
    : std::runtime_error("Document revision " + std::to_string(revision) + " is no longer kept") {}
// Derives from std::invalid_argument, so a handler catching that base also catches this error. The
// fixed text does not say how long the ID was.
TransactionIdTooLongError::TransactionIdTooLongError()
    : std::invalid_argument("Document command transaction ID is too long") {}
// Takes shared ownership of the compiler by moving the pointer in and stores the byte budget as
// given. No value, zero included, is rejected here.
DocumentSession::DocumentSession(std::shared_ptr<RevisionCompiler> compiler, std::size_t budget)
    : m_compiler(std::move(compiler)), m_unsettledBudgetBytes(budget) {}
DocumentSession::~DocumentSession() = default;

// The revision lookups, like every operation after them, reach notBuilt and throw before reading
// or changing any member.
ResolvedRevisionPtr DocumentSession::current() const { notBuilt(); }
ResolvedRevisionPtr DocumentSession::currentAfterMutations() const { notBuilt(); }
ResolvedRevisionPtr DocumentSession::durable() const { notBuilt(); }
ResolvedRevisionPtr DocumentSession::find(std::uint64_t revision) const { notBuilt(); }
ResolvedRevisionPtr DocumentSession::require(std::uint64_t revision) const { notBuilt(); }
// Claiming an ID and marking or rolling back a revision throw as well, so no transaction ID is
// recorded by these calls.
bool DocumentSession::claimTransactionId(std::string const& transactionId) { notBuilt(); }
bool DocumentSession::markDurable(std::uint64_t revision, std::string const& originatingTransactionId) { notBuilt(); }
ResolvedRevisionPtr DocumentSession::rollbackFrom(std::uint64_t revision, std::string const& originatingTransactionId) { notBuilt(); }
// Each mutation throws before building a document, so no DocumentMutationResult is produced and
// the base revision is never checked.
DocumentMutationResult DocumentSession::restoreProjectSnapshot(nlohmann::json const& documentState, UserSettingsSection const& settings, std::string const& transactionId) { notBuilt(); }
DocumentMutationResult DocumentSession::restore(nlohmann::json const& documentState, UserSettingsSection const& settings, std::uint64_t revision, std::string const& transactionId) { notBuilt(); }
DocumentMutationResult DocumentSession::refreshSettings(UserSettingsSection const& settings, std::uint64_t baseRevision, std::string const& transactionId) { notBuilt(); }
// Rendering, previews and trigger lowering are const and throw in the same way. Callers get no
// phrase and no TriggerProgram pointer.
RenderedPerformancePhrase DocumentSession::render(std::uint64_t revision, BassDisposition disposition) const { notBuilt(); }
RenderedPerformancePhrase DocumentSession::renderDurationPreview(std::uint64_t revision, SlotDurationPreviewEdits const& edits, BassDisposition disposition) const { notBuilt(); }
std::unique_ptr<TriggerProgram> DocumentSession::lowerTriggerProgram(std::uint64_t revision, std::uint64_t generation, bool useRhythm) const { notBuilt(); }
// The section pointers passed to the slot, progression and section setters are taken by value and
// released when the throw unwinds the call.
DocumentMutationResult DocumentSession::applySlotEdits(std::vector<SlotEdit> const& edits, std::shared_ptr<KeySection const> key, std::shared_ptr<VoicingSection const> voicing, std::shared_ptr<GestureSection const> gesture, UserSettingsSection const& settings, std::uint64_t baseRevision, std::string const& transactionId) { notBuilt(); }
DocumentMutationResult DocumentSession::replaceProgressionText(std::string const& text, bool resetAutoVoicing, std::optional<std::vector<std::string>> progressionLog, std::shared_ptr<KeySection const> key, std::shared_ptr<VoicingSection const> voicing, std::shared_ptr<GestureSection const> gesture, UserSettingsSection const& settings, std::uint64_t baseRevision, std::string const& transactionId) { notBuilt(); }
DocumentMutationResult DocumentSession::applyGeneratedProgression(std::vector<std::optional<std::string>> const& items, std::shared_ptr<KeySection const> key, UserSettingsSection const& settings, std::uint64_t baseRevision, std::string const& transactionId) { notBuilt(); }
DocumentMutationResult DocumentSession::applyTransformedProgression(std::vector<DocumentChord> const& chords, std::shared_ptr<KeySection const> key, UserSettingsSection const& settings, std::uint64_t baseRevision, std::string const& transactionId) { notBuilt(); }
DocumentMutationResult DocumentSession::setKey(std::shared_ptr<KeySection const> key, UserSettingsSection const& settings, std::uint64_t baseRevision, std::string const& transactionId) { notBuilt(); }
DocumentMutationResult DocumentSession::setVoicingPolicy(std::shared_ptr<VoicingSection const> voicing, UserSettingsSection const& settings, std::uint64_t baseRevision, std::string const& transactionId) { notBuilt(); }
DocumentMutationResult DocumentSession::setRhythm(std::shared_ptr<RhythmSection const> rhythm, UserSettingsSection const& settings, std::uint64_t baseRevision, std::string const& transactionId) { notBuilt(); }
DocumentMutationResult DocumentSession::setGestureDefaults(std::shared_ptr<GestureSection const> gesture, UserSettingsSection const& settings, std::uint64_t baseRevision, std::string const& transactionId) { notBuilt(); }
DocumentMutationResult DocumentSession::setBassSplit(std::shared_ptr<BassSplitSection const> bassSplit, UserSettingsSection const& settings, std::uint64_t baseRevision, std::string const& transactionId) { notBuilt(); }
DocumentMutationResult DocumentSession::setClipSync(std::shared_ptr<ClipSyncSection const> clipSync, UserSettingsSection const& settings, std::uint64_t baseRevision, std::string const& transactionId) { notBuilt(); }
DocumentMutationResult DocumentSession::setClipState(std::shared_ptr<ClipSyncSection const> clipSync, std::shared_ptr<BassSplitSection const> bassSplit, UserSettingsSection const& settings, std::uint64_t baseRevision, std::string const& transactionId) { notBuilt(); }
DocumentMutationResult DocumentSession::updateProgressionLog(std::shared_ptr<ProgressionLog const> progressionLog, UserSettingsSection const& settings, std::uint64_t baseRevision, std::string const& transactionId) { notBuilt(); }
// Slot ID allocation and repair throw too, leaving inUse and the document untouched.
std::string DocumentSession::allocateSlotId(SlotIdSet& inUse) { notBuilt(); }
void DocumentSession::ensureSlotIds(ProjectDocument& document) { notBuilt(); }

}  // namespace tonquill
namespace tonquill {
// These free helpers share notBuilt from the anonymous namespace above. Their parameters are
// unnamed, none is read, and each call throws std::logic_error whatever it is given.
std::shared_ptr<RevisionCompiler> makePerformanceRevisionCompiler() { notBuilt(); }
std::unordered_set<std::string> collectSlotIds(std::vector<DocumentSlot> const&) { notBuilt(); }
void requireUniqueSlotIds(std::vector<DocumentSlot> const&) { notBuilt(); }
DocumentSlot makeRestSlot(std::string) { notBuilt(); }
DocumentSlot makeChordSlot(DocumentChord, ProjectDocument const&, std::string, bool) { notBuilt(); }
void setSlotTypeChord(std::optional<std::string>&) { notBuilt(); }
DocumentChord documentChordFromChord(Chord const&, KeySection const&) { notBuilt(); }
void detectDocumentKey(KeySection&, std::vector<Chord> const&) { notBuilt(); }
std::string progressionTextFromSlots(std::vector<DocumentSlot> const&) { notBuilt(); }
void appendProgressionLog(ProjectDocument&) { notBuilt(); }
void applyAutoVoicingRule(std::vector<DocumentSlot>&, bool) { notBuilt(); }
}  // namespace tonquill
