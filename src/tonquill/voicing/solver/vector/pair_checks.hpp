// The scorer's checks over an alignment's pairs: parallel fifths and octaves among up to 16 MIDI
// voices, and the overlap of neighbouring voices, each in the form given (kernel_form.hpp). Inline:
// the scorer runs them for every pair it scores exactly.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tonquill/voicing/solver/vector/any_lane.hpp"
#include "tonquill/voicing/solver/vector/compiler.hpp"
#include "tonquill/voicing/solver/vector/kernel_form.hpp"
#include "tonquill/voicing/solver/vector/lanes.hpp"

namespace tonquill::detail::inline TONQUILL_KERNEL_BODIES {

// Each check has a scalar form and a narrow one (no wide form).

// Whether two of the first `n` (up to 16) voices move by the same non-zero amount with pitch
// classes 0 or 7 apart (the later voice's class less the earlier's, mod 12). `move` and
// `pitchClass` hold 16 lanes each, 16-byte aligned, lanes past `n` moving by 0. Every two voices
// are compared at once, one voice against all later ones a round: nothing is written between
// rounds and nothing branches on the notes.
TONQUILL_ALWAYS_INLINE inline bool anyParallelPerfectNarrow(std::int16_t const* move, std::int16_t const* pitchClass,
                                                            std::size_t n) {
    using namespace lanes;
    TONQUILL_FORM_RAN(ParallelCheck, Narrow);
    I16x8 const moves[2] = {load<I16x8>(move), load<I16x8>(move + 8)};
    I16x8 const classes[2] = {load<I16x8>(pitchClass), load<I16x8>(pitchClass + 8)};
    I16x8 const laneIndex[2] = {I16x8{0, 1, 2, 3, 4, 5, 6, 7}, I16x8{8, 9, 10, 11, 12, 13, 14, 15}};
    std::size_t const halves = n > 8 ? 2 : 1;
    I16x8 found{};
    for (std::size_t i = 0; i + 1 < n; ++i) {
        I16x8 const its = splat<I16x8>(move[i]);
        // A voice that holds moves in parallel with none.
        I16x8 const moving = splat<I16x8>(-static_cast<int>(move[i] != 0));
        I16x8 const itsClass = splat<I16x8>(pitchClass[i]);
        I16x8 const index = splat<I16x8>(i);
        for (std::size_t h = 0; h < halves; ++h) {
            // (later class - its class) mod 12 is 0 or 7: the difference is 0, 7 or -5.
            I16x8 const interval = classes[h] - itsClass;
            I16x8 const perfect = (interval == 0) | (interval == 7) | (interval == -5);
            I16x8 const later = laneIndex[h] > index;
            I16x8 const same = moves[h] == its;
            found |= (same & perfect) & (later & moving);
        }
    }
    return anyLane(found);
}

// Whether two neighbouring pairs of the `n` at `notes` (from, to, from, to, ...) overlap: the later
// one's from below the earlier one's to, or the earlier one's from above the later one's to.
// Neighbour by neighbour.
TONQUILL_ALWAYS_INLINE inline bool anyVoiceOverlapOneByOne(int const* notes, std::size_t n) {
    for (std::size_t k = 0; k + 1 < n; ++k) {
        if (notes[2 * k + 2] < notes[2 * k + 1] || notes[2 * k] > notes[2 * k + 3]) return true;
    }
    return false;
}

// The same, pairs k and k + 1 against k + 1 and k + 2, from and to swapped: two neighbours a
// compare. The last two first, then from the start; a neighbour taken twice changes nothing. Under
// three pairs, one by one.
TONQUILL_ALWAYS_INLINE inline bool anyVoiceOverlapNarrow(int const* notes, std::size_t n) {
    using namespace lanes;
    TONQUILL_FORM_RAN(VoiceOverlap, Narrow);
    if (n < 3) return anyVoiceOverlapOneByOne(notes, n);
    auto const window = [notes](std::size_t k) {
        I32x4 const here = load<I32x4>(notes + 2 * k);
        I32x4 const next = load<I32x4>(notes + 2 * k + 2);
        return here > TONQUILL_SHUFFLE(next, next, 1, 0, 3, 2);
    };
    I32x4 any = window(n - 3);
    for (std::size_t k = 0; k + 3 < n; k += 2) any |= window(k);
    return anyLane(any);
}

// The scalar forms, out of line: kept out of the scorer's hot body, where they would only crowd the
// narrow forms. anyParallelPerfectNarrow, every two voices in turn.
TONQUILL_NOINLINE inline bool anyParallelPerfectScalar(std::int16_t const* move, std::int16_t const* pitchClass, std::size_t n) {
    TONQUILL_FORM_RAN(ParallelCheck, Scalar);
    for (std::size_t i = 0; i + 1 < n; ++i) {
        if (move[i] == 0) continue;
        for (std::size_t k = i + 1; k < n; ++k) {
            if (move[k] != move[i]) continue;
            int const interval = pitchClass[k] - pitchClass[i];
            if (interval == 0 || interval == 7 || interval == -5) return true;
        }
    }
    return false;
}

TONQUILL_NOINLINE inline bool anyVoiceOverlapScalar(int const* notes, std::size_t n) {
    TONQUILL_FORM_RAN(VoiceOverlap, Scalar);
    return anyVoiceOverlapOneByOne(notes, n);
}

// The two checks in `form` (scalar or narrow), with the inputs described above (the overlap's for
// any `n`).
TONQUILL_ALWAYS_INLINE inline bool anyParallelPerfect(KernelForm form, std::int16_t const* move,
                                                      std::int16_t const* pitchClass, std::size_t n) {
    if (kVectorFormsBuilt && form == KernelForm::Narrow) return anyParallelPerfectNarrow(move, pitchClass, n);
    return anyParallelPerfectScalar(move, pitchClass, n);
}

TONQUILL_ALWAYS_INLINE inline bool anyVoiceOverlap(KernelForm form, int const* notes, std::size_t n) {
    if (kVectorFormsBuilt && form == KernelForm::Narrow) return anyVoiceOverlapNarrow(notes, n);
    return anyVoiceOverlapScalar(notes, n);
}

}  // namespace tonquill::detail::inline TONQUILL_KERNEL_BODIES
