// One timed MIDI event of live trigger playback.
// Written by the trigger program player into the transport router's buffer.
#pragma once

#include <cstdint>

namespace tonquill {

struct TriggerBeatEvent {
    double beat = 0.0;         // from the playback start
    std::uint64_t token = 0;   // a note-on and its note-off share it; never 0
    std::uint8_t pitch = 0;
    std::uint8_t velocity = 0; // 0 for a note-off
    bool noteOn = false;
    bool continuation = false; // continues a same-pitch note whose note-off was merged away
};

}  // namespace tonquill
