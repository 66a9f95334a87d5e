// Candidate voicings of one chord for the voicer port: pitch classes, bass rules, note counts, and the
// register floor and ceiling with their relaxation (candidates.cpp); each window between a floor and
// a ceiling is enumerated on the octave grid and cached by window_enumeration.cpp. Called by the solver.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "tonquill/theory/chord.hpp"
#include "tonquill/voicing/solver/base/cache.hpp"
#include "tonquill/voicing/solver/enumerate/enumeration_order.hpp"
#include "tonquill/voicing/solver/base/options.hpp"
#include "tonquill/voicing/solver/enumerate/placement.hpp"

namespace tonquill {

// Upper bound on placement steps of one enumeration, searches that find little or nothing included.
// Far above what any anchor automatic voice leading derives can ask (at most twelve notes on a
// four-octave grid); only options set by hand, or a twelve-note anchor spanning three octaves and
// more over a chord of seven or more pitch classes, reach it, and then the voicings found so far
// are the answer.
inline constexpr std::uint64_t kVoicerPortMaxPlacementSteps = 400'000'000;
// An enumeration with a sink keeps its list, and caches it, only up to this many voicings; a longer
// one passes every voicing through the sink instead, so memory stays bounded.
inline constexpr std::size_t kVoicerPortStoredListLimit = 16384;
// A sink with a bound gets answers longer than this walked in register order instead (cut far
// more by the bound); shorter ones are kept and cached whole as usual.
inline constexpr std::size_t kVoicerPortHandOverLimit = 4096;
// The grid never reaches past these octaves (notes -12 to 143), whatever the options ask.
inline constexpr int kVoicerPortGridLowestOctave = -6;
inline constexpr int kVoicerPortGridHighestOctave = 6;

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

// Takes the voicings of a chord's answering enumeration one by one, in enumeration order, when
// there are too many to keep in a list.
class CandidateSink {
public:
    virtual void accept(CandidateVoicing const& voicing) = 0;
    // A bound that lets enumeration skip voicings the sink would drop anyway; such a run is
    // neither kept in full nor cached, and its count covers only the voicings passed on.
    virtual detail::PlacementBound const* placementBound() const { return nullptr; }
    // Forgets every voicing passed so far; from now on they come in another order, and ties go by
    // `order` (none: by arrival, which is enumeration order again).
    virtual void restart(std::optional<EnumerationOrder> order) { (void)order; }

protected:
    ~CandidateSink() = default;
};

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
