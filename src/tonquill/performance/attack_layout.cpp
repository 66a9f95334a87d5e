/*
 * Works out how a chord strum plays: the order of chord tones on a gesture page, each note's onset
 * and velocity factor, and the timing curve of a row. resolveAttackPageLayout orders ranks with
 * pageOrder, draws seeded per-note velocities with seededUnit and shapes gaps and velocities with
 * evaluateAttackCurve. buildTriggerGesturePage then copies that layout into a fixed-size page.
 * resolveRowTimingCurve turns either the fixed spread text, through parseNoteValueBeats, or the
 * velocity-rate curve, through attackSpacingBeats, into beats.
 */
#include "tonquill/performance/attack_layout.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <stdexcept>

namespace tonquill {

namespace {

// Mixes a rank with the page seed into a uniform value in [0, 1]; stored documents depend on
// these exact constants.
double seededUnit(std::uint64_t rank, std::uint32_t seed) {
    // Only the low 32 bits of rank take part. The same rank and seed always give the same value,
    // and dividing by 2^32 - 1 maps 0 to 0.0 and the largest hash to 1.0.
    std::uint32_t h = static_cast<std::uint32_t>(rank) + 0x9E3779B9u;
    h ^= seed;
    h = (h ^ (h >> 16)) * 0x7FEB352Du;
    h = (h ^ (h >> 15)) * 0x846CA68Bu;
    h ^= h >> 16;
    return static_cast<double>(h) / 4294967295.0;
}

// Ranks 0..m-1 in playing order. "down" is descending, any unknown kind is ascending. "custom"
// keeps the page's listed ranks in order, dropping ranks at or above m and repeats, then appends
// the unlisted ones ascending: m = 4 with order [2, 9, 2, 0] gives 2, 0, 1, 3.
std::vector<std::uint64_t> pageOrder(std::string const& kind, AttackOrderPage const& orderPage, std::size_t m) {
    std::vector<std::uint64_t> order;
    order.reserve(m);
    if (kind == "down") {
        for (std::size_t r = m; r > 0; --r) order.push_back(r - 1);
        return order;
    }
    if (kind == "custom") {
        std::vector<bool> taken(m, false);
        for (std::uint64_t rank : orderPage.order) {
            if (rank < m && !taken[rank]) {
                taken[rank] = true;
                order.push_back(rank);
            }
        }
        for (std::size_t r = 0; r < m; ++r) {
            if (!taken[r]) order.push_back(r);
        }
        return order;
    }
    for (std::size_t r = 0; r < m; ++r) order.push_back(r);
    return order;
}

struct PlayedNote {
    std::size_t index;  // into the page's notes
    std::uint64_t rank;
};

}  // namespace

AttackPageLayout resolveAttackPageLayout(std::vector<std::int32_t> const& notes,
                                         std::vector<std::int32_t> const& chordNotes,
                                         AttackSpec const& attack,
                                         std::vector<AttackOrderPage> const& attackOrders,
                                         std::uint64_t pageIndex) {
    std::size_t const n = notes.size();
    AttackPageLayout layout{std::vector<double>(n, 0.0), std::vector<double>(n, 1.0)};
    // Non-advanced attacks return the defaults before the page index is checked.
    if (attack.mode != "advanced") return layout;

    // A rank is a position in this ascending copy of the voicing, so rank 0 is the lowest pitch.
    std::vector<std::int32_t> sorted = chordNotes;
    std::sort(sorted.begin(), sorted.end());
    std::size_t const m = sorted.size();

    if (pageIndex >= attack.orderKinds.size() || pageIndex >= attackOrders.size()) {
        throw std::runtime_error("Trigger attack page is unavailable");
    }
    AttackOrderPage const& orderPage = attackOrders[pageIndex];

    std::vector<PlayedNote> played;
    played.reserve(m);
    for (std::uint64_t rank : pageOrder(attack.orderKinds[pageIndex], orderPage, m)) {
        if (rank == 0 && !attack.includeBass) continue;
        // Chord tones missing from this page are skipped; a present one maps to the first index in
        // notes holding its pitch.
        auto const found = std::find(notes.begin(), notes.end(), sorted[rank]);
        if (found == notes.end()) continue;
        played.push_back({static_cast<std::size_t>(found - notes.begin()), rank});
    }
    if (played.empty()) return layout;

    // Differences in 64 bits: ranges outside the contract must not overflow.
    double const minimum = static_cast<double>(attack.velocityRange.minimum) / 100.0;
    // Range values are percentages: minimum 80 and maximum 100 with a seeded unit of 0.5 give a
    // factor of 0.9.
    double const width = static_cast<double>(static_cast<std::int64_t>(attack.velocityRange.maximum) -
                                              static_cast<std::int64_t>(attack.velocityRange.minimum)) /
                         100.0;
    for (PlayedNote const& note : played) {
        layout.velocityMultipliers[note.index] = minimum + width * seededUnit(note.rank, orderPage.velocitySeed);
    }

    std::size_t const p = played.size();
    if (p < 2) return layout;

    // One gap between each pair of neighbouring played notes. t runs from 0 to 1 over the gaps,
    // and is 0 for a single gap. A curve level of 0 gives a gap of 0.25, 50 gives 1.0 and 100
    // gives 4.0.
    std::vector<double> gaps(p - 1);
    double total = 0.0;
    for (std::size_t k = 0; k + 1 < p; ++k) {
        double const t = p == 2 ? 0.0 : static_cast<double>(k) / static_cast<double>(p - 2);
        gaps[k] = 0.25 * std::pow(2.0, 4.0 * evaluateAttackCurve(attack.rateContour, t) / 100.0);
        total += gaps[k];
    }
    // Per-note offsets are running sums of gaps; otherwise they are divided by the total so the
    // last note lands at 1.0. Gaps 0.25 and 1.0 give 0, 0.25, 1.25 or 0, 0.2, 1.0.
    bool const perNote = attack.timingBasis == "perNote";
    double running = 0.0;
    for (std::size_t k = 0; k < p; ++k) {
        if (k > 0) running += gaps[k - 1];
        std::size_t const i = played[k].index;
        layout.offsetMultipliers[i] = perNote ? running : running / total;
        // x runs from 0 at the first played note to 1 at the last; p is at least 2 here, so there
        // is no division by zero.
        double const x = static_cast<double>(k) / static_cast<double>(p - 1);
        layout.velocityMultipliers[i] *= evaluateAttackCurve(attack.velocityCurve, x) / 100.0;
    }
    return layout;
}

void buildTriggerGesturePage(TriggerGesturePage& page, std::vector<std::int32_t> const& notes,
                             AttackPageLayout const& layout) {
    // Zeroed first so that every throw below leaves no partial page.
    page = TriggerGesturePage{};
    std::size_t const n = notes.size();
    if (n < 1 || n > kMaxTriggerNotes || layout.offsetMultipliers.size() != n ||
        layout.velocityMultipliers.size() != n) {
        throw std::runtime_error("Trigger gesture page is invalid");
    }
    for (std::size_t i = 0; i < n; ++i) {
        std::int32_t const pitch = notes[i];
        bool const repeated = std::find(notes.begin(), notes.begin() + static_cast<std::ptrdiff_t>(i), pitch) !=
                              notes.begin() + static_cast<std::ptrdiff_t>(i);
        if (pitch < 0 || pitch > 127 || repeated) {
            // Earlier slots may already hold notes, so the page is cleared again before throwing.
            page = TriggerGesturePage{};
            throw std::runtime_error("Trigger gesture pitch is invalid");
        }
        page.pitch[i] = static_cast<std::uint8_t>(pitch);
        page.offsetMultiplier[i] = layout.offsetMultipliers[i];
        page.velocityMultiplier[i] = layout.velocityMultipliers[i];
    }
    // The count is set only once every pitch has passed.
    page.noteCount = static_cast<std::uint8_t>(n);
}

double evaluateAttackCurve(AttackCurve const& curve, double x) {
    double const m = static_cast<double>(curve.midPosition) / 100.0;
    double u = 0.0;
    double bend = 0.0;
    std::int32_t a = 0;
    std::int32_t b = 0;
    // x at or below the midpoint uses the start-to-mid segment with u = x / m; above it uses
    // mid-to-end, rescaled to 0..1.
    if (x <= m) {
        u = x / m;
        a = curve.start;
        b = curve.mid;
        bend = static_cast<double>(curve.firstBend) / 100.0;
    } else {
        u = (x - m) / (1.0 - m);
        a = curve.mid;
        b = curve.end;
        bend = static_cast<double>(curve.secondBend) / 100.0;
    }
    // A positive bend raises u to a power, so the segment starts slowly; a negative bend mirrors
    // this, and zero stays linear. At bend 100 the power is 4: start 0, mid 100, midPosition 50, x
    // 0.25 gives u 0.5^4 and level 6.25.
    double const e = 1.0 + 3.0 * std::fabs(bend);
    if (bend > 0.0) {
        u = std::pow(u, e);
    } else if (bend < 0.0) {
        u = 1.0 - std::pow(1.0 - u, e);
    }
    // The difference is taken in 64 bits so extreme int32 levels do not overflow.
    double const rise = static_cast<double>(static_cast<std::int64_t>(b) - static_cast<std::int64_t>(a));
    return static_cast<double>(a) + rise * u;
}

double parseNoteValueBeats(std::string_view text) {
    if (text.size() < 3 || text.substr(0, 2) != "1/") {
        throw std::runtime_error("Trigger attack spread is malformed");
    }
    std::string_view digits = text.substr(2);
    double factor = 1.0;
    // A "T" suffix is a triplet (2/3 of the length) and a "D" suffix is dotted (1.5 times).
    if (digits.back() == 'T') {
        factor = 2.0 / 3.0;
        digits.remove_suffix(1);
    } else if (digits.back() == 'D') {
        factor = 1.5;
        digits.remove_suffix(1);
    }
    // A denominator that is not a plain decimal number is a malformed text, not a value.
    if (digits.empty()) throw std::runtime_error("Trigger attack spread is malformed");
    std::uint32_t denominator = 0;
    for (char const c : digits) {
        if (c < '0' || c > '9') throw std::runtime_error("Trigger attack spread is malformed");
        // Capping at 100000 stops long digit strings from wrapping; any capped value then fails
        // the range check as unsupported.
        denominator = std::min<std::uint32_t>(denominator * 10u + static_cast<std::uint32_t>(c - '0'), 100000u);
    }
    // d & (d - 1) is zero only for powers of two.
    if (denominator < 2 || denominator > 256 || (denominator & (denominator - 1u)) != 0u) {
        throw std::runtime_error("Trigger attack spread is unsupported");
    }
    // Four beats over the denominator, scaled: "1/8T" is 4/8 * 2/3 = 1/3 beat and "1/4D" is 1.5.
    return 4.0 / static_cast<double>(denominator) * factor;
}

double attackSpacingBeats(AttackSpec const& attack, double x) {
    // Computed once. lo is 4/256 * 2/3 = 1/96 beat and hi is 1 beat, so level 50 gives sqrt(1/96),
    // about 0.102 beat.
    static double const lo = parseNoteValueBeats("1/256T");
    static double const hi = parseNoteValueBeats("1/4");
    return lo * std::pow(hi / lo, evaluateAttackCurve(attack.velocityRateCurve, x) / 100.0);
}

TriggerTimingCurve resolveRowTimingCurve(AttackSpec const& attack) {
    TriggerTimingCurve curve;
    if (attack.mode != "advanced") return curve;
    // A fixed spread uses the same spacing at all three points and leaves the bends at their
    // defaults.
    if (!attack.dynamic) {
        double const spread = parseNoteValueBeats(attack.spread);
        curve.start = spread;
        curve.mid = spread;
        curve.end = spread;
        return curve;
    }
    AttackCurve const& c = attack.velocityRateCurve;
    curve.start = attackSpacingBeats(attack, 0.0);
    curve.mid = attackSpacingBeats(attack, static_cast<double>(c.midPosition) / 100.0);
    curve.end = attackSpacingBeats(attack, 1.0);
    // Bends are copied as raw percentages, not divided by 100.
    curve.firstBend = static_cast<double>(c.firstBend);
    curve.secondBend = static_cast<double>(c.secondBend);
    // Clamped before narrowing so that values outside 0..255 do not wrap.
    curve.midPosition = static_cast<std::uint8_t>(std::clamp(c.midPosition, 0, 255));
    return curve;
}

}  // namespace tonquill
