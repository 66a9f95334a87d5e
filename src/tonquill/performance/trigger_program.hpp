// TriggerProgram: the fixed-size, pointer-free image of a performance plan for live playback,
// and the result of lowering. Built by the compile worker, installed and played by the host object.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>

#include "tonquill/performance/performance_limits.hpp"
#include "tonquill/performance/trigger_row.hpp"

namespace tonquill {

inline constexpr std::uint32_t kTriggerProgramSchemaVersion = 6;

// About 5.5 MB: always allocate it (or hold it inside an owner), never as a stack temporary.
struct TriggerProgram {
    std::uint32_t schemaVersion = kTriggerProgramSchemaVersion;
    std::uint64_t generation = 0;
    bool enabled = false;
    bool rhythmEnabled = false;     // the player still decides by each row's rhythmic flag
    bool retriggerOnBlock = false;  // the rhythm restarts at each slot
    bool legato = false;            // same-pitch note-off and note-on at one beat are merged
    double phraseLengthBeats = 4.0;
    std::array<TriggerRow, kMaxTriggerRows> rows{};  // slot i in row i; the rest default rows
};

static_assert(std::is_trivially_copyable_v<TriggerProgram>);

// The lowering result: a program (disabled when error is set) and the error text, empty on success.
struct LoweredTriggerProgram {
    std::unique_ptr<TriggerProgram> program;
    std::string error;
};

// A new default program on the heap: disabled, generation 0, 4 beats, default rows.
std::unique_ptr<TriggerProgram> makeEmptyTriggerProgram();

// Switches the rhythm off (user setting midiTriggersUseRhythm false): rhythmEnabled false, and in
// all 128 rows rhythmic false and stepCount 0, so former rhythm rows play their gesture pages.
void stripTriggerRhythm(TriggerProgram& program) noexcept;

}  // namespace tonquill
