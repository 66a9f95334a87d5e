// The thread's state for window enumerations: the work buffers every run reuses, and the step
// limit. Shared by the files of a window's enumeration (window_enumeration.cpp and the files of
// its runs); not installed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tonquill/voicing/solver/base/cache.hpp"
#include "tonquill/voicing/solver/enumerate/placement.hpp"

namespace tonquill::detail {

// What the window above one fixed bass holds for the set's pitch classes 0-11 (entries of other
// classes are left unset).
struct RoomAbove {
    std::uint8_t notes[12];    // per class of the set: its notes there
    std::int64_t highest[12];  // ... and the highest of them (when it has any)
};

// The window above one fixed bass as bits over its low end, when it is narrower than 64 notes:
// per pitch class 0-11 its notes there, and the notes that reach the least span above the bass.
// Left unset until made (an enumeration keeps one per bass on the stack).
struct BitsAbove {
    bool fits;
    std::int64_t low;
    std::uint64_t reaching;
    std::uint64_t notes[12];
};

// Basses whose windows an enumeration keeps as bits (the clipped grid has 13 octaves).
constexpr std::size_t kBitBasses = 16;

// Past this many voicings (or notes of them) the kept capacity is given back after the call.
constexpr std::size_t kRetainedResultCapacity = 1024;
constexpr std::size_t kRetainedNoteCapacity = 16 * kRetainedResultCapacity;

// Work buffers of one enumeration; the thread's ordinary enumerations reuse one set, so that
// enumerating allocates little more than the voicings it keeps.
struct EnumerationBuffers {
    // Voicings kept so far, end to end, so that a run abandoned past its store limit has allocated
    // nothing per voicing; capacity is kept between calls.
    FlatVoicings kept;
    // Voicings kept whole instead, by the runs that walk bits (see allowBitWalk): each is written
    // once, at the price of its allocation should the run be abandoned; capacity is kept too.
    std::vector<CandidateVoicing> voicings;
    std::vector<int> voicing;               // bass plus the notes placed above it
    std::vector<std::int64_t> bases;
    std::vector<std::int64_t> room;
    std::vector<std::int64_t> basses;
    std::vector<std::uint16_t> reachable;  // per bass: the classes with a note above it
    std::vector<RoomAbove> rooms;          // per bass: what the window above it holds (when counted)
    std::vector<int> upper;
    std::vector<std::int64_t> spare;
    std::vector<std::int64_t> spareFrom;
    std::vector<int> current;
    std::vector<std::int64_t> taken;
};

// Work buffers of the thread's enumerations, reused so that enumerating allocates little more
// than the voicings it keeps. One enumeration runs at a time on a thread (the sink never enumerates).
struct EnumerationScratch {
    PitchClassPlacer placer;
    std::vector<int> set;
    EnumerationBuffers buffers;
};

EnumerationScratch& threadEnumerationScratch();

// The placement steps an enumeration on this thread may take (PlacementStepLimitScope sets it;
// both are defined with the enumeration, window_enumeration.cpp).
std::uint64_t placementStepLimit();

}  // namespace tonquill::detail
