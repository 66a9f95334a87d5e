/*
 * Reads and writes the whole project document. Reading accepts only an object whose schemaVersion
 * equals the contract's, then decodes every section through its own reader, each one required by
 * at(), and lets any failure propagate. Writing emits every section plus a fixed clipIdentity
 * object that is not taken from the document.
 */
#include "tonquill/document/project_document.hpp"

#include <stdexcept>

#include "tonquill/document/document_contract.hpp"
#include "tonquill/document/json_read.hpp"

namespace tonquill {

using nlohmann::json;

namespace {

[[noreturn]] void throwWrongSchema() {
    throw std::runtime_error("DocumentSession requires the current project schema");
}

// Every member is null except sessionSlotIdx, which is -1. The object is built fresh on each
// write.
json clipIdentityPlaceholder() {
    return json{{"mainClipId", nullptr},      {"bassClipId", nullptr},
                {"mainTrackId", nullptr},     {"bassTrackId", nullptr},
                {"destination", nullptr},     {"sessionSlotIdx", -1},
                {"ownerDeviceId", nullptr},   {"mainClipFingerprint", nullptr},
                {"bassClipFingerprint", nullptr}, {"mainClipStartTime", nullptr}};
}

}  // namespace

ProjectDocument projectDocumentFromJson(json const& value) {
    if (!value.is_object()) throwWrongSchema();
    auto const version = value.find("schemaVersion");
    // A missing version reads as -1. Other values convert through readJsonInt32, so a float or
    // boolean that converts to the current version is accepted. Every mismatch gives the same
    // schema message.
    std::int32_t const schemaVersion = version == value.end() ? -1 : readJsonInt32(*version);
    if (schemaVersion != readContractInt32(projectDocumentContract().at("schemaVersion"))) {
        throwWrongSchema();
    }
    ProjectDocument document;
    document.schemaVersion = schemaVersion;
    // Sections are read in this order, so the first malformed one is the error reported.
    // "clipIdentity" is never read back.
    document.progression = progressionSectionFromJson(value.at("progression"));
    document.progressionLog = progressionLogSectionFromJson(value.at("progressionLog"));
    document.key = keySectionFromJson(value.at("key"));
    document.voicing = voicingSectionFromJson(value.at("voicing"));
    document.rhythm = rhythmSectionFromJson(value.at("rhythm"));
    document.gesture = gestureSectionFromJson(value.at("gesture"));
    document.bassSplit = bassSplitSectionFromJson(value.at("bassSplit"));
    document.clipSync = clipSyncSectionFromJson(value.at("clipSync"));
    return document;
}

json projectDocumentToJson(ProjectDocument const& document) {
    return json{{"schemaVersion", document.schemaVersion},
                {"progression", progressionSectionToJson(*document.progression)},
                {"progressionLog", progressionLogSectionToJson(*document.progressionLog)},
                {"key", keySectionToJson(*document.key)},
                {"voicing", voicingSectionToJson(*document.voicing)},
                {"rhythm", rhythmSectionToJson(*document.rhythm)},
                {"gesture", gestureSectionToJson(*document.gesture)},
                {"bassSplit", bassSplitSectionToJson(*document.bassSplit)},
                {"clipSync", clipSyncSectionToJson(*document.clipSync)},
                {"clipIdentity", clipIdentityPlaceholder()}};
}

}  // namespace tonquill
