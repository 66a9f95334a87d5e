/*
 * Builds the candidate voicings of one chord. voicerPortChordSetup turns a chord and options into
 * pitch classes, a bass rule and note counts, and generateChordCandidates enumerates voicings in a
 * register window between a floor and a ceiling. When the first window yields nothing, probe-only
 * runs binary-search for the highest floor, and failing that the lowest ceiling, that still yields
 * voicings, and then that window is enumerated in full. enumerateVoicerPortCandidates does this
 * for every chord with the calling thread's caches and returns copies.
 */
#include "tonquill/voicing/solver/enumerate/candidates.hpp"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <utility>

#include "tonquill/theory/pitch.hpp"
#include "tonquill/theory/voicing_semantic_contract.hpp"
#include "tonquill/voicing/solver/enumerate/octave_grid_detail.hpp"
#include "tonquill/voicing/solver/enumerate/window_enumeration_detail.hpp"

namespace tonquill {

namespace {

constexpr std::int64_t kInt32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kInt32Max = std::numeric_limits<std::int32_t>::max();

// Clamping before the cast makes out-of-range bounds saturate instead of wrapping.
std::int32_t toInt32(std::int64_t value) { return static_cast<std::int32_t>(std::clamp(value, kInt32Min, kInt32Max)); }

// A grid octave of -2 gives a floor of 36.
std::int64_t lowestFloorOf(VoicerPortOptions const& options) { return 60 + 12 * detail::lowestGridOctave(options); }

// A grid octave of 1 gives a ceiling of 83.
std::int64_t highestCeilingOf(VoicerPortOptions const& options) { return 71 + 12 * detail::highestGridOctave(options); }

}  // namespace

std::vector<int> voicerPortPitchClassList(Chord const& chord) {
    int const root = pitchClassOfSemitones(chord.root);
    int const first = chord.bass ? pitchClassOfSemitones(*chord.bass) : root;
    // Root 0 with intervals 4 and 7 and bass 4 marks {0, 4, 7}, then unmarks 4, so the list is {4,
    // 0, 7}. A bass outside the chord, say 2, gives {2, 0, 4, 7}.
    bool present[12] = {};
    present[root] = true;
    // The sum is widened so a large interval cannot overflow int.
    for (int interval : chord.quality.intervals) present[pitchClassOfSemitones(std::int64_t{root} + interval)] = true;
    present[first] = false;
    // Sized once: built a class at a time it would allocate two or three times per chord.
    std::vector<int> list;
    list.reserve(1 + static_cast<std::size_t>(std::count(present, present + 12, true)));
    list.push_back(first);
    for (int pc = 0; pc < 12; ++pc) {
        if (present[pc]) list.push_back(pc);
    }
    return list;
}

ChordCandidateSetup voicerPortChordSetup(Chord const& chord, VoicerPortOptions const& options) {
    ChordCandidateSetup setup;
    setup.pitchClasses = voicerPortPitchClassList(chord);
    setup.bassFixed = chord.bass.has_value() || !options.allowBassChanges;
    if (!setup.bassFixed) {
        int const root = pitchClassOfSemitones(chord.root);
        // The root may always be the bass. The loop adds each non-tension chord tone as one bit
        // per pitch class.
        std::uint16_t mask = static_cast<std::uint16_t>(1u << root);
        for (auto const& tone : deriveVoicingSemanticContract(chord.quality).tones) {
            if (tone.category == kToneCategoryTension) continue;
            mask |= static_cast<std::uint16_t>(1u << pitchClassOfSemitones(std::int64_t{root} + tone.interval));
        }
        setup.requiredBassMask = mask;
    }
    auto const count = static_cast<std::int32_t>(setup.pitchClasses.size());
    // These styles pin both counts to the class count. Otherwise minNotes is raised so every class
    // fits, but maxNotes is left as asked and checked by the generator, which throws.
    if (voicerPortOneNotePerPitchClass(options.style)) {
        setup.minNotes = count;
        setup.maxNotes = count;
    } else {
        setup.minNotes = std::max(options.minNotes, count);
        setup.maxNotes = options.maxNotes;
    }
    return setup;
}

SharedCandidateList enumeratePitchClassSetVoicings(std::vector<int> const& pitchClasses,
                                                       std::uint16_t requiredBassMask,
                                                       VoicerPortOptions const& options, std::int32_t minNotes,
                                                       std::int32_t maxNotes, VoicerPortCacheState& caches,
                                                       bool bassFixed, int firstPitchClass, std::int32_t floor,
                                                       std::int32_t ceiling, bool& cacheHit) {
    auto result = detail::enumerateVoicings({.pitchClasses = pitchClasses,
                                             .requiredBassMask = requiredBassMask,
                                             .options = options,
                                             .minNotes = minNotes,
                                             .maxNotes = maxNotes,
                                             .caches = caches,
                                             .bassFixed = bassFixed,
                                             .firstPitchClass = firstPitchClass,
                                             .floor = floor,
                                             .ceiling = ceiling});
    // The flag is only ever set, never cleared, so callers can gather hits over several calls.
    if (result.cacheHit) cacheHit = true;
    return std::move(result.list);
}

ChordCandidates generateChordCandidates(Chord const& chord, VoicerPortOptions const& options,
                                                  VoicerPortCacheState& caches,
                                                  std::optional<std::vector<int>> const& fixedVoicing,
                                                  CandidateSink* sink) {
    if (fixedVoicing) {
        // A fixed voicing becomes a one-element list as given: count 1, no cache hit, not pruned,
        // and no enumeration.
        return {std::make_shared<std::vector<CandidateVoicing> const>(1, *fixedVoicing), 1, false, false};
    }
    return generateChordCandidates(voicerPortChordSetup(chord, options), options, caches, sink);
}

ChordCandidates generateChordCandidates(ChordCandidateSetup const& setup, VoicerPortOptions const& options,
                                        VoicerPortCacheState& caches, CandidateSink* sink) {
    if (setup.maxNotes < static_cast<std::int64_t>(setup.pitchClasses.size())) {
        throw std::runtime_error("cannot voice this chord with requested maxNotes without omitting pitch classes");
    }

    bool hit = false;
    // Every run, probe or full, adds its cache hit to `hit`, so the result reports a hit from any
    // step of the search.
    auto enumerate = [&](std::int64_t floor, std::int64_t ceiling, bool probeOnly) {
        auto result = detail::enumerateVoicings({.pitchClasses = setup.pitchClasses,
                                                 .requiredBassMask = setup.requiredBassMask,
                                                 .options = options,
                                                 .minNotes = setup.minNotes,
                                                 .maxNotes = setup.maxNotes,
                                                 .caches = caches,
                                                 .bassFixed = setup.bassFixed,
                                                 .firstPitchClass = setup.pitchClasses.front(),
                                                 .floor = toInt32(floor),
                                                 .ceiling = toInt32(ceiling),
                                                 .probeOnly = probeOnly,
                                                 .sink = sink});
        hit = hit || result.cacheHit;
        return result;
    };

    std::int64_t const lowestFloor = lowestFloorOf(options);
    // A fixed bass starts at options.bottom. A free bass may start an octave lower, but never
    // below the grid's lowest floor: bottom 52 gives 40, while bottom 40 gives 36 when that is the
    // lowest floor.
    std::int64_t floor = setup.bassFixed ? options.bottom : std::max<std::int64_t>(lowestFloor, std::int64_t{options.bottom} - 12);
    floor = std::clamp(floor, kInt32Min, kInt32Max);
    std::int64_t const ceiling = options.top;

    auto first = enumerate(floor, ceiling, false);
    if (first.count != 0) return {std::move(first.list), first.count, hit, first.pruned};

    // Highest floor that yields voicings.
    std::int64_t floorUsed = floor;
    // Treats success as monotone in the floor: a hit at mid tries higher floors and a miss tries
    // lower ones, keeping the highest floor that hit.
    if (floor > lowestFloor) {
        std::optional<std::int64_t> found;
        std::int64_t lo = lowestFloor;
        std::int64_t hi = floor;
        while (lo <= hi) {
            std::int64_t const mid = lo + (hi - lo) / 2;
            // Probe runs serve only to test for emptiness; their counts are not used.
            if (!enumerate(mid, ceiling, true).list->empty()) {
                found = mid;
                lo = mid + 1;
            } else {
                hi = mid - 1;
            }
        }
        if (found) {
            // The chosen window is enumerated again without probeOnly, so the answer gets its full
            // list, count and pruning flag.
            auto answer = enumerate(*found, ceiling, false);
            return {std::move(answer.list), answer.count, hit, answer.pruned};
        }
        // No floor down to the lowest one works, so the ceiling search starts from the lowest
        // floor.
        floorUsed = lowestFloor;
    }

    // Lowest ceiling that yields voicings.
    std::int64_t const highestCeiling = std::clamp(highestCeilingOf(options), kInt32Min, kInt32Max);
    if (ceiling < highestCeiling) {
        std::optional<std::int64_t> found;
        std::int64_t lo = ceiling;
        std::int64_t hi = highestCeiling;
        while (lo <= hi) {
            std::int64_t const mid = lo + (hi - lo) / 2;
            if (!enumerate(floorUsed, mid, true).list->empty()) {
                found = mid;
                // A hit moves the search toward lower ceilings, so `found` ends as the lowest
                // ceiling that hit.
                hi = mid - 1;
            } else {
                lo = mid + 1;
            }
        }
        if (found) {
            auto answer = enumerate(floorUsed, *found, false);
            return {std::move(answer.list), answer.count, hit, answer.pruned};
        }
    }
    // Nothing fits even at the widest window; `hit` is still reported.
    return {detail::emptyCandidateList(), 0, hit, false};
}

std::vector<std::vector<std::vector<int>>> enumerateVoicerPortCandidates(std::vector<Chord> const& chords,
                                                                         VoicerPortOptions const& options,
                                                                         FixedVoicings const& fixedChords) {
    std::vector<std::vector<std::vector<int>>> result;
    if (chords.empty()) return result;
    // An empty fixedChords means no chord is fixed; any other length must match chord for chord.
    if (!fixedChords.empty() && fixedChords.size() != chords.size()) {
        throw std::runtime_error("fixedChords must be empty or match chords length");
    }
    auto& caches = voicerPortThreadCaches();
    result.reserve(chords.size());
    for (std::size_t i = 0; i < chords.size(); ++i) {
        std::optional<std::vector<int>> const none;
        auto const generated = generateChordCandidates(chords[i], options, caches, fixedChords.empty() ? none : fixedChords[i]);
        // One chord without candidates fails the whole progression.
        if (generated.list->empty()) throw std::runtime_error("no legal revoicings found");
        // Without a sink, the shared list is dereferenced and copied, so the result does not share
        // the cache's storage.
        result.push_back(*generated.list);
    }
    return result;
}

}  // namespace tonquill
