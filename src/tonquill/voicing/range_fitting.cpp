/*
 * Moves a whole voicing by octaves toward a preset's register window. fitToRange works on a copy
 * in three stages: it drops octaves while the top is above max and the bottom can spare twelve,
 * raises octaves while the bottom is below min and the top can spare twelve, then greedily takes
 * whichever single octave move lowers the total overflow, or keeps it equal while nearing the
 * centre. Spans come from the first and last notes, so notes are taken as ordered lowest first;
 * each stage stops after twelve moves.
 */
#include "tonquill/voicing/range_fitting.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace tonquill {

namespace {

constexpr int kMaxMoves = 12;

// Presets are plain int32 values from callers; every comparison is done wide.
struct Span {
    std::int64_t lo = 0;
    std::int64_t hi = 0;
};

Span spanOf(Voicing const& voicing) {
    return Span{voicing.notes.front().midi(), voicing.notes.back().midi()};
}

std::int64_t overflowOf(Span span, RangePreset const& preset) {
    // Semitones below min plus semitones above max; e.g. span 40..90 against 48..84 gives 8 + 6 =
    // 14.
    return std::max<std::int64_t>(0, preset.min - span.lo) + std::max<std::int64_t>(0, span.hi - preset.max);
}

double centreDistance(Span span, RangePreset const& preset) {
    return std::fabs(static_cast<double>(span.lo + span.hi) / 2.0 - static_cast<double>(preset.center));
}

bool staysInMidiRange(Voicing const& voicing, int semitones) {
    return std::all_of(voicing.notes.begin(), voicing.notes.end(), [&](Note const& note) {
        int const m = note.midi() + semitones;
        return m >= 0 && m <= 127;
    });
}

}  // namespace

Voicing fitToRange(Voicing const& voicing, RangePreset const& preset) {
    Voicing w = voicing;
    if (w.notes.empty()) return w;
    std::int64_t const min = preset.min;
    std::int64_t const max = preset.max;

    for (int moves = 0; moves < kMaxMoves; ++moves) {
        Span const s = spanOf(w);
        // Stops once the top fits or a further drop would push the bottom under min; e.g. span
        // 70..90 against 48..84 drops once to 58..78.
        if (!(s.hi > max && s.lo >= min + 12)) break;
        w = w.transpose(-12);
    }

    if (spanOf(w).lo < min) {
        for (int moves = 0; moves < kMaxMoves; ++moves) {
            Span const s = spanOf(w);
            if (!(s.lo < min && s.hi <= max - 12)) break;
            w = w.transpose(12);
        }
    }

    for (int pass = 0; pass < kMaxMoves; ++pass) {
        Span const current = spanOf(w);
        std::int64_t bestOverflow = overflowOf(current, preset);
        if (bestOverflow == 0) return w;
        double bestDistance = centreDistance(current, preset);
        int bestMove = 0;
        for (int move : {-12, 12}) {
            // Skips a move that would put any note outside MIDI 0..127.
            if (!staysInMidiRange(w, move)) continue;
            Span const moved{current.lo + move, current.hi + move};
            std::int64_t const overflow = overflowOf(moved, preset);
            double const distance = centreDistance(moved, preset);
            // Lower overflow wins; equal overflow wins only when strictly nearer the centre, so
            // moving back and forth between two equal spans cannot happen.
            if (overflow < bestOverflow || (overflow == bestOverflow && distance < bestDistance)) {
                bestOverflow = overflow;
                bestDistance = distance;
                bestMove = move;
            }
        }
        // No octave move improves on the current span, so w is as close as octave moves allow.
        if (bestMove == 0) return w;
        w = w.transpose(bestMove);
    }
    return w;
}

}  // namespace tonquill
