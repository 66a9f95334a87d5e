// PerformancePlanCompiler::renderPhrase and renderPhrasePreview: the main and bass note lists of
// a whole phrase, expanded from the plan's rows, tied at slot boundaries and sorted.
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tonquill/document/perf_log.hpp"
#include "tonquill/performance/clip_label.hpp"
#include "tonquill/performance/hit_expansion.hpp"
#include "tonquill/performance/performance_plan_compiler.hpp"
#include "tonquill/performance/phrase_render_limits.hpp"
#include "tonquill/performance/rendered_note_order.hpp"
#include "tonquill/performance/rendered_phrase.hpp"
#include "tonquill/performance/row_bass_note.hpp"

namespace tonquill {

namespace {

using Clock = std::chrono::steady_clock;

// Shared state handed to the expansion callbacks as an opaque pointer: the plan rows used for bass
// detection, the two destination lists, and whether a failure came from the combined note cap
// rather than from another cause.
struct RenderContext {
    TriggerRow const* rows = nullptr;
    std::size_t rowCount = 0;
    BassDisposition disposition = BassDisposition::none;
    std::vector<RenderedPerformanceNote>* mainNotes = nullptr;
    std::vector<RenderedPerformanceNote>* bassNotes = nullptr;
    bool noteLimitReached = false;
};

// Appends one note unless the main and bass lists together already hold kMaxRenderedPhraseNotes.
// Reaching the cap sets noteLimitReached, so failExpansion reports the limit instead of a generic
// error. An allocation failure also returns false but leaves the flag clear. The exception is
// caught here because the function is noexcept and runs inside a callback.
bool appendTo(RenderContext& context, std::vector<RenderedPerformanceNote>& list,
              RenderedPerformanceNote const& note) noexcept {
    if (context.mainNotes->size() + context.bassNotes->size() >= kMaxRenderedPhraseNotes) {
        context.noteLimitReached = true;
        return false;
    }
    try {
        list.push_back(note);
    } catch (...) {
        return false;
    }
    return true;
}

// Callback for both visitPerformanceHit and visitRhythmicPhrase; returning false stops the walk. A
// note counts as bass when its pitch equals the row's bass pitch. With disposition none every note
// goes to main, with duplicate a bass note goes to main first and then to bass, and any other
// disposition sends it to bass only. Example: page pitches {48,52,55} with duplicate: a span of
// pitch 48 lands in both lists, while pitch 52 goes only to main.
bool appendRenderedNote(void* opaque, PerformanceNoteSpan const& span) noexcept {
    auto& context = *static_cast<RenderContext*>(opaque);
    // A span naming a slot past the rows is rejected instead of reading out of range.
    if (context.rows == nullptr || context.rowCount == 0 || span.slotIndex >= context.rowCount) return false;
    bool const isBass = span.pitch == rowBassPitch(context.rows[span.slotIndex]);
    RenderedPerformanceNote const note{span.pitch, span.start, span.end - span.start, span.velocity, span.hitStart};
    if (!isBass || context.disposition == BassDisposition::none) return appendTo(context, *context.mainNotes, note);
    if (context.disposition == BassDisposition::duplicate && !appendTo(context, *context.mainNotes, note)) {
        return false;
    }
    return appendTo(context, *context.bassNotes, note);
}

// Rejects NaN, infinities, zero, negatives and anything not above kBeatEpsilon.
bool isValidDuration(double beats) { return std::isfinite(beats) && beats > kBeatEpsilon; }

// All of these must hold for a row to take part in the rhythm walk; the phrase renderer uses this
// test both for the reservation bound and to decide whether the walk runs at all.
bool soundsRhythm(TriggerRow const& row) {
    return row.chord == 1 && row.rhythmic == 1 && row.pageCount != 0 && row.stepCount != 0 &&
           std::isfinite(row.rhythmCycleBeats) && row.rhythmCycleBeats > kBeatEpsilon;
}

// Upper bounds of the notes and hits the rows can yield, for one reservation of each list.
// Without retrigger a slot may also catch the start of a cycle that runs on from the phrase start.
std::pair<double, double> reserveBounds(std::vector<TriggerRow> const& rows, double const* durations,
                                        bool retriggerOnBlock) {
    double notes = 0.0;
    double hits = 0.0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        TriggerRow const& row = rows[i];
        if (row.chord == 0 || row.pageCount == 0) continue;
        double const duration = durations ? durations[i] : row.slotDurationBeats;
        if (!isValidDuration(duration)) continue;
        if (soundsRhythm(row)) {
            // Cycles are ceil(duration / cycle), plus one without retrigger. Example: a 3-beat
            // slot with a 4-beat cycle and no retrigger gives ceil(0.75) + 1 = 2 cycles; steps
            // holding 3, 3 and 2 notes then bound the row at 16 notes and 6 hits.
            double const cycles = std::ceil(duration / row.rhythmCycleBeats) + (retriggerOnBlock ? 0.0 : 1.0);
            std::size_t stepNotes = 0;
            // The step count is clamped to the fixed step array before its entries are read.
            std::size_t const stepCount = std::min<std::size_t>(row.stepCount, kMaxTriggerSteps);
            for (std::size_t k = 0; k < stepCount; ++k) stepNotes += row.steps[k].noteCount;
            notes += static_cast<double>(stepNotes) * cycles;
            hits += static_cast<double>(stepCount) * cycles;
        } else {
            // A block chord is a single hit playing every note of page 0.
            notes += row.pages[0].noteCount;
            hits += 1.0;
        }
    }
    return {notes, hits};
}

// Caps the bound at the note limit, so reservation never asks for more than the lists may hold.
// The bounds are summed as doubles, so a huge product becomes the limit instead of wrapping.
// Example: a bound of 1e12 reserves kMaxRenderedPhraseNotes.
std::size_t reserveCount(double bound) {
    double const limit = static_cast<double>(kMaxRenderedPhraseNotes);
    return static_cast<std::size_t>(std::min(bound, limit));
}

double millisecondsBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// The note cap takes precedence over the caller's message, because an expansion that stopped at
// the cap returns the same false as any other failure.
[[noreturn]] void failExpansion(RenderContext const& context, char const* message) {
    if (context.noteLimitReached) throw std::runtime_error("Performance phrase exceeds the note limit");
    throw std::runtime_error(message);
}

// Validates the plan, reserves both lists, emits block chords during a slot pass, runs the rhythm
// walk, then applies the legato merge, sorts, assembles the phrase and optionally logs timings.
// The merge runs before the sort, so its list-order tie rules see emission order. The sort runs
// last and fixes the final order.
RenderedPerformancePhrase renderResolvedPhrase(ResolvedPerformancePlan const& plan, BassDisposition disposition,
                                               std::size_t slotCount, std::string mainLabel, std::string bassLabel,
                                               std::vector<double> const* durationOverrides) {
    Clock::time_point const started = Clock::now();
    auto const& rows = plan.rows;
    // The slot count comes from the document's progression. The plan needs one row per slot and,
    // when overrides are given, one duration per slot. An empty plan is rejected.
    if (rows.empty() || rows.size() != slotCount ||
        (durationOverrides != nullptr && durationOverrides->size() != slotCount)) {
        throw std::runtime_error("Performance phrase requires matching resolved slots");
    }
    double const* overrides = durationOverrides ? durationOverrides->data() : nullptr;

    // With overrides the phrase length is their sum, not the plan's stored length. Example:
    // overrides {2, 2, 4} give 8 beats.
    double phraseLength = plan.phraseLengthBeats;
    if (overrides != nullptr) {
        phraseLength = 0.0;
        for (double const duration : *durationOverrides) phraseLength += duration;
    }
    if (!isValidDuration(phraseLength)) throw std::runtime_error("Performance phrase length is invalid");

    std::vector<RenderedPerformanceNote> mainNotes;
    std::vector<RenderedPerformanceNote> bassNotes;
    auto const [noteBound, hitBound] = reserveBounds(rows, overrides, plan.retriggerOnBlock);
    // The negated comparison makes a NaN bound fail as well. Too many hits fail here, before any
    // note is produced.
    if (!(hitBound <= kMaxRenderedPhraseHits)) throw std::runtime_error("Performance phrase exceeds the note limit");
    mainNotes.reserve(reserveCount(noteBound));
    // The bass list is reserved only when some disposition can route notes into it, and it is
    // sized from the hit bound rather than the note bound.
    if (disposition != BassDisposition::none) bassNotes.reserve(reserveCount(hitBound));
    RenderContext context{rows.data(), rows.size(), disposition, &mainNotes, &bassNotes, false};

    // Holds the start of every slot except the first, which are the legato tie points. Example:
    // durations 2, 1 and 3 give {2, 3}.
    std::vector<double> boundaries;
    boundaries.reserve(slotCount);
    // Every note of a block chord is held for the whole slot at a velocity scale of 1. Both arrays
    // are reused for each row.
    std::array<double, kMaxTriggerNotes> durations{};
    std::array<double, kMaxTriggerNotes> velocityScales{};
    velocityScales.fill(1.0);
    bool anyRhythm = false;
    double slotStart = 0.0;
    for (std::size_t i = 0; i < slotCount; ++i) {
        TriggerRow const& row = rows[i];
        double const duration = overrides ? overrides[i] : row.slotDurationBeats;
        if (!isValidDuration(duration)) throw std::runtime_error("Performance slot duration is invalid");
        if (i + 1 < slotCount) boundaries.push_back(slotStart + duration);
        // Only chord rows without rhythm steps are expanded here. Rests produce nothing, and
        // rhythmic rows are left to visitRhythmicPhrase.
        if (row.chord != 0 && row.rhythmic == 0) {
            durations.fill(duration);
            PerformanceHitSpec spec;
            spec.row = &row;
            spec.page = &row.pages[0];
            spec.pitches = row.pages[0].pitch.data();
            spec.durations = durations.data();
            spec.velocityScales = velocityScales.data();
            spec.noteCount = row.pages[0].noteCount;
            spec.velocity = row.velocity;
            spec.hitStart = slotStart;
            spec.hitEnd = slotStart + duration;
            // For a block chord both the hit ordinal and the slot index are the row index.
            spec.hitOrdinal = i;
            spec.slotIndex = i;
            bool emitted = false;
            if (!visitPerformanceHit(spec, &context, appendRenderedNote, emitted)) {
                failExpansion(context, "Performance chord expansion failed");
            }
        }
        anyRhythm = anyRhythm || soundsRhythm(row);
        slotStart += duration;
    }

    // Without a row that sounds rhythm the walk would visit nothing, so it is not made: a long
    // phrase of plain chords stays renderable beyond the longest rhythm walk.
    if (anyRhythm && !visitRhythmicPhrase(rows.data(), rows.size(), overrides, false, plan.retriggerOnBlock, nullptr,
                                          0, -1, 0, &context, appendRenderedNote, phraseLength)) {
        failExpansion(context, "Performance phrase expansion failed");
    }
    Clock::time_point const expanded = Clock::now();

    // Main and bass lists are tied separately, but at the same boundaries.
    if (plan.legato) {
        mergeLegatoRenderedNotes(mainNotes, boundaries);
        mergeLegatoRenderedNotes(bassNotes, boundaries);
    }
    sortRenderedNotes(mainNotes);
    sortRenderedNotes(bassNotes);
    Clock::time_point const sorted = Clock::now();

    RenderedPerformancePhrase phrase;
    phrase.mainNotes = std::move(mainNotes);
    phrase.bassNotes = std::move(bassNotes);
    phrase.lengthBeats = phraseLength;
    phrase.mainClipLabel = std::move(mainLabel);
    phrase.bassClipLabel = std::move(bassLabel);
    // hasBass follows the disposition, even when no bass note was produced.
    phrase.hasBass = disposition != BassDisposition::none;

    // expansion covers everything from start to the end of the rhythm walk, including validation
    // and reservation. serialize covers only the assembly after sorting. The thread hash
    // distinguishes concurrent renders in the log.
    if (tonquillPerfLogEnabled()) {
        Clock::time_point const now = Clock::now();
        char line[256];
        std::snprintf(line, sizeof line,
                      "render_phrase_resolved ms=%.6f expansion=%.6f serialize=%.6f slots=%zu notes_main=%zu "
                      "notes_bass=%zu thread=%zu",
                      millisecondsBetween(started, now), millisecondsBetween(started, expanded),
                      millisecondsBetween(sorted, now), slotCount, phrase.mainNotes.size(), phrase.bassNotes.size(),
                      std::hash<std::thread::id>{}(std::this_thread::get_id()));
        appendTonquillPerfLog(line);
    }
    return phrase;
}

// Returns zero without a progression, which then fails the matching check because the rows must be
// non-empty.
std::size_t slotCountOf(ProjectDocument const& document) {
    return document.progression ? document.progression->slots.size() : 0;
}

// No disposition means no bass label, matching the empty bass list.
std::string bassLabelFor(ProjectDocument const& document, UserSettingsSection const& settings,
                         ResolvedPerformancePlan const& plan, BassDisposition disposition) {
    if (disposition == BassDisposition::none) return {};
    return makeBassClipLabel(document, plan.rows.data(), plan.rows.size(), settings);
}

}  // namespace

