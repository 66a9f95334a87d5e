// Candidate voicings of one chord for the voicer port: pitch classes, bass rules, note counts, and the
// register floor and ceiling with their relaxation (candidates.cpp); each window between a floor and
// a ceiling is enumerated on the octave grid and cached by window_enumeration.cpp. Called by the solver.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "tonquill/theory/chord.hpp"
#include "tonquill/voicing/solver/base/cache.hpp"
#include "tonquill/voicing/solver/enumerate/candidate_sink.hpp"
#include "tonquill/voicing/solver/base/options.hpp"

namespace tonquill {

// Slash bass (or root) first, then the chord's other pitch classes ascending without repeats.
std::vector<int> voicerPortPitchClassList(Chord const& chord);

// What enumeration needs to know about one chord under one set of options.
struct ChordCandidateSetup {
    std::vector<int> pitchClasses;      // voicerPortPitchClassList
    bool bassFixed = false;             // slash bass, or bass changes not allowed
    std::uint16_t requiredBassMask = 0; // non-tension chord tones; 0 when the bass is fixed
    std::int32_t minNotes = 0;          // effective counts (closed: both the pitch-class count)
    std::int32_t maxNotes = 0;
};

ChordCandidateSetup voicerPortChordSetup(Chord const& chord, VoicerPortOptions const& options);

struct ChordCandidates {
    SharedCandidateList list;  // never null; empty when nothing fits or when streamed past the limit
    std::size_t count = 0;         // voicings of the answer (all of them, also when not kept in `list`)
    bool cacheHit = false;         // some enumeration of this chord was answered from the cache
    bool pruned = false;           // the sink's bound cut voicings off (`count` leaves them out)
};

// One chord's candidates. A fixed voicing is the only candidate, as given. With a sink, an answer of
// more than kVoicerPortStoredListLimit voicings goes to the sink in order and `list` stays empty. Throws std::runtime_error
// "cannot voice this chord with requested maxNotes without omitting pitch classes" and the errors of
// enumeratePitchClassSetVoicings. An empty list means nothing fits even after relaxing floor and ceiling.
ChordCandidates generateChordCandidates(Chord const& chord, VoicerPortOptions const& options,
                                                  VoicerPortCacheState& caches,
                                                  std::optional<std::vector<int>> const& fixedVoicing,
                                                  CandidateSink* sink = nullptr);
// The same for a chord without a fixed voicing whose setup the caller has already made.
ChordCandidates generateChordCandidates(ChordCandidateSetup const& setup, VoicerPortOptions const& options,
                                        VoicerPortCacheState& caches, CandidateSink* sink = nullptr);

// One enumeration for a floor and a ceiling; non-empty lists are cached, `cacheHit` is set on a hit.
// Throws "empty pitch-class set not permitted", "cannot voice this pitch-class set with requested
// maxNotes without omitting pitch classes" and "fixed bass pitch class missing from pitch-class set".
SharedCandidateList enumeratePitchClassSetVoicings(std::vector<int> const& pitchClasses,
                                                       std::uint16_t requiredBassMask,
                                                       VoicerPortOptions const& options, std::int32_t minNotes,
                                                       std::int32_t maxNotes, VoicerPortCacheState& caches,
                                                       bool bassFixed, int firstPitchClass, std::int32_t floor,
                                                       std::int32_t ceiling, bool& cacheHit);

// Every chord's candidates as deep copies, using the calling thread's caches. Throws
// "fixedChords must be empty or match chords length" and "no legal revoicings found" besides the above.
std::vector<std::vector<std::vector<int>>> enumerateVoicerPortCandidates(std::vector<Chord> const& chords,
                                                                         VoicerPortOptions const& options,
                                                                         FixedVoicings const& fixedChords);

}  // namespace tonquill
