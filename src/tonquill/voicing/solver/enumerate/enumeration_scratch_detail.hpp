// The work buffers every run of a window's enumeration on this thread reuses. Shared by the files
// of a window's enumeration; not installed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tonquill/voicing/solver/base/cache.hpp"
#include "tonquill/voicing/solver/enumerate/list_placement.hpp"

namespace tonquill::detail {

// What the window above one fixed bass holds for the set's pitch classes 0-11 (entries of other
// classes are left unset).
struct RoomAbove {
    std::uint8_t notes[12];    // per class of the set: its notes there
    std::int64_t highest[12];  // ... and the highest of them (when it has any)
};

// Past this many voicings (or notes of them) the kept capacity is given back after the call.
constexpr std::size_t kRetainedResultCapacity = 1024;
constexpr std::size_t kRetainedNoteCapacity = 16 * kRetainedResultCapacity;

// Work buffers of one enumeration; the thread's ordinary enumerations reuse one set, so that
// enumerating allocates little more than the voicings it keeps.
struct EnumerationBuffers {
    // Voicings kept so far, end to end, so that a run abandoned past its store limit has allocated
    // nothing per voicing; capacity is kept between calls.
    FlatVoicings kept;
    // Voicings kept whole instead, by the runs that walk bits (see WindowRun::allowBitWalk): each
    // is written once, at the price of its allocation should the run be abandoned; capacity is kept.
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

}  // namespace tonquill::detail
