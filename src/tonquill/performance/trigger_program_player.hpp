// TriggerProgramPlayer: plays one trigger of an installed TriggerProgram as timed MIDI events.
// Driven by the host's trigger transport router on the main thread; never throws or allocates.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "tonquill/performance/performance_hit.hpp"
#include "tonquill/performance/trigger_beat_event.hpp"
#include "tonquill/performance/trigger_program.hpp"

namespace tonquill {

// Results of TriggerProgramPlayer::start.
inline constexpr int kTriggerStartStarted = 0;
inline constexpr int kTriggerStartNotChordRow = 1;
inline constexpr int kTriggerStartDisabled = 2;
inline constexpr int kTriggerStartInvalid = 3;  // bad argument or program value, refused expansion, full buffer

inline constexpr std::size_t kRhythmTemplateCapacity = 2048;

// Rhythm hit visits one template build may make: a row whose phrase needs more cannot fill
// fewer than 2048 spans with sounding hits, so such a start answers invalid without walking.
inline constexpr std::uint64_t kMaxRhythmTemplateHits = 65536;

// About 112 KB (the rhythm template): keep it inside its owner or on the heap.
// The player holds raw pointers into the program it plays: stop it before that program is
// overwritten or destroyed.
class TriggerProgramPlayer {
public:
    // Ends any playback and starts row `row` at `velocity`; a gesture row writes its events
    // (sorted) at once, a rhythm row writes none and is fetched with render.
    int start(TriggerProgram const& program, std::size_t row, int velocity, std::uint64_t playbackToken,
              TriggerBeatEvent* events, std::size_t capacity, std::size_t& count) noexcept;

    // The rhythm events of the playback in [fromBeat, throughBeat), sorted and legato-merged.
    bool render(double fromBeat, double throughBeat, TriggerBeatEvent* events, std::size_t capacity,
                std::size_t& count) noexcept;

    // Back to idle; velocity, the generation seen, the page counter and the override stay.
    void stop() noexcept;

    // -1 (rotate pages) or a fixed page 0-7; a change invalidates the rhythm template.
    bool setPageOverride(int page) noexcept;

    // Phrase 0 of the playing rhythm row, walked into the template.
    bool rebuildRhythmTemplate() noexcept;

    // Template spans of phrase p whose note-on or note-off falls inside the window.
    bool appendRhythmPhrase(std::int64_t phrase, double fromBeat, double throughBeat, TriggerBeatEvent* events,
                            std::size_t capacity, std::size_t& count) const noexcept;

    void sortEvents(TriggerBeatEvent* events, std::size_t count) const noexcept;

    // Only when the playing program has legato on.
    void mergeLegatoContinuations(TriggerBeatEvent* events, std::size_t& count) const noexcept;

    TriggerProgram const* program() const noexcept { return m_program; }
    TriggerRow const* row() const noexcept { return m_row; }
    std::int32_t velocity() const noexcept { return m_velocity; }
    std::uint64_t playbackToken() const noexcept { return m_playbackToken; }
    std::uint64_t generationSeen() const noexcept { return m_generationSeen; }
    std::uint64_t pageCounter() const noexcept { return m_pageCounter; }
    int pageOverride() const noexcept { return m_pageOverride; }
    double phraseLengthBeats() const noexcept { return m_phraseLengthBeats; }
    std::uint64_t rhythmTemplateCount() const noexcept { return m_rhythmTemplateCount; }
    bool rhythmTemplateValid() const noexcept { return m_rhythmTemplateValid; }

private:
    TriggerProgram const* m_program = nullptr;
    TriggerRow const* m_row = nullptr;
    std::int32_t m_velocity = 100;
    std::uint64_t m_playbackToken = 0;
    std::uint64_t m_generationSeen = 0;
    std::uint64_t m_pageCounter = 0;
    std::int8_t m_pageOverride = -1;
    double m_phraseLengthBeats = 0.0;
    std::array<PerformanceNoteSpan, kRhythmTemplateCapacity> m_rhythmTemplate{};
    std::uint64_t m_rhythmTemplateCount = 0;
    bool m_rhythmTemplateValid = false;
};

// Token of a note: ((hit + 1) << 8) ^ ((phrase + 1) << 24) ^ (note + 1) ^ (playback << 40),
// in wrapping unsigned 64-bit arithmetic; its low byte is note + 1, so it is never 0.
std::uint64_t triggerNoteToken(std::uint64_t hitOrdinal, std::uint64_t noteIndex, std::uint64_t phrase,
                               std::uint64_t playbackToken) noexcept;

// Visitor of a gesture hit; context is a TriggerHitEventSink.
struct TriggerHitEventSink {
    TriggerBeatEvent* events = nullptr;
    std::size_t capacity = 0;
    std::size_t* count = nullptr;
    std::uint64_t playbackToken = 0;
    bool gateStep = false;
};
bool appendTriggerHitEvents(void* context, PerformanceNoteSpan const& span) noexcept;

// Visitor of the template walk; context is a RhythmTemplateSink.
struct RhythmTemplateSink {
    PerformanceNoteSpan* spans = nullptr;
    std::size_t capacity = 0;
    std::uint64_t* count = nullptr;
};
bool appendRhythmTemplateSpan(void* context, PerformanceNoteSpan const& span) noexcept;

}  // namespace tonquill
