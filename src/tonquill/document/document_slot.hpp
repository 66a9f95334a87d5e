// One chord or rest slot of the progression and its stored chord, with their JSON codec; used
// by the progression codec, the session's slot edits and patches, and the renderer.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tonquill/document/attack.hpp"

namespace tonquill {

// The chord of a chord slot. Chords read from JSON keep exactly the members the JSON had.
struct DocumentChord {
    std::string original;                 // the symbol as written
    std::optional<std::string> root;      // spelled in the document key
    std::optional<std::string> quality;   // canonical quality symbol
    std::optional<std::string> symbol;    // spelled display symbol
    std::optional<std::string> category;  // quality family
    std::optional<std::string> roman;
    std::optional<double> degree;         // scale degree 1-7, 0 off the scale
    std::optional<std::string> bassNote;  // spelled slash bass
    bool legacyBassKey = false;           // the bass note lives under the older name "bass"
    std::vector<std::int32_t> intervals;

    bool operator==(DocumentChord const&) const = default;
};

// One slot. isRest is true exactly when type is "rest"; a rest slot keeps every chord member at
// its default. duration is finite and greater than 0.
struct DocumentSlot {
    std::optional<std::string> id;
    std::optional<std::string> type;  // "chord" | "rest"; other texts make a chord slot
    bool isRest = false;
    double duration = 4.0;            // beats
    std::optional<std::string> lockState;
    DocumentChord chord;
    std::optional<std::int32_t> inversion;
    std::optional<std::int32_t> octaveShift;
    std::optional<std::string> voicingStyle;
    std::optional<bool> isAutoVoiced;
    std::int32_t velocity = 100;
    AttackSpec attack;
    std::vector<AttackOrderPage> attackOrders;
    std::optional<std::string> gesturePresetId;
    bool gesturePresetIdPresent = false;  // the member is written (possibly as null) when set

    bool operator==(DocumentSlot const&) const = default;
};

// Throws "Document slot is invalid" for a non-object, "Document slot duration is invalid" for a
// duration that is not finite and positive, the chord and attack messages for those members,
// and the JSON library's errors for missing or mistyped members.
DocumentSlot documentSlotFromJson(nlohmann::json const& value);
nlohmann::json documentSlotToJson(DocumentSlot const& slot);

// Throws "Document chord is invalid" unless the value is an object with a string "original".
DocumentChord documentChordFromJson(nlohmann::json const& value);
nlohmann::json documentChordToJson(DocumentChord const& chord);

}  // namespace tonquill
