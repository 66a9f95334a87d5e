/*
 * Runs the generic preset library engine. Each editing operation claims a transaction id, takes
 * the file lock, reads and normalizes the library, edits its JSON, commits it through a verified
 * replace and returns the dumped library. guarded turns any std::exception into a failed result
 * whose code is either the StoreError's own code or the kind's prefix plus an operation suffix.
 * Reading repairs a non-canonical file by committing its canonical form, and commit refuses any
 * library the kind's normalizer would change. The kind's definition supplies the noun, the file
 * name and the callbacks that validate and build entries.
 */
#include "tonquill/host/preset_library.hpp"

#include <cstdlib>
#include <exception>
#include <stdexcept>
#include <string>
#include <utility>

#include "tonquill/document/echoed_input.hpp"
#include "tonquill/document/sendable_text.hpp"
#include "tonquill/host/native_file_system.hpp"
#include "tonquill/host/preset_id.hpp"
#include "tonquill/host/preset_name.hpp"
#include "tonquill/host/store_error.hpp"
#include "tonquill/host/verified_replace.hpp"

namespace tonquill::host {

namespace {

using nlohmann::json;

// How many recent transaction ids are remembered. Once 256 newer ids have been claimed, an older
// id may be claimed again.
constexpr std::size_t kRememberedTransactionIds = 256;
// The same cap as document command ids: 256 remembered ids then stay within 64 KiB per library.
constexpr std::size_t kMaxTransactionIdBytes = 256;
// A clash between random ids is very unlikely, so this cap only bounds the retry loop.
constexpr int kPresetIdAttempts = 16;

// A StoreError keeps its own code; any other exception, including json errors thrown by at(), gets
// defaultCode.
PresetLibraryResult makeStoreFailure(std::exception const& error, std::string defaultCode) {
    PresetLibraryResult result;
    result.message = replaceInvalidUtf8(error.what());  // a reply carries it
    auto const* storeError = dynamic_cast<StoreError const*>(&error);
    result.code = storeError != nullptr ? storeError->code() : std::move(defaultCode);
    return result;
}

// For example, a runtime_error inside create for the gesture kind yields a failed result with code
// "gesture_preset_create_error".
template <typename Operation>
PresetLibraryResult guarded(std::string const& codePrefix, char const* suffix, Operation&& operation) {
    try {
        return operation();
    } catch (std::exception const& error) {
        return makeStoreFailure(error, codePrefix + suffix);
    }
}

// Carries the whole library dumped, plus the touched entry when there is one; remove passes none.
PresetLibraryResult success(json const& library, json const* entry) {
    PresetLibraryResult result;
    result.ok = true;
    result.libraryJson = library.dump();
    if (entry != nullptr) result.entryJson = entry->dump();
    return result;
}

// Draws again whenever a random id is already used by an entry, and throws after 16 clashes in a
// row.
std::string newPresetId(json const& presets, std::string const& noun) {
    for (int attempt = 0; attempt < kPresetIdAttempts; ++attempt) {
        std::string id = randomPresetId();
        bool taken = false;
        for (auto const& entry : presets) {
            if (entry.at("id") == id) {
                taken = true;
                break;
            }
        }
        if (!taken) return id;
    }
    throw std::runtime_error("Could not generate a unique " + noun + " ID");
}

}  // namespace

// Checks up front that the file port and every definition field are present, so later operations
// call them without further checks.
PresetLibrary::PresetLibrary(PresetLibraryDefinition definition, std::string path,
                             std::shared_ptr<PresetFileSystem> files)
    : m_definition(std::move(definition)), m_path(std::move(path)), m_files(std::move(files)) {
    if (!m_files) throw std::invalid_argument("Preset filesystem is required");
    if (m_definition.noun.empty() || m_definition.codePrefix.empty() || m_definition.fileName.empty() ||
        !m_definition.normalizeLibrary || !m_definition.makeEntry || !m_definition.renameEntry) {
        throw std::invalid_argument("Preset library definition is incomplete");
    }
}

// Length is checked before the mutex is taken. Every operation claims its id before taking the
// lock, so a failed or refused operation still uses up its id.
void PresetLibrary::claimTransactionId(std::string const& transactionId) {
    auto const& prefix = m_definition.codePrefix;
    if (transactionId.empty()) {
        throw StoreError(prefix + "_transaction_invalid", m_definition.noun + " transaction ID must not be empty");
    }
    if (transactionId.size() > kMaxTransactionIdBytes) {
        throw StoreError(prefix + "_transaction_invalid", m_definition.noun + " transaction ID exceeds " +
                                                              std::to_string(kMaxTransactionIdBytes) + " bytes");
    }
    std::lock_guard const guard(m_transactionMutex);
    if (!m_usedTransactionIds.insert(transactionId).second) {
        throw StoreError(prefix + "_transaction_reused", m_definition.noun + " transaction ID has already been used");
    }
    m_transactionOrder.push_back(transactionId);
    // Keeps the set and the first-in-first-out queue in step at no more than 256 ids by forgetting
    // the oldest one.
    if (m_transactionOrder.size() > kRememberedTransactionIds) {
        m_usedTransactionIds.erase(m_transactionOrder.front());
        m_transactionOrder.pop_front();
    }
}

// The lock is taken on a sibling file, the library path plus ".lock", not on the library file
// itself.
std::unique_ptr<PresetFileLock> PresetLibrary::lockLibrary() { return m_files->lock(m_path + ".lock"); }

json PresetLibrary::readLibrary() {
    // A missing file reads as an empty library of the current schema, passed through the
    // normalizer like any other; nothing is written.
    if (!m_files->isRegularFile(m_path)) {
        return m_definition.normalizeLibrary(
            json{{"schemaVersion", m_definition.schemaVersion}, {"presets", json::array()}});
    }
    // Every caller takes the lock before reading, which also covers the repair commit below.
    json const parsed = parsePresetJson(m_files->read(m_path));
    json canonical = m_definition.normalizeLibrary(parsed);
    // Migrates older schemas and repairs non-canonical files; values, not texts, are compared.
    if (canonical != parsed) commit(canonical);
    return canonical;
}

void PresetLibrary::commit(json const& library) {
    auto const& noun = m_definition.noun;
    // The normalizer must return the library unchanged. An edit that produced a non-canonical
    // entry is refused before anything is written.
    if (m_definition.normalizeLibrary(library) != library) {
        throw std::runtime_error(noun + " library mutation was not canonical");
    }
    std::string const text = library.dump();
    // Identical bytes pass at once; otherwise the read-back text must normalize to the same
    // library.
    auto const verify = [this, &library, &noun, &text](std::string const& bytes) {
        // The written text parses back to `library`, which is canonical (checked above).
        if (bytes == text) return;
        if (m_definition.normalizeLibrary(parsePresetJson(bytes)) != library) {
            throw std::runtime_error(noun + " library readback mismatch");
        }
    };
    VerifiedReplaceMessages const messages{
        noun + " write failed and rollback could not be completed",
        noun + " write failed and the new library could not be removed",
        noun + " rollback readback mismatch",
    };
    // Any failure inside the replace propagates to guarded as the operation's error.
    replaceFileVerified(*m_files, m_path, text, verify, messages);
}

// Checks the forms of the id and revision, then compares the stored revision with the caller's. An
// edit based on a stale copy therefore fails with _revision_conflict instead of overwriting newer
// contents. Returns the entry's index in presets.
std::size_t PresetLibrary::findEditableEntry(json const& library, std::string const& presetId,
                                             std::string const& expectedRevision) const {
    auto const& prefix = m_definition.codePrefix;
    auto const& noun = m_definition.noun;
    if (!isValidPresetId(presetId)) throw StoreError(prefix + "_id_invalid", noun + " ID is invalid");
    if (!isValidPresetRevision(expectedRevision)) {
        throw StoreError(prefix + "_revision_invalid", noun + " revision is invalid");
    }
    auto const& presets = library.at("presets");
    for (std::size_t index = 0; index < presets.size(); ++index) {
        if (presets[index].at("id") != presetId) continue;
        if (presets[index].at("revision") != expectedRevision) {
            throw StoreError(prefix + "_revision_conflict", noun + " changed in another device instance");
        }
        return index;
    }
    throw StoreError(prefix + "_not_found", noun + " no longer exists");
}

PresetLibraryResult PresetLibrary::load() {
    return guarded(m_definition.codePrefix, "_load_error", [&] {
        // Loading also takes the lock, because reading may commit a repaired file.
        auto const held = lockLibrary();
        return success(readLibrary(), nullptr);
    });
}

PresetLibraryResult PresetLibrary::create(std::string const& transactionId, std::string const& name,
                                          std::string const& payloadJson) {
    return guarded(m_definition.codePrefix, "_create_error", [&] {
        claimTransactionId(transactionId);
        auto const held = lockLibrary();
        json library = readLibrary();
        auto& presets = library.at("presets");
        // Checked before a name or id is made; the library is full at kMaximumPresetCount entries.
        if (presets.size() >= kMaximumPresetCount) throw std::runtime_error(m_definition.noun + " library is full");
        std::string const canonicalName = canonicalPresetName(name, m_definition.noun);
        std::string const id = newPresetId(presets, m_definition.noun);
        // The payload is parsed here and validated by the kind's makeEntry, so a bad payload
        // throws before anything is committed.
        presets.push_back(m_definition.makeEntry(id, canonicalName, parsePresetJson(payloadJson)));
        commit(library);
        // presets refers into library, so back() is the entry just added.
        return success(library, &presets.back());
    });
}

PresetLibraryResult PresetLibrary::update(std::string const& transactionId, std::string const& presetId,
                                          std::string const& expectedRevision, std::string const& name,
                                          std::string const& payloadJson) {
    return guarded(m_definition.codePrefix, "_update_error", [&] {
        claimTransactionId(transactionId);
        auto const held = lockLibrary();
        json library = readLibrary();
        std::size_t const index = findEditableEntry(library, presetId, expectedRevision);
        std::string const canonicalName = canonicalPresetName(name, m_definition.noun);
        auto& entry = library.at("presets").at(index);
        // Keeps the id but rebuilds the whole entry, so the revision is recomputed from the new
        // name and payload.
        entry = m_definition.makeEntry(presetId, canonicalName, parsePresetJson(payloadJson));
        commit(library);
        return success(library, &library.at("presets").at(index));
    });
}

PresetLibraryResult PresetLibrary::rename(std::string const& transactionId, std::string const& presetId,
                                          std::string const& expectedRevision, std::string const& name) {
    return guarded(m_definition.codePrefix, "_rename_error", [&] {
        claimTransactionId(transactionId);
        auto const held = lockLibrary();
        json library = readLibrary();
        std::size_t const index = findEditableEntry(library, presetId, expectedRevision);
        std::string const canonicalName = canonicalPresetName(name, m_definition.noun);
        auto& entry = library.at("presets").at(index);
        // The kind's renameEntry receives the old entry, so its content is kept while the name
        // changes.
        entry = m_definition.renameEntry(entry, canonicalName);
        commit(library);
        return success(library, &library.at("presets").at(index));
    });
}

PresetLibraryResult PresetLibrary::remove(std::string const& transactionId, std::string const& presetId,
                                          std::string const& expectedRevision) {
    return guarded(m_definition.codePrefix, "_delete_error", [&] {
        claimTransactionId(transactionId);
        auto const held = lockLibrary();
        json library = readLibrary();
        std::size_t const index = findEditableEntry(library, presetId, expectedRevision);
        auto& presets = library.at("presets");
        // Erasing shifts the later entries down; only the library is returned.
        presets.erase(presets.begin() + static_cast<std::ptrdiff_t>(index));
        commit(library);
        return success(library, nullptr);
    });
}

// For example, HOME "/Users/a" and "gesture_presets.json" give "/Users/a/Library/Application
// Support/Tonquill/gesture_presets.json". An unset or empty HOME throws.
std::string presetLibraryPath(std::string const& fileName) {
    char const* home = std::getenv("HOME");
    if (home == nullptr || *home == '\0') throw std::runtime_error("HOME is unavailable");
    return std::string(home) + "/Library/Application Support/Tonquill/" + fileName;
}

// Each call makes its own native port, using the preset-library messages.
std::unique_ptr<PresetLibrary> makeNativePresetLibrary(PresetLibraryDefinition const& definition) {
    return std::make_unique<PresetLibrary>(definition, presetLibraryPath(definition.fileName),
                                           makeNativePresetFileSystem());
}

json parsePresetJson(std::string const& text) {
    try {
        // Exceptions are on and comments are not allowed, so any malformed text throws
        // json::exception. That is rethrown as runtime_error carrying the parser message after
        // echoedParserMessage.
        return json::parse(text, nullptr, /*allow_exceptions=*/true, /*ignore_comments=*/false);
    } catch (json::exception const& error) {
        throw std::runtime_error(echoedParserMessage(error.what()));
    }
}

}  // namespace tonquill::host
