/*
 * Implements the nine slot-edit appliers. Each one changes the batch's progression copy in place
 * and raises batch.impact; insert, remove, reorder and set-chord also call markStructure so that
 * applySlotEdits respells chords afterwards. The multi-slot edits run through forListedSlots,
 * which requires a non-empty id list, visits the matching slots in progression order, can refuse
 * rests, and throws unless the number of matched slots equals the list length. A failure throws
 * std::runtime_error through fail, sometimes after slots are already changed; applySlotEdits then
 * discards the whole copy. The lock edit raises no impact at all.
 */
#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "tonquill/session/progression_spelling.hpp"
#include "tonquill/session/slot_edit_batch.hpp"
#include "tonquill/session/slot_helpers.hpp"

namespace tonquill {

namespace {

[[noreturn]] void fail(char const* message) { throw std::runtime_error(message); }

// Whether a slot is listed: a scan of a short id list, a hash lookup in a long one.
class ListedIds {
public:
    // The hash set holds string_views into the caller's id strings, so the id vector must outlive
    // this object. With 16 ids or fewer the set stays empty and contains scans the list; 17 ids
    // build the set.
    explicit ListedIds(std::vector<std::string> const& ids) : m_ids(ids) {
        if (ids.size() > 16) m_set.insert(ids.begin(), ids.end());
    }
    bool contains(DocumentSlot const& slot) const {
        // A slot without an id never counts as listed.
        if (!slot.id) return false;
        if (!m_set.empty()) return m_set.contains(*slot.id);
        return std::find(m_ids.begin(), m_ids.end(), *slot.id) != m_ids.end();
    }

private:
    std::vector<std::string> const& m_ids;
    std::unordered_set<std::string_view> m_set;
};

void requireIds(std::vector<std::string> const& ids) {
    if (ids.empty()) fail("Slot edit requires at least one slot ID");
}

void requireMatched(std::size_t matched, std::vector<std::string> const& ids) {
    if (matched != ids.size()) fail("Slot edit references an unknown slot ID");
}

// Visits every listed slot in slot order; rest slots are refused with restMessage when given.
template <typename Apply>
void forListedSlots(SlotEditBatch& batch, std::vector<std::string> const& ids, char const* restMessage, Apply apply) {
    // An empty id list fails before any slot is touched.
    requireIds(ids);
    ListedIds const listed(ids);
    std::size_t matched = 0;
    for (auto& slot : batch.progression.slots) {
        if (!listed.contains(slot)) continue;
        // The rest check runs before apply, but earlier listed slots may already be changed when
        // this throws.
        if (restMessage && slot.isRest) fail(restMessage);
        apply(slot);
        ++matched;
    }
    // Duplicate ids make this fail: for ["a", "a"], slot a matches once, so 1 is not equal to 2.
    requireMatched(matched, ids);
}

// Raising the impact to harmony and setting the flag makes applySlotEdits respell every chord slot
// once all edits have run.
void markStructure(SlotEditBatch& batch) {
    batch.impact = raiseImpact(batch.impact, ChangeImpact::harmony);
    batch.structureChanged = true;
}

}  // namespace

// markStructure runs before the range check, which does no harm because a throw discards the
// batch. An index equal to the slot count appends.
void applyInsertSlotEdit(SlotEditBatch& batch, InsertSlotEdit const& edit) {
    markStructure(batch);
    auto& slots = batch.progression.slots;
    if (edit.index > slots.size()) fail("Slot insertion index is out of range");
    DocumentSlot slot = edit.slot;
    // A supplied id is added without a clash check; a duplicate is caught later by
    // requireUniqueSlotIds in applySlotEdits.
    if (slot.id && !slot.id->empty()) {
        batch.ids.insert(*slot.id);
    } else {
        slot.id = batch.session.allocateSlotId(batch.ids);
    }
    // A rest keeps its chord fields as given. A chord slot must have a chord.original that parses,
    // and it is spelled in the batch document's key, which is the new key when the command changes
    // it.
    if (!slot.isRest) {
        auto const chord = Chord::parse(slot.chord.original);
        if (!chord) fail("Inserted slot chord symbol is invalid");
        setSlotTypeChord(slot.type);
        slot.chord = documentChordFromChord(*chord, *batch.document.key);
    }
    slots.insert(slots.begin() + static_cast<std::ptrdiff_t>(edit.index), std::move(slot));
}

void applyRemoveSlotsEdit(SlotEditBatch& batch, RemoveSlotsEdit const& edit) {
    markStructure(batch);
    auto& slots = batch.progression.slots;
    std::size_t const before = slots.size();
    ListedIds const listed(edit.slotIds);
    // erase_if removes every slot whose id is listed, so duplicate ids in the list cannot remove a
    // slot twice.
    std::erase_if(slots, [&](DocumentSlot const& slot) { return listed.contains(slot); });
    // For ["a", "x"] with x unknown, a is removed and 1 is not equal to 2, so this throws. An
    // empty list removes nothing and passes.
    if (before - slots.size() != edit.slotIds.size()) fail("Slot removal references an unknown slot ID");
}

void applyReorderSlotsEdit(SlotEditBatch& batch, ReorderSlotsEdit const& edit) {
    markStructure(batch);
    auto& slots = batch.progression.slots;
    // The count check plus erasing each id after use makes the list a permutation. For slots [a,
    // b, c], [c, a, b] is accepted, while [a, a, b] fails at the second a.
    if (edit.slotIds.size() != slots.size()) fail("Slot reorder must name every slot exactly once");
    std::unordered_map<std::string, std::size_t> filed;
    for (std::size_t i = 0; i < slots.size(); ++i) {
        // A slot without an id is never filed, so any full-length list must then name an unknown
        // id and fail. With duplicate slot ids, emplace keeps the first index.
        if (slots[i].id) filed.emplace(*slots[i].id, i);
    }
    std::vector<DocumentSlot> reordered;
    reordered.reserve(slots.size());
    for (auto const& id : edit.slotIds) {
        auto it = filed.find(id);
        if (it == filed.end()) fail("Slot reorder contains an unknown or duplicate ID");
        reordered.push_back(std::move(slots[it->second]));
        filed.erase(it);
    }
    slots = std::move(reordered);
}

void applySetSlotChordEdit(SlotEditBatch& batch, SetSlotChordEdit const& edit) {
    markStructure(batch);
    // The symbol is parsed once, before any slot is searched.
    auto const chord = Chord::parse(edit.symbol);
    if (!chord) fail("Slot chord symbol is invalid");
    std::size_t matched = 0;
    for (auto& slot : batch.progression.slots) {
        if (!slot.id || *slot.id != edit.slotId) continue;
        // A matching rest becomes a chord slot; its other fields stay as they were.
        slot.isRest = false;
        setSlotTypeChord(slot.type);
        slot.chord = documentChordFromChord(*chord, *batch.document.key);
        ++matched;
    }
    // Exactly one slot must match; two slots sharing the id also fail here.
    if (matched != 1) fail("Slot edit references an unknown slot ID");
}

void applySetSlotDurationEdit(SlotEditBatch& batch, SetSlotDurationEdit const& edit) {
    batch.impact = raiseImpact(batch.impact, ChangeImpact::performance);
    // The upper bound refuses lengths no phrase could play; stored documents are not held to it.
    if (!std::isfinite(edit.duration) || !(edit.duration > 0.0) || edit.duration > kMaxSlotEditDurationBeats) {
        fail("Slot duration is invalid");
    }
    // Rests may take durations. Examples: 4096 is accepted, while 4096.5, 0 and NaN are refused
    // above.
    forListedSlots(batch, edit.slotIds, nullptr, [&](DocumentSlot& slot) { slot.duration = edit.duration; });
}

void applySetSlotVoicingEdit(SlotEditBatch& batch, SetSlotVoicingEdit const& edit) {
    batch.impact = raiseImpact(batch.impact, ChangeImpact::harmony);
    forListedSlots(batch, edit.slotIds, "Rest slots do not have voicing settings", [&](DocumentSlot& slot) {
        // Only the fields present in the edit are copied. An edit with all four empty still checks
        // the ids and refuses rests.
        if (edit.inversion) slot.inversion = edit.inversion;
        if (edit.octaveShift) slot.octaveShift = edit.octaveShift;
        if (edit.voicingStyle) slot.voicingStyle = edit.voicingStyle;
        if (edit.isAutoVoiced) slot.isAutoVoiced = edit.isAutoVoiced;
    });
}

void applySetSlotVelocityEdit(SlotEditBatch& batch, SetSlotVelocityEdit const& edit) {
    batch.impact = raiseImpact(batch.impact, ChangeImpact::performance);
    // Only values from 1 to 127 pass, so 0 is refused.
    if (edit.velocity < 1 || edit.velocity > 127) fail("Slot velocity is invalid");
    forListedSlots(batch, edit.slotIds, "Rest slots do not have velocity",
                   [&](DocumentSlot& slot) { slot.velocity = edit.velocity; });
}

void applySetSlotGestureEdit(SlotEditBatch& batch, SetSlotGestureEdit const& edit) {
    batch.impact = raiseImpact(batch.impact, ChangeImpact::performance);
    forListedSlots(batch, edit.slotIds, "Rest slots do not have gestures", [&](DocumentSlot& slot) {
        // Attack and attack orders are always overwritten.
        slot.attack = edit.attack;
        slot.attackOrders = edit.attackOrders;
        // With the flag set and gesturePresetId empty, the preset is cleared but still marked
        // present. Without the flag, the preset is left alone.
        if (edit.hasGesturePresetId) {
            slot.gesturePresetId = edit.gesturePresetId;
            slot.gesturePresetIdPresent = true;
        }
    });
}

void applySetSlotLockEdit(SlotEditBatch& batch, SetSlotLockEdit const& edit) {
    // Any of the three accepted strings passes, and the structure flag is left untouched.
    if (edit.lockState != "none" && edit.lockState != "full" && edit.lockState != "shape") {
        fail("Slot lock state is invalid");
    }
    forListedSlots(batch, edit.slotIds, nullptr, [&](DocumentSlot& slot) { slot.lockState = edit.lockState; });
}

}  // namespace tonquill
