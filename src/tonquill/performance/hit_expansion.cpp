/*
 * Turns trigger rows into timed notes without allocating or throwing. visitRhythmicPhrase walks
 * the slots of one phrase, and visitSlotHits lists each rhythm-step hit in a slot's cycles.
 * visitSlotHits also picks each hit's gesture page from counters shared across the walk.
 * visitPerformanceHit expands a hit into notes, delaying each by the strum spread and scaling its
 * velocity. Every note goes to the caller's visitor, and a false at any level ends the whole walk
 * as a failure.
 */
#include "tonquill/performance/hit_expansion.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "tonquill/performance/performance_limits.hpp"

namespace tonquill {

namespace {

// Compiled cycles are at least one sixteenth long; more cycles in one slot than the longest
// phrase holds sixteenths can only come from a hand-made row.
constexpr double kMaxCyclesPerSlot = kMaxPhraseLengthBeats / 0.25 + 1.0;

// A slot whose row does not sound emits nothing, but the walk still advances past its duration.
bool rowSounds(TriggerRow const& row) {
    return row.chord == 1 && row.rhythmic == 1 && row.pageCount != 0 && row.stepCount != 0 &&
           std::isfinite(row.rhythmCycleBeats) && row.rhythmCycleBeats > kBeatEpsilon;
}

// Walk counters; they rise together except the slot counter, which restarts at each slot.
struct WalkCounters {
    // hitOrdinal and globalPage count emitting hits across the whole phrase. slotPage is reset to
    // 0 before each sounding slot.
    std::uint64_t hitOrdinal = 0;
    std::uint64_t globalPage = 0;
    std::uint64_t slotPage = 0;
};

// Expands the hits of one rhythmic slot in [cursor, slotEnd). False ends the walk.
bool visitSlotHits(TriggerRow const& row, double cursor, double slotEnd, double anchor, std::int32_t velocity,
                   bool slotPageCounter, std::int32_t pageOverride, std::uint64_t slotIndex, WalkCounters& counters,
                   void* context, PerformanceNoteVisitor visitor) {
    // Guards the fixed-size steps array before any step is read.
    if (row.stepCount > kMaxTriggerSteps) return false;
    double const cycle = row.rhythmCycleBeats;
    double const first = std::floor((cursor - anchor) / cycle);
    double const last = std::floor((slotEnd - anchor - kBeatEpsilon) / cycle);
    if (last - first > kMaxCyclesPerSlot) return false;
    for (double c = first; c <= last; c += 1.0) {
        for (std::size_t k = 0; k < row.stepCount; ++k) {
            TriggerRhythmStep const& step = row.steps[k];
            double const hitStart = anchor + c * cycle + step.beat;
            // A hit slightly before the cursor still counts, but one within the tolerance of
            // slotEnd is left to the next slot.
            if (!(hitStart >= cursor - kBeatEpsilon && hitStart < slotEnd - kBeatEpsilon)) continue;
            if (step.pageCount == 0 || step.pageCount > kMaxTriggerPages) return false;
            // A page override fixes the page: override 5 with 3 pages gives page 2. Without an
            // override the chosen counter rotates the pages, so globalPage 4 with 3 pages gives
            // page 1.
            std::uint64_t const counter = slotPageCounter ? counters.slotPage : counters.globalPage;
            std::uint64_t const page = pageOverride >= 0 ? static_cast<std::uint64_t>(pageOverride) % step.pageCount
                                                         : counter % step.pageCount;
            // hitEnd is the slot end, so no note of this hit sounds past its slot.
            PerformanceHitSpec const spec{&row,
                                          &step.pages[page],
                                          step.pitch.data(),
                                          step.duration.data(),
                                          step.velocityScale.data(),
                                          step.noteCount,
                                          velocity,
                                          hitStart,
                                          slotEnd,
                                          counters.hitOrdinal,
                                          slotIndex};
            bool emitted = false;
            if (!visitPerformanceHit(spec, context, visitor, emitted)) return false;
            if (emitted) {  // a silent hit does not turn the page
                ++counters.hitOrdinal;
                ++counters.globalPage;
                ++counters.slotPage;
            }
        }
    }
    return true;
}

}  // namespace

// Velocity 1-127 maps to x in 0-1, and midPosition, a percentage, splits the curve into two
// segments. Each segment interpolates geometrically, after bending u. Example: start 0.2, mid 0.1,
// midPosition 50, no bend and velocity 32 give x = 31/126 ≈ 0.246, u ≈ 0.492 and a spread of 0.2 ×
// 0.5^0.492 ≈ 0.142.
double resolvePerformanceTimingSpread(TriggerRow const& row, std::int32_t velocity) noexcept {
    TriggerTimingCurve const& curve = row.timing;
    // A start that is zero, negative or NaN gives no spread at any velocity.
    if (!(curve.start > 0.0)) return 0.0;
    double const x = velocity > 0 ? static_cast<double>(std::min(velocity, 127) - 1) / 126.0 : 0.0;
    double const m = static_cast<double>(curve.midPosition) / 100.0;
    double u = 0.0;
    double a = 0.0;
    double b = 0.0;
    double bend = 0.0;
    if (x > m) {
        u = (x - m) / (1.0 - m);
        a = curve.mid;
        b = curve.end;
        bend = curve.secondBend / 100.0;
    } else {
        u = x / m;
        a = curve.start;
        b = curve.mid;
        bend = curve.firstBend / 100.0;
    }
    // A bend of ±100 gives exponent 4. A positive bend stays near a longer, and a negative one
    // reaches b sooner.
    double const e = 1.0 + 3.0 * std::fabs(bend);
    if (bend > 0.0) {
        u = std::pow(u, e);
    } else if (bend < 0.0) {
        u = 1.0 - std::pow(1.0 - u, e);
    }
    if (std::fabs(a - b) <= kBeatEpsilon) return a;
    return a * std::pow(b / a, u);  // equal ratios of spread take equal velocity steps
}

// Example: velocity 100 with scales 0.8 and 0.9 gives round(72.0) = 72.
std::int32_t resolvePerformanceVelocity(std::int32_t velocity, double a, double b) noexcept {
    double const value = std::round(static_cast<double>(velocity) * a * b);
    if (!(value >= 1.0)) return 1;  // NaN included
    if (value > 127.0) return 127;
    return static_cast<std::int32_t>(value);
}

bool visitPerformanceHit(PerformanceHitSpec const& spec, void* context, PerformanceNoteVisitor visitor,
                         bool& emitted) noexcept {
    emitted = false;
    if (spec.row == nullptr || spec.page == nullptr || spec.pitches == nullptr || spec.durations == nullptr ||
        spec.velocityScales == nullptr || visitor == nullptr) {
        return false;
    }
    if (spec.noteCount < 1 || spec.noteCount > kMaxTriggerNotes || spec.noteCount != spec.page->noteCount) {
        return false;
    }
    if (spec.velocity < 1 || spec.velocity > 127) return false;
    if (!std::isfinite(spec.hitStart) || !std::isfinite(spec.hitEnd) || !(spec.hitEnd > spec.hitStart + kBeatEpsilon)) {
        return false;
    }

    TriggerGesturePage const& page = *spec.page;
    double const spread = resolvePerformanceTimingSpread(*spec.row, spec.velocity);
    double const window = spec.hitEnd - spec.hitStart;
    bool const gateStep = spec.row->gateStep == 1;
    for (std::size_t i = 0; i < spec.noteCount; ++i) {
        double const offset = spread * page.offsetMultiplier[i];
        double const duration = spec.durations[i];
        // A NaN duration is kept as NaN so the check below skips the note. std::min would
        // otherwise return the window and let it sound.
        double const length = std::isnan(duration) ? duration : std::min(window, duration);
        if (!std::isfinite(offset) || !std::isfinite(length) || offset < 0.0 || !(length > kBeatEpsilon) ||
            !(offset < length - kBeatEpsilon)) {
            continue;  // the strum delay reaches the note's own length
        }
        double remaining = length - offset;
        // Example: onsets 0, 0.1 and 0.2 limit the first note to 0.1 beats and the second to 0.1.
        // The last note keeps its full length.
        if (gateStep) {  // a note ends where the next later note of its gesture begins
            for (std::size_t j = 0; j < spec.noteCount; ++j) {
                double const onset = spread * page.offsetMultiplier[j];
                if (onset > offset + kBeatEpsilon && onset - offset < remaining) remaining = onset - offset;
            }
        }
        double const noteStart = spec.hitStart + offset;
        // The note is also clipped at hitEnd, the end of the hit's window.
        double const noteLength = std::min(spec.hitEnd - noteStart, remaining);
        if (!(noteLength > kBeatEpsilon)) continue;

        PerformanceNoteSpan const span{
            noteStart,
            noteStart + noteLength,
            spec.hitStart,
            spec.hitOrdinal,
            i,
            spec.slotIndex,
            spec.pitches[i],
            static_cast<std::uint8_t>(
                resolvePerformanceVelocity(spec.velocity, spec.velocityScales[i], page.velocityMultiplier[i])),
        };
        // emitted becomes true only after a note has reached the visitor, so a hit whose notes
        // were all skipped reports false.
        if (!visitor(context, span)) return false;
        emitted = true;
    }
    return true;
}

bool visitRhythmicPhrase(TriggerRow const* rows, std::uint64_t rowCount, double const* durationOverrides,
                         bool wrap, bool retriggerOnBlock, TriggerRow const* fixedRow, std::uint32_t velocity,
                         std::int32_t pageOverride, std::int64_t phraseIndex, void* context,
                         PerformanceNoteVisitor visitor, double phraseLengthBeats) noexcept {
    if (rows == nullptr || rowCount == 0 || visitor == nullptr) return false;
    if (!std::isfinite(phraseLengthBeats) || !(phraseLengthBeats > kBeatEpsilon)) return false;
    if (phraseLengthBeats > kMaxPhraseLengthBeats) return false;
    // pageOverride must be -1 (rotate) or a page index 0-7, the range kMaxTriggerPages allows.
    if (velocity > 127 || pageOverride < -1 || pageOverride > 7) return false;

    double const phraseStart = static_cast<double>(phraseIndex) * phraseLengthBeats;
    double const phraseEnd = phraseStart + phraseLengthBeats;
    // For a large phraseIndex, start and end can collapse in floating point. Nothing can then be
    // placed, and the walk succeeds empty.
    if (!(phraseStart < phraseEnd - kBeatEpsilon)) return true;

    double cursor = phraseStart;
    WalkCounters counters;
    for (std::uint64_t s = 0;; ++s) {
        std::uint64_t const i = wrap ? s % rowCount : s;
        // Overrides are indexed by row, like the rows, so a wrapped walk reuses them.
        double const duration = durationOverrides != nullptr ? durationOverrides[i] : rows[i].slotDurationBeats;
        if (!std::isfinite(duration) || !(duration > kBeatEpsilon)) return false;
        double const slotEnd = std::min(phraseEnd, cursor + duration);
        // When duration is below the floating-point step at cursor, cursor + duration equals
        // cursor and the walk would never end.
        if (!(slotEnd > cursor)) return false;  // beats this far out no longer advance

        TriggerRow const& playing = fixedRow != nullptr ? *fixedRow : rows[i];
        if (rowSounds(playing)) {
            std::int32_t const hitVelocity =
                velocity != 0 ? static_cast<std::int32_t>(velocity) : static_cast<std::int32_t>(playing.velocity);
            // Retriggering anchors the cycles at the slot start, so each slot begins its rhythm
            // afresh. Otherwise the cycles run on from phraseStart across slot boundaries.
            double const anchor = retriggerOnBlock ? cursor : phraseStart;
            counters.slotPage = 0;
            // A row keeps its own per-slot page rotation only when retriggering and not following
            // the global counter.
            bool const slotPageCounter = retriggerOnBlock && playing.globalFollow == 0;
            if (!visitSlotHits(playing, cursor, slotEnd, anchor, hitVelocity, slotPageCounter, pageOverride, s,
                               counters, context, visitor)) {
                return false;
            }
        }
        if (!(slotEnd < phraseEnd - kBeatEpsilon)) return true;
        if (s + 1 >= rowCount && !wrap) return true;
        cursor = slotEnd;
    }
}

}  // namespace tonquill
