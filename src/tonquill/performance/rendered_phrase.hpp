// The MIDI note lists of a rendered phrase: one note and the whole main/bass result.
// Made by the phrase renderer; read by the fingerprint, the note JSON and the render handler.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tonquill {

struct RenderedPerformanceNote {
    std::int32_t pitch = 0;       // MIDI 0-127
    double startBeats = 0.0;      // from the phrase start
    double durationBeats = 0.0;
    std::int32_t velocity = 0;    // 1-127
    double hitStartBeats = 0.0;   // onset of the producing hit; only the legato merge reads it
};

struct RenderedPerformancePhrase {
    std::vector<RenderedPerformanceNote> mainNotes;
    std::vector<RenderedPerformanceNote> bassNotes;  // empty unless hasBass
    double lengthBeats = 0.0;
    std::string mainClipLabel;
    std::string bassClipLabel;  // empty unless hasBass
    bool hasBass = false;
};

}  // namespace tonquill
