// Candidate voicings of one chord for the voicer port: pitch classes, bass rules, note counts, the
// register floor and ceiling with their relaxation, placement on the octave grid and caching. Called by the solver.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "theory/chord.hpp"
#include "voicing/voicer_port_cache.hpp"
#include "voicing/voicer_port_options.hpp"

namespace tonquill {

// Upper bound on the voicings one enumeration keeps (the first ones in search order). Anchors of
// ordinary chords stay far below it; it stops a many-note or very wide anchor over a rich chord from
// forcing hundreds of thousands of voicings (millions with twelve notes).
inline constexpr std::size_t kVoicerPortMaxEnumeratedVoicings = 65536;
// Upper bound on placement steps of one enumeration, searches that find little or nothing included.
inline constexpr std::uint64_t kVoicerPortMaxPlacementSteps = 3'000'000;
// The grid never reaches past these octaves (notes -12 to 143), whatever the options ask.
inline constexpr int kVoicerPortGridLowestOctave = -6;
inline constexpr int kVoicerPortGridHighestOctave = 6;

// Slash bass (or root) first, then the chord's other pitch classes ascending without repeats.
std::vector<int> voicerPortPitchClassList(Chord const& chord);

// What enumeration needs to know about one chord under one set of options.
struct VoicerPortChordSetup {
    std::vector<int> pitchClasses;      // voicerPortPitchClassList
    bool bassFixed = false;             // slash bass, or bass changes not allowed
    std::uint16_t requiredBassMask = 0; // non-tension chord tones; 0 when the bass is fixed
    std::int32_t minNotes = 0;          // effective counts (closed: both the pitch-class count)
    std::int32_t maxNotes = 0;
};

VoicerPortChordSetup voicerPortChordSetup(Chord const& chord, VoicerPortOptions const& options);

struct VoicerPortChordCandidates {
    VoicerPortCandidateList list;  // never null; may be empty
    bool cacheHit = false;         // some enumeration of this chord was answered from the cache
};

// One chord's candidates. A fixed voicing is the only candidate, as given. Throws std::runtime_error
// "cannot voice this chord with requested maxNotes without omitting pitch classes" and the errors of
// enumeratePitchClassSetVoicings. An empty list means nothing fits even after relaxing floor and ceiling.
VoicerPortChordCandidates generateChordCandidates(Chord const& chord, VoicerPortOptions const& options,
                                                  VoicerPortCacheState& caches,
                                                  std::optional<std::vector<int>> const& fixedVoicing);

// One enumeration for a floor and a ceiling; non-empty lists are cached, `cacheHit` is set on a hit.
// Throws "empty pitch-class set not permitted", "cannot voice this pitch-class set with requested
// maxNotes without omitting pitch classes" and "fixed bass pitch class missing from pitch-class set".
VoicerPortCandidateList enumeratePitchClassSetVoicings(std::vector<int> const& pitchClasses,
                                                       std::uint16_t requiredBassMask,
                                                       VoicerPortOptions const& options, std::int32_t minNotes,
                                                       std::int32_t maxNotes, VoicerPortCacheState& caches,
                                                       bool bassFixed, int firstPitchClass, std::int32_t floor,
                                                       std::int32_t ceiling, bool& cacheHit);

// Every chord's candidates as deep copies, using the calling thread's caches. Throws
// "fixedChords must be empty or match chords length" and "no legal revoicings found" besides the above.
std::vector<std::vector<std::vector<int>>> enumerateVoicerPortCandidates(std::vector<Chord> const& chords,
                                                                         VoicerPortOptions const& options,
                                                                         VoicerPortFixedVoicings const& fixedChords);

}  // namespace tonquill
