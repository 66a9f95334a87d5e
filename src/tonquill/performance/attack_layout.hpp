// Attack (strum) rules: the per-note onsets and velocities of a gesture page, the shaping curves
// and the velocity-dependent timing curve of a row. Used by row compilation and the gesture preview.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "tonquill/document/attack.hpp"
#include "tonquill/performance/trigger_row.hpp"

namespace tonquill {

// Per note of the list the layout was made for: onset in units of the spread, velocity factor.
struct AttackPageLayout {
    std::vector<double> offsetMultipliers;    // default 0.0
    std::vector<double> velocityMultipliers;  // default 1.0
};

// The layout of page pageIndex for notes (page order); chordNotes, the whole voicing, defines the
// ranks (0 = lowest pitch). Only an "advanced" attack strums; anything else gives the defaults.
// Throws "Trigger attack page is unavailable" when the attack has too few order kinds or pages.
AttackPageLayout resolveAttackPageLayout(std::vector<std::int32_t> const& notes,
                                         std::vector<std::int32_t> const& chordNotes,
                                         AttackSpec const& attack,
                                         std::vector<AttackOrderPage> const& attackOrders,
                                         std::uint64_t pageIndex);

// Fills page (reset to zero first) from notes and their layout. Throws "Trigger gesture page is
// invalid" for 0 or more than 16 notes or a layout of another length, and "Trigger gesture pitch
// is invalid" for a pitch outside 0-127 or repeated; page is left zeroed on failure.
void buildTriggerGesturePage(TriggerGesturePage& page, std::vector<std::int32_t> const& notes,
                             AttackPageLayout const& layout);

// The curve's level at x in [0, 1]: two bent segments meeting at midPosition percent.
double evaluateAttackCurve(AttackCurve const& curve, double x);

// A note value "1/N", "1/NT" or "1/ND" in beats (N a power of two, 2-256): "1/4" is 1.0.
// Throws "Trigger attack spread is malformed" or "Trigger attack spread is unsupported".
double parseNoteValueBeats(std::string_view text);

// The dynamic strum spacing in beats at x in [0, 1]: from a 1/256 triplet (level 0 of the
// velocityRateCurve) to a quarter note (level 100), geometrically.
double attackSpacingBeats(AttackSpec const& attack, double x);

// The timing curve of a chord row: none unless "advanced"; the fixed spread note value, or the
// dynamic spacing sampled at the velocityRateCurve's three points.
TriggerTimingCurve resolveRowTimingCurve(AttackSpec const& attack);

}  // namespace tonquill
