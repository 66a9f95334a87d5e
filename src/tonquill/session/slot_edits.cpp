// DocumentSession::applySlotEdits: one batch of slot edits on one copy, one revision or none.
#include <stdexcept>
#include <type_traits>
#include <variant>

#include "tonquill/session/progression_spelling.hpp"
#include "tonquill/session/slot_edit_batch.hpp"
#include "tonquill/session/slot_helpers.hpp"

namespace tonquill {

namespace {

// Dispatches on the alternative's type. The final else can only be SetSlotLockEdit, because the
// eight other alternatives are matched above.
void applyOne(SlotEditBatch& batch, SlotEdit const& edit) {
    std::visit(
        [&](auto const& e) {
            using E = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<E, InsertSlotEdit>) applyInsertSlotEdit(batch, e);
            else if constexpr (std::is_same_v<E, RemoveSlotsEdit>) applyRemoveSlotsEdit(batch, e);
            else if constexpr (std::is_same_v<E, ReorderSlotsEdit>) applyReorderSlotsEdit(batch, e);
            else if constexpr (std::is_same_v<E, SetSlotChordEdit>) applySetSlotChordEdit(batch, e);
            else if constexpr (std::is_same_v<E, SetSlotDurationEdit>) applySetSlotDurationEdit(batch, e);
            else if constexpr (std::is_same_v<E, SetSlotVoicingEdit>) applySetSlotVoicingEdit(batch, e);
            else if constexpr (std::is_same_v<E, SetSlotVelocityEdit>) applySetSlotVelocityEdit(batch, e);
            else if constexpr (std::is_same_v<E, SetSlotGestureEdit>) applySetSlotGestureEdit(batch, e);
            else applySetSlotLockEdit(batch, e);
        },
        edit);
}

// Parses every chord slot's stored text again and spells it in the key (detected when autoKey is
// on); the document keeps the current key pointer when the key did not change.
void respellChordSlots(ProjectDocument& document, std::vector<DocumentSlot>& slots,
                       std::shared_ptr<KeySection const> const& currentKey, char const* invalidMessage) {
    // Detection works on a local copy, so the shared KeySection object is never changed.
    KeySection key = *document.key;
    std::vector<Chord> chords;
    std::vector<std::size_t> positions;
    for (std::size_t i = 0; i < slots.size(); ++i) {
        if (slots[i].isRest) continue;
        // Every non-rest slot must parse again, and one bad stored text aborts the whole batch.
        auto chord = Chord::parse(slots[i].chord.original);
        if (!chord) throw std::runtime_error(invalidMessage);
        chords.push_back(std::move(*chord));
        positions.push_back(i);
    }
    detectDocumentKey(key, chords);
    // positions maps each chord back to its slot. For slots [C, rest, G], positions is [0, 2].
    for (std::size_t k = 0; k < chords.size(); ++k) slots[positions[k]].chord = documentChordFromChord(chords[k], key);
    if (key == *currentKey) {
        document.key = currentKey;
    } else {
        document.key = std::make_shared<KeySection const>(std::move(key));
    }
}

}  // namespace

DocumentMutationResult DocumentSession::applySlotEdits(std::vector<SlotEdit> const& edits,
                                                       std::shared_ptr<KeySection const> key,
                                                       std::shared_ptr<VoicingSection const> voicing,
                                                       std::shared_ptr<GestureSection const> gesture,
                                                       UserSettingsSection const& settings,
                                                       std::uint64_t baseRevision, std::string const& transactionId) {
    // The mutex is held for the whole call, so mutations run one at a time.
    std::lock_guard mutation(m_mutationMutex);
    // An empty list is refused before beginMutation runs.
    if (edits.empty()) return {nullptr, "invalid_slot_edits", "Slot edit list is empty"};
    ResolvedRevisionPtr base;
    // When beginMutation fails, its result is returned as is; otherwise base holds the revision
    // being edited.
    if (auto opened = beginMutation(baseRevision, transactionId, base); !opened.ok()) return opened;
    // The edited document is a copy, and the base revision is not changed before replaceDocument.
    ProjectDocument document = *base->document;
    ChangeImpact impact = ChangeImpact::none;
    try {
        ProjectDocument const& current = *base->document;
        // The key counts as changed only when one is given and differs from the current key; an
        // equal key keeps the current pointer.
        bool const keyChanged = key && !(*key == *current.key);
        if (keyChanged) document.key = key;
        bool const voicingChanged = voicing && !(*voicing == *current.voicing);
        // The auto-voicing rule is applied only when the new voicing section flips
        // autoVoiceLeading.
        bool const autoVoicingFlipped = voicingChanged && voicing->autoVoiceLeading != current.voicing->autoVoiceLeading;
        if (voicingChanged) document.voicing = voicing;
        // A supplied gesture section is stored without comparison and raises no impact.
        if (gesture) document.gesture = gesture;

        // The edits change this copy, so a failure leaves the current progression untouched.
        auto progression = std::make_shared<ProgressionSection>(*current.progression);
        // The impact starts at harmony when the key or voicing changed, and each applier can only
        // raise it.
        SlotEditBatch batch{*progression, document, collectSlotIds(progression->slots), *this,
                            keyChanged || voicingChanged ? ChangeImpact::harmony : ChangeImpact::none, false};
        // Edits run in list order and each sees the earlier ones, so an insert can be followed by
        // a chord edit on the inserted slot's id.
        for (auto const& edit : edits) applyOne(batch, edit);
        // Uniqueness is checked once, after all edits; an insert reusing an existing id fails
        // here.
        requireUniqueSlotIds(progression->slots);
        if (keyChanged || batch.structureChanged) {
            // Passing the base key lets respellChordSlots reuse that pointer when the spelled key
            // comes out equal to it.
            respellChordSlots(document, progression->slots, current.key, "Slot chord symbol is invalid");
        }
        // This runs after respelling, so it acts on the final chords.
        if (autoVoicingFlipped) applyAutoVoicingRule(progression->slots, voicing->autoVoiceLeading);
        // The text is rebuilt from the slots, so any stale parse error no longer applies.
        progression->input = progressionTextFromSlots(progression->slots);
        progression->parseError.reset();
        bool const inputChanged = progression->input != current.progression->input;
        document.progression = std::move(progression);
        // A structural batch whose rebuilt text equals the old text adds no log entry.
        if (batch.structureChanged && inputChanged) appendProgressionLog(document);
        impact = batch.impact;
    } catch (std::exception const& error) {
        // Any exception from the edits or the helpers becomes an invalid_slot_edits result, and
        // the document copy is dropped.
        return {nullptr, "invalid_slot_edits", error.what()};
    }
    return replaceDocument(base, std::move(document), settings, transactionId, impact);
}

}  // namespace tonquill
