/*
 * Loads the chord and local progression corpora, from files in a directory or from memory buffers,
 * into the process-wide corpora, and records which required parts succeeded. Both once-entry
 * points share one once_flag. The first call does the loading, and every later call of either kind
 * returns the same status without loading again. Required loads run inside recordingFailures, so
 * an exception becomes the status message instead of escaping. The minor chord corpus is optional:
 * only the directory path reads it, and a failure only clears minorChordCorpusLoaded.
 */
#include "tonquill/generation/corpus/init.hpp"

#include <exception>
#include <filesystem>
#include <fstream>
#include <mutex>

namespace tonquill {

namespace {

// Written only inside call_once and returned by reference to every caller.
CorpusInitStatus g_corpusInitStatus;
std::once_flag g_corpusInitOnce;

template <typename Body>
void recordingFailures(CorpusInitStatus& status, Body&& body) {
    try {
        body();
    } catch (std::exception const& error) {
        status.message = std::string("Required corpus initialization threw an exception: ") + error.what();
    } catch (...) {
        status.message = "Required corpus initialization threw an unknown exception";
    }
}

}  // namespace

// For example, chordOk true and progressionOk false give "Required corpus initialization failed:
// local progressions". The message stays empty when both succeed.
CorpusInitStatus makeCorpusInitStatus(bool chordOk, bool progressionOk) {
    CorpusInitStatus status{chordOk, progressionOk, {}};
    if (!chordOk || !progressionOk) {
        status.message = "Required corpus initialization failed:";
        if (!chordOk) status.message += " chord suggestions";
        if (!progressionOk) status.message += " local progressions";
    }
    return status;
}

// False for a missing, non-regular or empty file, or a short read; bytes may already be resized
// then.
bool readWholeFile(std::string const& path, std::vector<std::uint8_t>& bytes) {
    // Only regular files: a directory can report an enormous size.
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return false;
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file) return false;
    // The stream was opened at its end, so this position is the file size.
    std::streamoff const size = file.tellg();
    if (size < 1) return false;
    file.seekg(0, std::ios::beg);
    bytes.assign(static_cast<std::size_t>(size), 0);
    file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size));
    return !file.fail() && !file.bad();
}

void loadCorpusFiles(std::string const& directory, ChordCorpus& chords, LocalProgressionCorpus& progressions,
                     CorpusInitStatus& status) {
    recordingFailures(status, [&] {
        // An empty directory reports both parts failed without touching the disk.
        if (directory.empty()) {
            status = makeCorpusInitStatus(false, false);
            return;
        }
        bool chordOk = false;
        {
            std::vector<std::uint8_t> bytes;
            if (readWholeFile(directory + "/cc.bin", bytes)) chordOk = chords.loadFromBinary(bytes.data(), bytes.size());
        }
        bool progressionOk = false;
        std::vector<std::uint8_t> bytes;
        if (readWholeFile(directory + "/pc.bin", bytes)) {
            progressionOk = progressions.loadFromBinary(bytes.data(), bytes.size());
        }
        status = makeCorpusInitStatus(chordOk, progressionOk);
    });
}

void loadCorpusFiles(std::string const& directory, ChordCorpus& chords, ChordCorpus& minorChords,
                     LocalProgressionCorpus& progressions, CorpusInitStatus& status) {
    loadCorpusFiles(directory, chords, progressions, status);
    // Reset first, so it is also false for an empty directory or when reading throws.
    status.minorChordCorpusLoaded = false;
    if (directory.empty()) return;
    try {
        std::vector<std::uint8_t> bytes;
        status.minorChordCorpusLoaded =
            readWholeFile(directory + "/cc-minor.bin", bytes) && minorChords.loadFromBinary(bytes.data(), bytes.size());
    } catch (...) {
        // Optional file: minor keys then use cc.bin.
    }
}

void loadCorpusBuffers(std::uint8_t const* chordBytes, std::size_t chordCount, std::uint8_t const* progressionBytes,
                       std::size_t progressionCount, ChordCorpus& chords, LocalProgressionCorpus& progressions,
                       CorpusInitStatus& status) {
    recordingFailures(status, [&] {
        // A null or empty buffer counts as a failure without calling the loader.
        bool const chordOk = chordBytes != nullptr && chordCount != 0 && chords.loadFromBinary(chordBytes, chordCount);
        bool const progressionOk = progressionBytes != nullptr && progressionCount != 0 &&
                                   progressions.loadFromBinary(progressionBytes, progressionCount);
        status = makeCorpusInitStatus(chordOk, progressionOk);
    });
}

CorpusInitStatus const& initializeCorpusDataFromResourceDirOnce(std::string const& directory) {
    // Concurrent callers wait for the first call to finish. A later call with another directory
    // still gets the first call's status.
    std::call_once(g_corpusInitOnce, [&] {
        loadCorpusFiles(directory, g_chordCorpus, g_minorChordCorpus, g_localProgressionCorpus, g_corpusInitStatus);
    });
    return g_corpusInitStatus;
}

CorpusInitStatus const& initializeCorpusDataFromMemoryOnce(std::uint8_t const* chordBytes, std::size_t chordCount,
                                                           std::uint8_t const* progressionBytes,
                                                           std::size_t progressionCount) {
    // Shares the once_flag with the directory loader, so whichever runs first decides the corpora.
    // This path leaves the minor corpus unloaded.
    std::call_once(g_corpusInitOnce, [&] {
        loadCorpusBuffers(chordBytes, chordCount, progressionBytes, progressionCount, g_chordCorpus,
                          g_localProgressionCorpus, g_corpusInitStatus);
    });
    return g_corpusInitStatus;
}

}  // namespace tonquill
