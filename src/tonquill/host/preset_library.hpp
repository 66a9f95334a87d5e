// The preset library engine: one JSON file of up to 256 named presets of one kind, with load,
// create, update, rename and remove under a file lock, transaction ids, expected revisions and
// a verified atomic commit. The rhythm and gesture libraries are definitions of it; the host
// object builds one of each and the bridge calls their operations.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_set>

#include <nlohmann/json.hpp>

#include "tonquill/host/file_system.hpp"

namespace tonquill::host {

inline constexpr std::size_t kMaximumPresetCount = 256;

// What makes a library of one kind.
struct PresetLibraryDefinition {
    std::string noun;        // starts messages: "Rhythm preset"
    std::string codePrefix;  // starts error codes: "rhythm_preset"
    std::string fileName;    // "rhythm_presets.json"
    std::int32_t schemaVersion = 0;
    // Library JSON to its canonical form (migrating older schemas); throws when invalid.
    std::function<nlohmann::json(nlohmann::json const& library)> normalizeLibrary;
    // A new entry from id, canonical name and payload; throws when the payload is invalid.
    std::function<nlohmann::json(std::string const& id, std::string const& name, nlohmann::json const& payload)>
        makeEntry;
    // The entry rebuilt under a new canonical name.
    std::function<nlohmann::json(nlohmann::json const& entry, std::string const& name)> renameEntry;
};

// The outcome of one operation; fields an outcome does not set are empty.
struct PresetLibraryResult {
    bool ok = false;
    std::string libraryJson;  // the library as stored after the operation
    std::string message;
    std::string code;
    std::string entryJson;    // the entry create, update or rename produced
};

class PresetLibrary {
public:
    // Throws std::invalid_argument "Preset filesystem is required" or
    // "Preset library definition is incomplete".
    PresetLibrary(PresetLibraryDefinition definition, std::string path, std::shared_ptr<PresetFileSystem> files);
    PresetLibrary(PresetLibrary const&) = delete;
    PresetLibrary& operator=(PresetLibrary const&) = delete;

    // Every operation answers standard exceptions with a failed result whose code is the
    // StoreError's, or codePrefix + "_load_error" / "_create_error" / "_update_error" /
    // "_rename_error" / "_delete_error".
    PresetLibraryResult load();
    PresetLibraryResult create(std::string const& transactionId, std::string const& name,
                               std::string const& payloadJson);
    PresetLibraryResult update(std::string const& transactionId, std::string const& presetId,
                               std::string const& expectedRevision, std::string const& name,
                               std::string const& payloadJson);
    PresetLibraryResult rename(std::string const& transactionId, std::string const& presetId,
                               std::string const& expectedRevision, std::string const& name);
    PresetLibraryResult remove(std::string const& transactionId, std::string const& presetId,
                               std::string const& expectedRevision);

    PresetLibraryDefinition const& definition() const noexcept { return m_definition; }
    std::string const& path() const noexcept { return m_path; }

private:
    void claimTransactionId(std::string const& transactionId);
    nlohmann::json readLibrary();
    void commit(nlohmann::json const& library);
    std::size_t findEditableEntry(nlohmann::json const& library, std::string const& presetId,
                                  std::string const& expectedRevision) const;
    std::unique_ptr<PresetFileLock> lockLibrary();

    PresetLibraryDefinition m_definition;
    std::string m_path;
    std::shared_ptr<PresetFileSystem> m_files;
    std::mutex m_transactionMutex;
    std::unordered_set<std::string> m_usedTransactionIds;
    std::deque<std::string> m_transactionOrder;  // oldest first, at most 256
};

// Strict JSON (no comments) of a library file or a payload. A text that does not parse throws
// std::runtime_error with the parser's message, its quoted token cut as replies cut request
// input (echoedParserMessage), so a hostile file is never answered with itself.
nlohmann::json parsePresetJson(std::string const& text);

// HOME + "/Library/Application Support/Tonquill/" + fileName; throws "HOME is unavailable".
std::string presetLibraryPath(std::string const& fileName);

// A library of the definition at its path on the disk.
std::unique_ptr<PresetLibrary> makeNativePresetLibrary(PresetLibraryDefinition const& definition);

}  // namespace tonquill::host
