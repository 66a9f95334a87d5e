/*
 * Converts project-document slots and their chords between JSON and DocumentSlot or DocumentChord.
 * Reading checks the required members and keeps absent optional members absent. It also records
 * the input's spelling and presence (legacyBassKey, gesturePresetIdPresent), so writing reproduces
 * them. Rest slots stop after the members shared by all slots. Writers add members to a JsonObject
 * in key order, and attack data goes through the documentAttack and documentAttackOrders codecs.
 */
#include "tonquill/document/document_slot.hpp"

#include <cmath>
#include <stdexcept>
#include <utility>

#include "tonquill/document/json_read.hpp"
#include "tonquill/document/json_write.hpp"

namespace tonquill {

using nlohmann::json;

namespace {

// Empty text leaves the member out entirely; it is never written as null.
void putOptional(JsonObject& object, char const* key, std::optional<std::string> const& text) {
    if (text) putMember(object, key, *text);
}

}  // namespace

DocumentChord documentChordFromJson(json const& value) {
    if (!value.is_object()) throw std::runtime_error("Document chord is invalid");
    // "original" is the one member a chord requires, and it must be a string; every other member
    // is optional.
    auto const original = value.find("original");
    if (original == value.end() || !original->is_string()) {
        throw std::runtime_error("Document chord is invalid");
    }
    DocumentChord chord;
    chord.original = original->get<std::string>();
    chord.root = readOptionalString(value, "root");
    chord.quality = readOptionalString(value, "quality");
    chord.symbol = readOptionalString(value, "symbol");
    chord.category = readOptionalString(value, "category");
    chord.roman = readOptionalString(value, "roman");
    // A null degree counts as absent, and any other non-number throws a type error naming
    // "number".
    if (auto const it = value.find("degree"); it != value.end() && !it->is_null()) {
        if (!it->is_number()) throwJsonTypeError("number", *it);
        chord.degree = it->get<double>();
    }
    // The bass was once stored as "bass". When only that key is present, it is read and flagged so
    // the writer emits "bass" again. When both keys exist, "bassNote" wins and "bass" is not
    // written back.
    if (!value.contains("bassNote") && value.contains("bass")) {
        chord.bassNote = readOptionalString(value, "bass");
        chord.legacyBassKey = true;
    } else {
        chord.bassNote = readOptionalString(value, "bassNote");
    }
    // An "intervals" member that is not an array is ignored. Each element is read with
    // readJsonInt32.
    if (auto const it = value.find("intervals"); it != value.end() && it->is_array()) {
        chord.intervals.reserve(it->size());
        for (json const& interval : *it) chord.intervals.push_back(readJsonInt32(interval));
    }
    return chord;
}

json documentChordToJson(DocumentChord const& chord) {
    JsonObject object;  // members added in key order
    // Exactly one of "bass" or "bassNote" is written, chosen by legacyBassKey. Both sort before
    // "category", so key order holds.
    if (chord.legacyBassKey) putOptional(object, "bass", chord.bassNote);
    if (!chord.legacyBassKey) putOptional(object, "bassNote", chord.bassNote);
    putOptional(object, "category", chord.category);
    if (chord.degree) putMember(object, "degree", *chord.degree);
    // An empty list is left out, and a missing member reads back as empty, so both round-trip to
    // the same slot.
    if (!chord.intervals.empty()) putMember(object, "intervals", chord.intervals);
    putMember(object, "original", chord.original);
    putOptional(object, "quality", chord.quality);
    putOptional(object, "roman", chord.roman);
    putOptional(object, "root", chord.root);
    putOptional(object, "symbol", chord.symbol);
    return toJson(std::move(object));
}

DocumentSlot documentSlotFromJson(json const& value) {
    if (!value.is_object()) throw std::runtime_error("Document slot is invalid");
    DocumentSlot slot;
    slot.id = readOptionalString(value, "id");
    slot.type = readOptionalString(value, "type");
    // Only a type equal to "rest" makes a rest; a missing or different type gives a chord slot.
    slot.isRest = slot.type && *slot.type == "rest";
    // "duration" is required: at() throws when it is missing, and get<double>() throws for a
    // non-number.
    slot.duration = value.at("duration").get<double>();
    // NaN fails the test !(duration > 0.0), as do 0, -1 and infinity; 0.25 passes.
    if (!std::isfinite(slot.duration) || !(slot.duration > 0.0)) {
        throw std::runtime_error("Document slot duration is invalid");
    }
    slot.lockState = readOptionalString(value, "lockState");
    // A rest carries no chord, velocity or attack. Such members in the input are ignored and are
    // not written back.
    if (slot.isRest) return slot;

    slot.chord = documentChordFromJson(value.at("chord"));
    slot.inversion = readOptionalInt(value, "inversion");
    slot.octaveShift = readOptionalInt(value, "octaveShift");
    slot.voicingStyle = readOptionalString(value, "voicingStyle");
    // A null counts as absent, and a non-boolean value throws.
    if (auto const it = value.find("isAutoVoiced"); it != value.end() && !it->is_null()) {
        slot.isAutoVoiced = it->get<bool>();
    }
    // "velocity", "attack" and "attackOrders" are required for chord slots, and at() throws if any
    // is missing.
    slot.velocity = readJsonInt32(value.at("velocity"));
    slot.attack = documentAttackFromJson(value.at("attack"));
    slot.attackOrders = documentAttackOrdersFromJson(value.at("attackOrders"));
    slot.gesturePresetId = readOptionalString(value, "gesturePresetId");
    // Presence is tracked apart from the value, so an explicit null round-trips as null and an
    // absent member stays absent.
    slot.gesturePresetIdPresent = value.contains("gesturePresetId");
    return slot;
}

json documentSlotToJson(DocumentSlot const& slot) {
    JsonObject object;
    putMember(object, "duration", slot.duration);
    putOptional(object, "id", slot.id);
    putOptional(object, "lockState", slot.lockState);
    putOptional(object, "type", slot.type);
    // This matches the reader: a rest writes only the shared members.
    if (slot.isRest) return toJson(std::move(object));

    putMember(object, "attack", documentAttackToJson(slot.attack));
    putMember(object, "attackOrders", documentAttackOrdersToJson(slot.attackOrders));
    putMember(object, "chord", documentChordToJson(slot.chord));
    if (slot.gesturePresetIdPresent) {
        // A member that was present but had no text is written back as an explicit null.
        putMember(object, "gesturePresetId", slot.gesturePresetId ? json(*slot.gesturePresetId) : json(nullptr));
    }
    if (slot.inversion) putMember(object, "inversion", *slot.inversion);
    if (slot.isAutoVoiced) putMember(object, "isAutoVoiced", *slot.isAutoVoiced);
    if (slot.octaveShift) putMember(object, "octaveShift", *slot.octaveShift);
    putMember(object, "velocity", slot.velocity);
    putOptional(object, "voicingStyle", slot.voicingStyle);
    return toJson(std::move(object));
}

}  // namespace tonquill
