// Parsers of the structured members of document commands (slot edits, slot ids, generated items,
// transform replies) and the core requests built from a revision. Used by handleDocumentCommand.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tonquill/document/document_slot.hpp"
#include "tonquill/document/key_section.hpp"
#include "tonquill/document/progression_section.hpp"
#include "tonquill/document/user_settings_section.hpp"
#include "tonquill/session/slot_edit.hpp"

namespace tonquill {

// True when the value is an object holding every required key and no key outside both lists.
bool jsonHasAllowedKeys(nlohmann::json const& value, std::initializer_list<char const*> required,
                        std::initializer_list<char const*> optional) noexcept;

// Every parser below throws std::runtime_error with a fixed message on the first problem, or lets
// the JSON library's type and missing-member errors through.

// Slot edits one "apply_slot_edits" command may carry: every one of the nine edit kinds on each of
// the 128 slots a plan can hold still fits, so only hostile sizes are refused, before any is read.
inline constexpr std::size_t kMaxSlotEditsPerCommand = 9 * 128;

// The "edits" array of "apply_slot_edits", in array order; more than kMaxSlotEditsPerCommand
// throws "edits holds more than 1152 slot edits".
std::vector<SlotEdit> parseSlotEdits(nlohmann::json const& edits);

// A non-empty array of distinct non-empty strings, sorted byte-wise.
std::vector<std::string> parseSlotIds(nlohmann::json const& slotIds);

// The original text of every non-rest slot, in slot order.
nlohmann::json chordOriginalsForCore(ProgressionSection const& progression);

// Sets "spellingPreference" and "simplifyAccidentals" of a core request from the settings.
void addCoreSpellingSettings(nlohmann::json& request, UserSettingsSection const& settings);

// The "chords" of a transform reply as stored chords, each with "original" set to its "symbol".
std::vector<DocumentChord> parseTransformedChords(nlohmann::json const& chords);

// A copy of current with the key's root, mode and (when present) minor scale type; a
// transposition is added to the transpose offset, saturating at the int32 limits.
std::shared_ptr<KeySection const> parseTransformedKey(KeySection const& current, nlohmann::json const& key,
                                                      std::optional<std::int32_t> transposition);

// Generated items: the chord text of a chord item, none for a rest.
std::vector<std::optional<std::string>> parseGeneratedItems(nlohmann::json const& items);

}  // namespace tonquill
