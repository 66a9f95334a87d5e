/*
 * Gives the preset library engine its rhythm kind: each entry is checked against the project
 * document contract and its revision recomputed from name, length and events.
 * normalizeRhythmPresetLibrary sends schema 1 and 2 files through
 * migrateLegacyRhythmPresetLibrary, which gives every entry 16 steps and a schema-3 revision, and
 * otherwise rebuilds each schema-3 entry so ids are unique, names canonical and revisions match.
 * makeRhythmPresetEntry and renameRhythmPresetEntry serve new and renamed entries.
 * createRhythmPreset and updateRhythmPreset first build payload text from a length and an events
 * JSON text, then hand it to the engine's create or update.
 */
#include "tonquill/host/rhythm_preset_library.hpp"

#include <exception>
#include <stdexcept>
#include <unordered_set>

#include "tonquill/document/content_revision.hpp"
#include "tonquill/document/contract_check.hpp"
#include "tonquill/document/document_contract.hpp"
#include "tonquill/document/json_shape.hpp"
#include "tonquill/document/rhythm_event_normalization.hpp"
#include "tonquill/host/preset_id.hpp"
#include "tonquill/host/preset_name.hpp"

namespace tonquill::host {

namespace {

using nlohmann::json;

constexpr std::int32_t kSchemaVersion = 3;
// Schema 1 and 2 entries carry no length, so migration gives each one 16 steps.
constexpr std::int32_t kLegacyLengthSteps = 16;
char const* const kNoun = "Rhythm preset";

[[noreturn]] void fail(char const* message) { throw std::runtime_error(message); }

// Bounds come from the contract's rhythmPattern constraints; a non-integer or out-of-range value
// fails.
std::int32_t requireRhythmPresetLength(json const& value) {
    auto const& limits = projectDocumentContract().at("constraints").at("rhythmPattern");
    auto const length = detail::jsonIntegerWithin(value, readContractInt32(limits.at("minimumStepCount")),
                                                  readContractInt32(limits.at("maximumStepCount")));
    if (!length) fail("Rhythm preset length is invalid");
    return static_cast<std::int32_t>(*length);
}

json normalizeRhythmPresetEvents(json const& events, std::int32_t lengthSteps) {
    return normalizeRhythmEvents(events, lengthSteps, projectDocumentContract(), "Rhythm preset events");
}

// {schemaVersion: version, presets: at most 256} with nothing else.
bool hasLibraryShape(json const& library, std::int32_t version) {
    // A missing or extra top-level key fails, and schemaVersion must be exactly the given integer.
    if (!jsonHasExactKeys(library, {"schemaVersion", "presets"})) return false;
    auto const& schema = library.at("schemaVersion");
    auto const& presets = library.at("presets");
    return detail::jsonIntegerWithin(schema, version, version).has_value() && presets.is_array() &&
           presets.size() <= kMaximumPresetCount;
}

// The stored name must already be canonical; the name rules' own messages come first.
void requireCanonicalName(std::string const& name) {
    // canonicalPresetName runs first, so its own errors surface; only a name that passes yet
    // differs, such as one with a trailing space, gets this message.
    if (canonicalPresetName(name, kNoun) != name) fail("Rhythm preset name is not canonical");
}

json makeEntry(std::string const& id, std::string const& name, std::int32_t lengthSteps, json events,
               std::string revision) {
    json entry = json::object();
    entry["id"] = id;
    entry["name"] = name;
    entry["revision"] = std::move(revision);
    entry["lengthSteps"] = lengthSteps;
    entry["events"] = std::move(events);
    return entry;
}

json libraryOf(json presets) {
    json library = json::object();
    library["schemaVersion"] = kSchemaVersion;
    library["presets"] = std::move(presets);
    return library;
}

// The id must be a string in the preset id form; name and revision only need to be strings here,
// as their content is checked afterwards.
bool hasTextMembers(json const& entry) {
    auto const& id = entry.at("id");
    return id.is_string() && isValidPresetId(id.get_ref<std::string const&>()) && entry.at("name").is_string() &&
           entry.at("revision").is_string();
}

json migrateLegacyRhythmPresetLibrary(json const& library, std::int32_t version) {
    if (!hasLibraryShape(library, version)) fail("Rhythm preset library has an unsupported schema");
    json presets = json::array();
    std::unordered_set<std::string> ids;
    for (auto const& entry : library.at("presets")) {
        // A legacy entry must have exactly these four keys, so one that already holds lengthSteps
        // fails.
        if (!jsonHasExactKeys(entry, {"id", "name", "events", "revision"}) || !hasTextMembers(entry)) {
            fail("Rhythm preset library contains an invalid legacy entry");
        }
        auto const& id = entry.at("id").get_ref<std::string const&>();
        // A repeated id fails the whole library rather than keeping the first.
        if (!ids.insert(id).second) fail("Rhythm preset library contains duplicate IDs");
        auto const& name = entry.at("name").get_ref<std::string const&>();
        requireCanonicalName(name);
        json events = normalizeRhythmPresetEvents(entry.at("events"), kLegacyLengthSteps);
        auto const& revision = entry.at("revision").get_ref<std::string const&>();
        // Version 1 revisions cover only the events, version 2 the name and events; the stored
        // value must match this recomputation before the entry is rewritten.
        std::string const expected =
            version == 1 ? legacyRhythmPresetRevision(events) : legacyNamedRhythmPresetRevision(name, events);
        if (!isValidPresetRevision(revision) || revision != expected) {
            fail("Rhythm preset legacy revision does not match its contents");
        }
        // The new revision covers name, 16 steps and events, so each migrated entry passes the
        // schema-3 check on the next load.
        std::string newRevision = rhythmPresetRevision(name, kLegacyLengthSteps, events);
        presets.push_back(makeEntry(id, name, kLegacyLengthSteps, std::move(events), std::move(newRevision)));
    }
    return libraryOf(std::move(presets));
}

// Only the payload build is guarded: events text that does not parse becomes a failed result
// carrying errorCode, while the operation's own failures are answered by the engine.
template <typename Operation>
PresetLibraryResult withPayload(char const* errorCode, std::int32_t lengthSteps, std::string const& eventsJson,
                                Operation&& operation) {
    std::string payload;
    try {
        payload = makeRhythmPresetPayload(lengthSteps, eventsJson);
    } catch (std::exception const& error) {
        PresetLibraryResult result;
        result.message = error.what();
        result.code = errorCode;
        return result;
    }
    return operation(payload);
}

}  // namespace

// Built once on first call and shared by every library made from it.
PresetLibraryDefinition const& rhythmPresetLibraryDefinition() {
    static PresetLibraryDefinition const definition{kNoun,
                                                    "rhythm_preset",
                                                    "rhythm_presets.json",
                                                    kSchemaVersion,
                                                    normalizeRhythmPresetLibrary,
                                                    makeRhythmPresetEntry,
                                                    renameRhythmPresetEntry};
    return definition;
}

std::unique_ptr<PresetLibrary> makeRhythmPresetLibrary() {
    return makeNativePresetLibrary(rhythmPresetLibraryDefinition());
}

json normalizeRhythmPresetLibrary(json const& library) {
    if (library.is_object()) {
        auto const schema = library.find("schemaVersion");
        if (schema != library.end()) {
            // Anything but a number or boolean fails with the JSON library's type error. A
            // fraction or boolean would be refused by either path; it never selects a migration.
            if (!schema->is_number() && !schema->is_boolean()) static_cast<void>(schema->get<std::int64_t>());
            // Versions 1 and 2 migrate; 3 and any other value fall through to the shape check,
            // which refuses all but 3.
            if (auto const version = detail::jsonIntegerWithin(*schema, 1, 2)) {
                return migrateLegacyRhythmPresetLibrary(library, static_cast<std::int32_t>(*version));
            }
        }
    }
    if (!hasLibraryShape(library, kSchemaVersion)) fail("Rhythm preset library has an unsupported schema");
    json presets = json::array();
    std::unordered_set<std::string> ids;
    for (auto const& entry : library.at("presets")) {
        if (!jsonHasExactKeys(entry, {"id", "name", "revision", "lengthSteps", "events"}) || !hasTextMembers(entry)) {
            fail("Rhythm preset library contains an invalid entry");
        }
        auto const& id = entry.at("id").get_ref<std::string const&>();
        if (!ids.insert(id).second) fail("Rhythm preset library contains duplicate IDs");
        auto const& name = entry.at("name").get_ref<std::string const&>();
        requireCanonicalName(name);
        // Events are normalized against this entry's own length, so an 8-step pattern is checked
        // against 8.
        std::int32_t const lengthSteps = requireRhythmPresetLength(entry.at("lengthSteps"));
        json events = normalizeRhythmPresetEvents(entry.at("events"), lengthSteps);
        auto const& revision = entry.at("revision").get_ref<std::string const&>();
        if (!isValidPresetRevision(revision)) fail("Rhythm preset library contains an invalid revision");
        // The revision is recomputed from the normalized events, so a revision stored for any
        // other form fails.
        if (rhythmPresetRevision(name, lengthSteps, events) != revision) {
            fail("Rhythm preset revision does not match its contents");
        }
        // The stored revision is kept, as it equals the recomputed one.
        presets.push_back(makeEntry(id, name, lengthSteps, std::move(events), revision));
    }
    return libraryOf(std::move(presets));
}

json makeRhythmPresetEntry(std::string const& id, std::string const& name, json const& payload) {
    // The payload must hold exactly lengthSteps and events; any other key fails.
    if (!jsonHasExactKeys(payload, {"lengthSteps", "events"})) fail("Rhythm preset payload is invalid");
    std::int32_t const lengthSteps = requireRhythmPresetLength(payload.at("lengthSteps"));
    json events = normalizeRhythmPresetEvents(payload.at("events"), lengthSteps);
    // The revision covers the name, so renaming must rebuild it.
    std::string revision = rhythmPresetRevision(name, lengthSteps, events);
    return makeEntry(id, name, lengthSteps, std::move(events), std::move(revision));
}

// Reuses makeRhythmPresetEntry with the entry's own length and events, so the id stays and only
// the name and revision change.
json renameRhythmPresetEntry(json const& entry, std::string const& name) {
    return makeRhythmPresetEntry(entry.at("id").get<std::string>(), name,
                                 {{"lengthSteps", entry.at("lengthSteps")}, {"events", entry.at("events")}});
}

std::string makeRhythmPresetPayload(std::int32_t lengthSteps, std::string const& eventsJson) {
    // Strict parsing throws on bad text; the length is not checked here but when
    // makeRhythmPresetEntry reads the payload.
    json const events = parsePresetJson(eventsJson);
    return json{{"lengthSteps", lengthSteps}, {"events", events}}.dump();
}

PresetLibraryResult createRhythmPreset(PresetLibrary& library, std::string const& transactionId,
                                       std::string const& name, std::int32_t lengthSteps,
                                       std::string const& eventsJson) {
    // The lambda runs inside withPayload before it returns, so the referenced arguments are still
    // alive.
    return withPayload("rhythm_preset_create_error", lengthSteps, eventsJson, [&](std::string const& payload) {
        return library.create(transactionId, name, payload);
    });
}

PresetLibraryResult updateRhythmPreset(PresetLibrary& library, std::string const& transactionId,
                                       std::string const& presetId, std::string const& expectedRevision,
                                       std::string const& name, std::int32_t lengthSteps,
                                       std::string const& eventsJson) {
    return withPayload("rhythm_preset_update_error", lengthSteps, eventsJson, [&](std::string const& payload) {
        return library.update(transactionId, presetId, expectedRevision, name, payload);
    });
}

}  // namespace tonquill::host