// Uses each row's own slot duration and the plan's stored phrase length.
RenderedPerformancePhrase PerformancePlanCompiler::renderPhrase(ProjectDocument const& document,
                                                                UserSettingsSection const& settings,
                                                                ResolvedPerformancePlan const& plan,
                                                                BassDisposition disposition) const {
    std::string mainLabel = makeMainClipLabel(document);
    std::string bassLabel = bassLabelFor(document, settings, plan, disposition);
    return renderResolvedPhrase(plan, disposition, slotCountOf(document), std::move(mainLabel), std::move(bassLabel),
                                nullptr);
}

// slotDurations replace the rows' durations, and the phrase length becomes their sum. There must
// be exactly one positive finite duration per progression slot, or the render throws.
RenderedPerformancePhrase PerformancePlanCompiler::renderPhrasePreview(ProjectDocument const& document,
                                                                       UserSettingsSection const& settings,
                                                                       ResolvedPerformancePlan const& plan,
                                                                       std::vector<double> const& slotDurations,
                                                                       BassDisposition disposition) const {
    std::string mainLabel = makeMainClipLabel(document);
    std::string bassLabel = bassLabelFor(document, settings, plan, disposition);
    return renderResolvedPhrase(plan, disposition, slotCountOf(document), std::move(mainLabel), std::move(bassLabel),
                                &slotDurations);
}

}  // namespace tonquill
