// Loading the two process-wide corpora once per process, from the resource folder or from memory.
// Called by the host object's constructor; tests and tools use the load bodies on their own corpora.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tonquill/generation/corpus/chord_corpus.hpp"
#include "tonquill/generation/corpus/local_progression_corpus.hpp"

namespace tonquill {

struct CorpusInitStatus {
    bool chordCorpusLoaded = false;
    bool progressionCorpusLoaded = false;
    std::string message;  // empty when both loaded; never mentions the minor corpus
    // "cc-minor.bin" loaded into the minor corpus. Optional: without it minor keys use cc.bin, so
    // it changes neither the two flags above nor the message.
    bool minorChordCorpusLoaded = false;
};

// Both entry points share one once-only flag: the first call of either loads g_chordCorpus and
// g_localProgressionCorpus (the folder entry point also g_minorChordCorpus), every later call only
// returns the recorded status.
CorpusInitStatus const& initializeCorpusDataFromResourceDirOnce(std::string const& directory);
CorpusInitStatus const& initializeCorpusDataFromMemoryOnce(std::uint8_t const* chordBytes, std::size_t chordCount,
                                                           std::uint8_t const* progressionBytes,
                                                           std::size_t progressionCount);

// True when the file exists, is not empty and was read whole into bytes.
bool readWholeFile(std::string const& path, std::vector<std::uint8_t>& bytes);
CorpusInitStatus makeCorpusInitStatus(bool chordOk, bool progressionOk);

// The load bodies on explicit corpora and status. An exception (only running out of memory) leaves
// the flags as they were and sets the message.
void loadCorpusFiles(std::string const& directory, ChordCorpus& chords, LocalProgressionCorpus& progressions,
                     CorpusInitStatus& status);
// The same, then "cc-minor.bin" into minorChords; a missing or unreadable minor file (or an
// exception while loading it) only leaves minorChordCorpusLoaded false.
void loadCorpusFiles(std::string const& directory, ChordCorpus& chords, ChordCorpus& minorChords,
                     LocalProgressionCorpus& progressions, CorpusInitStatus& status);
void loadCorpusBuffers(std::uint8_t const* chordBytes, std::size_t chordCount, std::uint8_t const* progressionBytes,
                       std::size_t progressionCount, ChordCorpus& chords, LocalProgressionCorpus& progressions,
                       CorpusInitStatus& status);

}  // namespace tonquill
