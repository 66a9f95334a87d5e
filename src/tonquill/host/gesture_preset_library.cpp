/*
 * Defines the gesture kind of the generic preset library: its noun, code prefix, file name, schema
 * version and the three callbacks that normalize a library, build an entry and rename one. Loading
 * goes through normalizeGesturePresetLibrary, which checks the outer shape and then each entry's
 * keys, id, canonical name, gesture and revision, and rebuilds a canonical object. Creating and
 * renaming both go through makeGesturePresetEntry, so the revision is always recomputed from the
 * name and the normalized gesture.
 */
#include "tonquill/host/gesture_preset_library.hpp"

#include <cstdint>
#include <stdexcept>
#include <unordered_set>

#include "tonquill/document/content_revision.hpp"
#include "tonquill/document/contract_check.hpp"
#include "tonquill/document/document_contract.hpp"
#include "tonquill/document/gesture_snapshot.hpp"
#include "tonquill/document/json_shape.hpp"
#include "tonquill/host/preset_id.hpp"
#include "tonquill/host/preset_name.hpp"

namespace tonquill::host {

namespace {

using nlohmann::json;

constexpr std::int32_t kSchemaVersion = 1;
char const* const kNoun = "Gesture preset";

// Errors here are plain std::runtime_error, so the library engine reports them under its
// prefix-plus-operation default code rather than a specific store code.
[[noreturn]] void fail(char const* message) { throw std::runtime_error(message); }

// Normalizes the snapshot, then refuses any whose attack mode is not "advanced". at() throws when
// attack or mode is absent, which also fails the entry.
json checkedGesture(json const& payload) {
    json gesture = normalizeGesturePresetSnapshot(payload);
    if (gesture.at("attack").at("mode") != "advanced") fail("Gesture presets must use Advanced mode");
    return gesture;
}

// Assembles exactly the four keys that normalizeGesturePresetLibrary demands of each entry, and
// nothing more.
json entryOf(std::string const& id, std::string const& name, std::string revision, json gesture) {
    json entry = json::object();
    entry["id"] = id;
    entry["name"] = name;
    entry["revision"] = std::move(revision);
    entry["gesture"] = std::move(gesture);
    return entry;
}

}  // namespace

// A function-local static, so every library built from it shares one definition, made on the first
// call.
PresetLibraryDefinition const& gesturePresetLibraryDefinition() {
    static PresetLibraryDefinition const definition{kNoun,
                                                    "gesture_preset",
                                                    "gesture_presets.json",
                                                    kSchemaVersion,
                                                    normalizeGesturePresetLibrary,
                                                    makeGesturePresetEntry,
                                                    renameGesturePresetEntry};
    return definition;
}

std::unique_ptr<PresetLibrary> makeGesturePresetLibrary() {
    return makeNativePresetLibrary(gesturePresetLibraryDefinition());
}

json normalizeGesturePresetSnapshot(json const& gesture) {
    return normalizeGestureSnapshot(gesture, projectDocumentContract(), kNoun);
}

json normalizeGesturePresetLibrary(json const& library) {
    // Only schemaVersion 1 passes (the allowed range is 1 to 1). The presets array may hold at
    // most kMaximumPresetCount entries, and no other top-level key is allowed.
    bool const shaped = jsonHasExactKeys(library, {"schemaVersion", "presets"}) &&
                        detail::jsonIntegerWithin(library.at("schemaVersion"), kSchemaVersion, kSchemaVersion) &&
                        library.at("presets").is_array() && library.at("presets").size() <= kMaximumPresetCount;
    if (!shaped) fail("Gesture preset library has an unsupported schema");

    json presets = json::array();
    // Ids seen so far. A repeated id fails the whole library instead of one entry being dropped.
    std::unordered_set<std::string> ids;
    for (auto const& entry : library.at("presets")) {
        if (!jsonHasExactKeys(entry, {"id", "name", "revision", "gesture"}) || !entry.at("id").is_string() ||
            !isValidPresetId(entry.at("id").get_ref<std::string const&>()) || !entry.at("name").is_string() ||
            !entry.at("revision").is_string()) {
            fail("Gesture preset library contains an invalid entry");
        }
        auto const& id = entry.at("id").get_ref<std::string const&>();
        if (!ids.insert(id).second) fail("Gesture preset library contains duplicate IDs");
        auto const& name = entry.at("name").get_ref<std::string const&>();
        // Canonicalizing must leave the stored name as it is; a name that would change is refused,
        // not rewritten.
        if (canonicalPresetName(name, kNoun) != name) fail("Gesture preset name is not canonical");
        json gesture = checkedGesture(entry.at("gesture"));
        auto const& revision = entry.at("revision").get_ref<std::string const&>();
        // The stored revision must be well formed and equal to the one recomputed from the name
        // and normalized gesture. A file edited by hand without updating the revision therefore
        // fails to load.
        if (!isValidPresetRevision(revision) || presetRevision(name, gesture) != revision) {
            fail("Gesture preset revision does not match its contents");
        }
        // Each entry is rebuilt from its checked parts, so the result carries the normalized
        // gesture rather than the input's.
        presets.push_back(entryOf(id, name, revision, std::move(gesture)));
    }
    // Rebuilt from scratch so that the engine can compare it with its input by value and spot any
    // non-canonical difference.
    json canonical = json::object();
    canonical["schemaVersion"] = kSchemaVersion;
    canonical["presets"] = std::move(presets);
    return canonical;
}

json makeGesturePresetEntry(std::string const& id, std::string const& name, json const& payload) {
    json gesture = checkedGesture(payload);
    std::string revision = presetRevision(name, gesture);
    return entryOf(id, name, std::move(revision), std::move(gesture));
}

// Keeps the id and stored gesture and recomputes the revision, so the revision changes even when
// only the name does.
json renameGesturePresetEntry(json const& entry, std::string const& name) {
    return makeGesturePresetEntry(entry.at("id").get<std::string>(), name, entry.at("gesture"));
}

}  // namespace tonquill::host
