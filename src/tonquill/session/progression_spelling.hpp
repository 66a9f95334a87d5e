// Stored chords spelled in the document key, automatic key detection, the progression text of
// slots and the progression log. Used by the slot edits, progression replacement and setKey.
#pragma once

#include <vector>

#include "tonquill/document/document_slot.hpp"
#include "tonquill/document/key_section.hpp"
#include "tonquill/document/project_document.hpp"
#include "tonquill/theory/chord.hpp"

namespace tonquill {

// Throws "Document key root is invalid", "Chord root spelling is invalid", "Chord bass spelling
// is invalid" or the Roman numeral failure.
DocumentChord documentChordFromChord(Chord const& chord, KeySection const& key);

// Sets root, mode and scale type from the chords when the key's autoKey is on.
void detectDocumentKey(KeySection& key, std::vector<Chord> const& chords);

// "r" per rest and the chord's original per chord slot, joined by single spaces.
std::string progressionTextFromSlots(std::vector<DocumentSlot> const& slots);

// Appends the progression input to the log (at most 50 entries, no immediate repeat).
void appendProgressionLog(ProjectDocument& document);

// The first chord slot is not auto-voiced, later chord slots follow autoVoiceLeading.
void applyAutoVoicingRule(std::vector<DocumentSlot>& slots, bool autoVoiceLeading);

}  // namespace tonquill
