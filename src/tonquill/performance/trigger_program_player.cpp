/*
 * Plays one row of a trigger program as beat-stamped note events. start checks the program and
 * row, keeps raw pointers to both and branches. A gesture row expands one page into note-ons, plus
 * note-offs with gate step, written at once. A rhythm row walks phrase 0 into a span template, and
 * render then shifts that template by whole phrase lengths over each phrase touching the requested
 * window, keeps the events inside it, sorts them and, with legato, merges same-pitch off/on pairs.
 * A page override change marks the template for rebuild on the next render.
 */
#include "tonquill/performance/trigger_program_player.hpp"

#include <algorithm>
#include <cmath>

#include "tonquill/performance/hit_expansion.hpp"
#include "tonquill/performance/trigger_event_order.hpp"

namespace tonquill {

namespace {

// Refuses zero, negative, NaN and infinite lengths, so later divisions by a phrase length stay
// finite.
bool isValidLength(double beats) { return std::isfinite(beats) && beats > kBeatEpsilon; }

// Largest phrase index a window may reach: beyond 2^53 a double no longer tells phrases apart.
constexpr double kMaxPhraseIndex = 9007199254740992.0;

// Hit visits the walk of one phrase of `row` over `phraseLength` beats can make at most.
bool rhythmWalkIsBounded(TriggerRow const& row, double phraseLength) {
    if (row.chord != 1 || row.pageCount == 0 || row.stepCount == 0 || !isValidLength(row.rhythmCycleBeats)) {
        return true;  // a row that sounds no rhythm is walked slot by slot without hits
    }
    // Example: phrase 4 beats, cycle 1.5: ceil(2.67) + 1 = 4 cycles; with 16 steps that is 64
    // visits, far under the limit.
    double const cycles = std::ceil(phraseLength / row.rhythmCycleBeats) + 1.0;
    return cycles * static_cast<double>(row.stepCount) <= static_cast<double>(kMaxRhythmTemplateHits);
}

}  // namespace

std::uint64_t triggerNoteToken(std::uint64_t hitOrdinal, std::uint64_t noteIndex, std::uint64_t phrase,
                               std::uint64_t playbackToken) noexcept {
    // Example: hit 0, note 2, phrase 0, playback 1 gives 0x100 ^ 0x1000000 ^ 0x3 ^ 0x10000000000 =
    // 0x10001000103.
    return ((hitOrdinal + 1) << 8) ^ ((phrase + 1) << 24) ^ (noteIndex + 1) ^ (playbackToken << 40);
}

bool appendTriggerHitEvents(void* context, PerformanceNoteSpan const& span) noexcept {
    auto& sink = *static_cast<TriggerHitEventSink*>(context);
    std::size_t& count = *sink.count;
    // Gesture tokens use hit 0 and phrase 0, so only note index and playback token tell them
    // apart; note-on and note-off share the token.
    std::uint64_t const token = triggerNoteToken(0, span.noteIndex, 0, sink.playbackToken);
    if (count >= sink.capacity) return false;
    sink.events[count++] = TriggerBeatEvent{span.start, token, span.pitch, span.velocity, true, false};
    // Without gate step only the note-on is written; each write checks capacity first.
    if (sink.gateStep) {
        if (count >= sink.capacity) return false;
        sink.events[count++] = TriggerBeatEvent{span.end, token, span.pitch, 0, false, false};
    }
    return true;
}

bool appendRhythmTemplateSpan(void* context, PerformanceNoteSpan const& span) noexcept {
    auto& sink = *static_cast<RhythmTemplateSink*>(context);
    // A full template answers false instead of dropping the span.
    if (*sink.count >= sink.capacity) return false;
    sink.spans[(*sink.count)++] = span;
    return true;
}

int TriggerProgramPlayer::start(TriggerProgram const& program, std::size_t row, int velocity,
                                std::uint64_t playbackToken, TriggerBeatEvent* events, std::size_t capacity,
                                std::size_t& count) noexcept {
    // Cleared before any check, so every refused start leaves count 0 and no program or row
    // playing.
    count = 0;
    m_phraseLengthBeats = 0.0;
    m_program = nullptr;
    m_row = nullptr;
    if (!program.enabled) return kTriggerStartDisabled;
    if (row >= kMaxTriggerRows || velocity < 1 || velocity > 127) return kTriggerStartInvalid;
    if (!isValidLength(program.phraseLengthBeats)) return kTriggerStartInvalid;
    TriggerRow const& playing = program.rows[row];
    if (playing.chord == 0) return kTriggerStartNotChordRow;
    // More pages than a row holds would index past its page array.
    if (playing.pageCount == 0 || playing.pageCount > kMaxTriggerPages) return kTriggerStartInvalid;

    // The page rotation restarts whenever a program of another generation is started, whatever its
    // address.
    if (program.generation != m_generationSeen) {
        m_generationSeen = program.generation;
        m_pageCounter = 0;
    }
    m_program = &program;
    m_row = &playing;
    m_velocity = velocity;
    m_playbackToken = playbackToken;

    if (playing.rhythmic != 0) {
        // Example: slot 6 beats, cycle 4 beats: with retrigger the phrase is 6 beats and the
        // rhythm restarts each slot, otherwise it repeats every 4.
        m_phraseLengthBeats = program.retriggerOnBlock ? playing.slotDurationBeats : playing.rhythmCycleBeats;
        if (!isValidLength(m_phraseLengthBeats) || !rebuildRhythmTemplate()) {
            stop();
            return kTriggerStartInvalid;
        }
        return kTriggerStartStarted;
    }

    // A fixed override also wraps: override 4 on a 3-page row plays page 1; counter 5 plays page
    // 2.
    std::uint64_t const pageSource = m_pageOverride < 0 ? m_pageCounter : static_cast<std::uint64_t>(m_pageOverride);
    TriggerGesturePage const& page = playing.pages[pageSource % playing.pageCount];
    // Every note lasts the whole phrase at unscaled velocity.
    std::array<double, kMaxTriggerNotes> durations{};
    durations.fill(program.phraseLengthBeats);
    std::array<double, kMaxTriggerNotes> velocityScales{};
    velocityScales.fill(1.0);
    PerformanceHitSpec spec;
    spec.row = &playing;
    spec.page = &page;
    spec.pitches = page.pitch.data();
    spec.durations = durations.data();
    spec.velocityScales = velocityScales.data();
    spec.noteCount = page.noteCount;
    spec.velocity = velocity;
    spec.hitStart = 0.0;
    spec.hitEnd = program.phraseLengthBeats;
    spec.hitOrdinal = 0;
    spec.slotIndex = row;
    // A null buffer gets capacity 0, so the first emitted note fails and the start is refused.
    TriggerHitEventSink sink{events, events ? capacity : 0, &count, playbackToken, playing.gateStep != 0};
    bool emitted = false;
    if (!visitPerformanceHit(spec, &sink, appendTriggerHitEvents, emitted)) {
        stop();
        count = 0;
        return kTriggerStartInvalid;
    }
    // Only rotation advances the counter, and only when the hit sounded.
    if (m_pageOverride < 0 && emitted) ++m_pageCounter;
    // Gesture events are sorted but never legato-merged.
    sortEvents(events, count);
    return kTriggerStartStarted;
}

bool TriggerProgramPlayer::render(double fromBeat, double throughBeat, TriggerBeatEvent* events,
                                  std::size_t capacity, std::size_t& count) noexcept {
    count = 0;
    if (m_program == nullptr || m_row == nullptr) return false;
    if (!std::isfinite(fromBeat) || m_row->rhythmic == 0 || throughBeat < fromBeat || fromBeat < 0.0 ||
        !std::isfinite(throughBeat)) {
        return false;
    }
    // Rebuilds lazily after a page override change.
    if (!m_rhythmTemplateValid && !rebuildRhythmTemplate()) return false;
    if (m_rhythmTemplateCount == 0) return true;

    double const length = m_phraseLengthBeats;
    // Example: length 4, window [9, 13): firstIndex 2 and lastIndex 3 walk phrases 1 to 3. The
    // phrase before the window is walked so that its note-offs landing inside are found. A window
    // ending at exactly 12 stops at phrase 2.
    double const firstIndex = std::floor(fromBeat / length);
    double const lastIndex = std::floor((throughBeat - kBeatEpsilon) / length);
    // Written as a negation so a NaN index is refused too.
    if (!(firstIndex <= kMaxPhraseIndex) || !(lastIndex <= kMaxPhraseIndex)) return false;
    std::int64_t const first = std::max<std::int64_t>(static_cast<std::int64_t>(firstIndex), 1) - 1;
    std::int64_t const last = std::max(first, static_cast<std::int64_t>(lastIndex));
    // Every phrase wholly inside the window adds at least one event, so a window of more phrases
    // than the buffer holds cannot fit; it is refused before the walk.
    std::size_t const usable = events ? capacity : 0;
    // last - first is the phrase count minus one; with a null buffer a window of up to four
    // phrases is still walked.
    if (static_cast<std::uint64_t>(last - first) > static_cast<std::uint64_t>(usable) + 3) return false;
    for (std::int64_t phrase = first; phrase <= last; ++phrase) {
        if (!appendRhythmPhrase(phrase, fromBeat, throughBeat, events, usable, count)) {
            // A partial result is never returned.
            count = 0;
            return false;
        }
    }
    sortEvents(events, count);
    mergeLegatoContinuations(events, count);
    return true;
}

void TriggerProgramPlayer::stop() noexcept {
    m_playbackToken = 0;
    m_phraseLengthBeats = 0.0;
    m_rhythmTemplateCount = 0;
    m_rhythmTemplateValid = false;
    m_program = nullptr;
    m_row = nullptr;
}

bool TriggerProgramPlayer::setPageOverride(int page) noexcept {
    // The -1 to kMaxTriggerPages - 1 range is checked; setting the same value keeps the template
    // valid.
    if (page < -1 || page >= static_cast<int>(kMaxTriggerPages)) return false;
    if (page != m_pageOverride) {
        m_pageOverride = static_cast<std::int8_t>(page);
        m_rhythmTemplateValid = false;
    }
    return true;
}

bool TriggerProgramPlayer::rebuildRhythmTemplate() noexcept {
    m_rhythmTemplateCount = 0;
    m_rhythmTemplateValid = false;
    if (m_program == nullptr || m_row == nullptr || m_row->rhythmic == 0) return false;
    // Checked before the walk, so an oversized phrase is refused without visiting any hit.
    if (!rhythmWalkIsBounded(*m_row, m_phraseLengthBeats)) return false;
    RhythmTemplateSink sink{m_rhythmTemplate.data(), m_rhythmTemplate.size(), &m_rhythmTemplateCount};
    // Walks phrase 0 of the playing row alone with the stored velocity and override; spans are
    // relative to the phrase start and render shifts them.
    if (!visitRhythmicPhrase(m_row, 1, nullptr, true, m_program->retriggerOnBlock, m_row,
                             static_cast<std::uint32_t>(m_velocity), m_pageOverride, 0, &sink,
                             appendRhythmTemplateSpan, m_phraseLengthBeats)) {
        // A partially filled template is discarded.
        m_rhythmTemplateCount = 0;
        return false;
    }
    m_rhythmTemplateValid = true;
    return true;
}

bool TriggerProgramPlayer::appendRhythmPhrase(std::int64_t phrase, double fromBeat, double throughBeat,
                                              TriggerBeatEvent* events, std::size_t capacity,
                                              std::size_t& count) const noexcept {
    if (m_rhythmTemplateCount == 0) return true;
    // Example: phrase 2 of 4 beats gives offset 8, so a span starting at 0.5 sounds at 8.5.
    double const offset = m_phraseLengthBeats * static_cast<double>(phrase);
    // Both bounds move back by kBeatEpsilon, so consecutive windows [a, b) and [b, c) test [a - e,
    // b - e) and [b - e, c - e), and each event falls in exactly one of them.
    double const lower = fromBeat - kBeatEpsilon;
    double const upper = throughBeat - kBeatEpsilon;
    for (std::uint64_t i = 0; i < m_rhythmTemplateCount; ++i) {
        PerformanceNoteSpan const& span = m_rhythmTemplate[i];
        std::uint64_t const token =
            triggerNoteToken(span.hitOrdinal, span.noteIndex, static_cast<std::uint64_t>(phrase), m_playbackToken);
        // The note-on and note-off are tested separately: a span crossing a window edge gives its
        // note-on in one render and its note-off in a later one, matched by the shared token.
        double const on = offset + span.start;
        if (lower <= on && on < upper) {
            if (events == nullptr || count >= capacity) return false;
            events[count++] = TriggerBeatEvent{on, token, span.pitch, span.velocity, true, false};
        }
        double const off = offset + span.end;
        if (lower <= off && off < upper) {
            if (events == nullptr || count >= capacity) return false;
            events[count++] = TriggerBeatEvent{off, token, span.pitch, 0, false, false};
        }
    }
    return true;
}

void TriggerProgramPlayer::sortEvents(TriggerBeatEvent* events, std::size_t count) const noexcept {
    if (events != nullptr) sortTriggerEvents(events, count);
}

void TriggerProgramPlayer::mergeLegatoContinuations(TriggerBeatEvent* events, std::size_t& count) const noexcept {
    // A no-op unless the playing program has legato on.
    if (m_program == nullptr || !m_program->legato || events == nullptr) return;
    mergeTriggerLegatoContinuations(events, count);
}

}  // namespace tonquill
