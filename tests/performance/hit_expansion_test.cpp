/*
 * Tests hit expansion and rhythmic phrase walking: the timing spread curve over velocity, the
 * rounding and clamping of note velocities, visitPerformanceHit turning one hit of a gesture page
 * into note spans, and visitRhythmicPhrase walking rows of slots into spans. Hits and phrases are
 * built by small local helpers. Their spans go to SpanCollector::visit, and the tests compare the
 * collected spans by start, length, velocity and identity fields. Both expansion calls return
 * false on a rejected input or when the visitor refuses a span.
 */
#include "tonquill/performance/hit_expansion.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "performance_test_support.hpp"

namespace tonquill {
namespace {

using testing::SpanCollector;

// Quiet NaN, fed to numeric inputs that the expansion functions must either reject or treat as
// silent.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Builds a row whose only non-default setting is its timing curve, so the spread depends on the
// curve and the velocity alone.
TriggerRow curveRow(TriggerTimingCurve timing) {
    TriggerRow row;
    row.timing = timing;
    return row;
}

TEST(TimingSpread, InterpolatesGeometricallyOverVelocity) {
    // The curve falls from 1.0 at velocity 1, through 0.5 at velocity 64, to 0.25 at velocity 127.
    // The cases expect velocities outside 1..127 to be clamped before evaluation.
    TriggerTimingCurve const falling{1.0, 0.5, 0.25, 0.0, 0.0, 50};
    TriggerTimingCurve bent = falling;
    // With firstBend 100, the expected value at velocity 32 raises the local position to the
    // fourth power before interpolating.
    bent.firstBend = 100.0;
    struct Case {
        TriggerTimingCurve curve;
        std::int32_t velocity;
        double spread;
    };
    // Velocity 32 lies at x = 31/126, about 0.246, below the mid point at 0.5. Its position within
    // the lower half is x / 0.5, about 0.492, and start * (mid/start)^position gives 0.5^0.492.
    double const x32 = 31.0 / 126.0 / 0.5;
    Case const cases[] = {
        {falling, 1, 1.0},
        {falling, 0, 1.0},  // evaluated like velocity 1
        {falling, -7, 1.0},
        {falling, 64, 0.5},  // x = 0.5, the mid point
        {falling, 127, 0.25},
        {falling, 200, 0.25},
        {falling, 32, std::pow(0.5, x32)},
        {bent, 32, std::pow(0.5, std::pow(x32, 4.0))},
        {{0.25, 0.25, 0.25, 0.0, 0.0, 50}, 90, 0.25},
        {{0.0, 1.0, 1.0, 0.0, 0.0, 50}, 127, 0.0},  // no positive start: no spread
        {{-1.0, 1.0, 1.0, 0.0, 0.0, 50}, 127, 0.0},
    };
    for (Case const& c : cases) {
        EXPECT_NEAR(resolvePerformanceTimingSpread(curveRow(c.curve), c.velocity), c.spread, 1e-12) << c.velocity;
    }
}

TEST(PerformanceVelocity, RoundsHalvesAwayAndClamps) {
    struct Case {
        std::int32_t velocity;
        double a;
        double b;
        std::int32_t result;
    };
    // Each result is velocity * a * b, rounded half away from zero and clamped to 1..127. For
    // example, 101 * 0.5 = 50.5 gives 51, 3 * 0.5 = 1.5 gives 2 and 127 * 2 = 254 gives 127, while
    // zero, negative or NaN products give the floor of 1.
    Case const cases[] = {
        {60, 0.01, 1.0, 1},  // 0.6 rounds to 1, never 0
        {100, 1.0, 0.5, 50},  {101, 0.5, 1.0, 51}, {3, 0.5, 1.0, 2},   {127, 2.0, 1.0, 127},
        {100, 0.0, 1.0, 1},   {100, -1.0, 1.0, 1}, {100, kNaN, 1.0, 1}, {100, 1.0, 1e300, 127},
        {99, 1.0, 1.0, 99},
    };
    for (Case const& c : cases) {
        EXPECT_EQ(resolvePerformanceVelocity(c.velocity, c.a, c.b), c.result) << c.velocity << " " << c.a;
    }
}

// A hit on a page of `offsets.size()` notes from pitch 60 up, at spread 0.25 for every velocity.
struct HitFixture {
    TriggerRow row;
    TriggerGesturePage page;
    // Parallel per-note arrays that spec() hands out by data pointer. A fixture must therefore
    // outlive every spec built from it, and later edits such as scales[1] are seen by those specs.
    std::vector<std::uint8_t> pitches;
    std::vector<double> durations;
    std::vector<double> scales;

    // Note i gets pitch 60 + i, offset multiplier offsets[i] and velocity multiplier 1. Under the
    // constant 0.25 curve each onset is hitStart + 0.25 * offset, so offset 2 starts half a beat
    // late.
    HitFixture(std::vector<double> const& offsets, double duration, bool gateStep) {
        row.timing = {0.25, 0.25, 0.25, 0.0, 0.0, 50};
        row.gateStep = gateStep ? 1 : 0;
        for (std::size_t i = 0; i < offsets.size(); ++i) {
            page.pitch[i] = static_cast<std::uint8_t>(60 + i);
            page.offsetMultiplier[i] = offsets[i];
            page.velocityMultiplier[i] = 1.0;
            pitches.push_back(page.pitch[i]);
        }
        page.noteCount = static_cast<std::uint8_t>(offsets.size());
        durations.assign(offsets.size(), duration);
        scales.assign(offsets.size(), 1.0);
    }

    // Packs the fixture into a hit spec with hit ordinal 7 and slot index 3, which the identity
    // test reads back from a span. The note count comes from the pitch array, so it matches the
    // page unless a test changes it afterwards.
    PerformanceHitSpec spec(double hitStart, double hitEnd, std::int32_t velocity = 100) const {
        return {&row,          &page,         pitches.data(), durations.data(), scales.data(), pitches.size(),
                velocity,      hitStart,      hitEnd,         7,                3};
    }
};

std::vector<double> lengthsOf(std::vector<PerformanceNoteSpan> const& spans) {
    std::vector<double> lengths;
    for (PerformanceNoteSpan const& span : spans) lengths.push_back(span.end - span.start);
    return lengths;
}

TEST(PerformanceHit, GateStepEndsEachNoteAtTheNextOnset) {
    struct Case {
        bool gateStep;
        std::vector<double> offsets;
        std::vector<double> lengths;
    };
    // With spread 0.25 the onsets are 0, 0.25 and 0.5 beats. Under gateStep each note is cut at
    // the next later onset and the last runs to the hit end at 4, giving 0.25, 0.25 and 3.5.
    // Without it every note runs to min(onset + 4, hit end), giving 4, 3.75 and 3.5.
    Case const cases[] = {
        {true, {0.0, 1.0, 2.0}, {0.25, 0.25, 3.5}},
        {false, {0.0, 1.0, 2.0}, {4.0, 3.75, 3.5}},
        // Notes visit in page order; a later page entry with an earlier onset still cuts.
        {true, {2.0, 0.0, 1.0}, {3.5, 0.25, 0.25}},
    };
    for (Case const& c : cases) {
        HitFixture const hit(c.offsets, 4.0, c.gateStep);
        SpanCollector collector;
        bool emitted = false;
        // True means the spec was accepted and the visitor never refused; emitted separately
        // reports that at least one note sounded.
        ASSERT_TRUE(visitPerformanceHit(hit.spec(0.0, 4.0), &collector, SpanCollector::visit, emitted));
        EXPECT_TRUE(emitted);
        std::vector<double> const lengths = lengthsOf(collector.spans);
        ASSERT_EQ(lengths.size(), c.lengths.size());
        for (std::size_t i = 0; i < lengths.size(); ++i) EXPECT_NEAR(lengths[i], c.lengths[i], 1e-12);
    }
}

TEST(PerformanceHit, SpansCarryTheHitIdentity) {
    HitFixture hit({0.0, 1.0}, 1.0, false);
    // Note 1 gets velocity 60 * 1 * 0.01 = 0.6, which the velocity rule lifts to 1. The empty
    // timing curve gives zero spread, so both notes start at the hit start 2.0.
    hit.scales[1] = 0.01;
    hit.row.timing = {};  // no spread
    SpanCollector collector;
    bool emitted = false;
    ASSERT_TRUE(visitPerformanceHit(hit.spec(2.0, 8.0, 60), &collector, SpanCollector::visit, emitted));
    ASSERT_EQ(collector.spans.size(), 2u);
    PerformanceNoteSpan const& second = collector.spans[1];
    EXPECT_EQ(second.start, 2.0);
    EXPECT_EQ(second.end, 3.0);  // capped by its own duration
    EXPECT_EQ(second.hitStart, 2.0);
    EXPECT_EQ(second.hitOrdinal, 7u);
    EXPECT_EQ(second.noteIndex, 1u);
    EXPECT_EQ(second.slotIndex, 3u);
    EXPECT_EQ(second.pitch, 61);
    EXPECT_EQ(second.velocity, 1);  // 0.6 rounds up to the floor of 1
    EXPECT_EQ(collector.spans[0].velocity, 60);
}

TEST(PerformanceHit, RejectsInvalidSpecs) {
    HitFixture const hit({0.0, 1.0}, 4.0, false);
    SpanCollector collector;
    // Starts emitted at true, so each rejection must actively clear the flag rather than leave it
    // untouched.
    auto expand = [&](PerformanceHitSpec const& spec) {
        bool emitted = true;
        bool const ok = visitPerformanceHit(spec, &collector, SpanCollector::visit, emitted);
        EXPECT_FALSE(emitted);
        return ok;
    };
    EXPECT_FALSE(expand(hit.spec(0.0, 0.0001)));  // window not longer than the tolerance
    EXPECT_FALSE(expand(hit.spec(1.0, 0.5)));
    EXPECT_FALSE(expand(hit.spec(kNaN, 4.0)));
    EXPECT_FALSE(expand(hit.spec(0.0, std::numeric_limits<double>::infinity())));
    EXPECT_FALSE(expand(hit.spec(0.0, 4.0, 0)));
    EXPECT_FALSE(expand(hit.spec(0.0, 4.0, 128)));
    PerformanceHitSpec spec = hit.spec(0.0, 4.0);
    spec.noteCount = 1;  // differs from the page
    EXPECT_FALSE(expand(spec));
    spec = hit.spec(0.0, 4.0);
    spec.durations = nullptr;
    EXPECT_FALSE(expand(spec));
    bool emitted = false;
    EXPECT_FALSE(visitPerformanceHit(hit.spec(0.0, 4.0), nullptr, nullptr, emitted));
    // No rejected spec reached the visitor, so nothing was collected across all these calls.
    EXPECT_TRUE(collector.spans.empty());
}

TEST(PerformanceHit, SilentNotesAndRefusals) {
    // Spread 0.25 x offset 1.0 reaches the 0.25-beat note length: the second note does not sound.
    HitFixture const hit({0.0, 1.0}, 0.25, false);
    SpanCollector collector;
    bool emitted = false;
    ASSERT_TRUE(visitPerformanceHit(hit.spec(0.0, 4.0), &collector, SpanCollector::visit, emitted));
    EXPECT_EQ(collector.spans.size(), 1u);

    // A single note whose 0.25-beat onset reaches its 0.25-beat duration is silent: the call still
    // succeeds, but emitted stays false.
    HitFixture const silent({1.0}, 0.25, false);
    collector.spans.clear();
    ASSERT_TRUE(visitPerformanceHit(silent.spec(0.0, 4.0), &collector, SpanCollector::visit, emitted));
    EXPECT_FALSE(emitted);

    HitFixture nan({0.0}, 4.0, false);
    // A NaN duration makes the note silent rather than rejecting the whole spec.
    nan.durations[0] = kNaN;
    ASSERT_TRUE(visitPerformanceHit(nan.spec(0.0, 4.0), &collector, SpanCollector::visit, emitted));
    EXPECT_FALSE(emitted);

    collector.limit = 0;  // the visitor refuses the first note
    // With limit 0 the collector refuses the first span, and that refusal makes the whole
    // expansion return false.
    EXPECT_FALSE(visitPerformanceHit(hit.spec(0.0, 4.0, 127), &collector, SpanCollector::visit, emitted));
}

// A rhythmic chord row of one pitch per step; page p of each step has velocity factor 1 / (p + 1).
std::unique_ptr<TriggerRow> rhythmRow(std::vector<double> const& beats, double cycle, double duration,
                                      std::uint8_t pageCount = 1, double noteDuration = 8.0) {
    // Step k plays the single pitch 60 + k for the given note duration. Page p scales velocity by
    // 1 / (p + 1), so with row velocity 100 the span velocity shows the active page: 100 on page 0
    // and 50 on page 1.
    auto row = std::make_unique<TriggerRow>();
    row->chord = 1;
    row->rhythmic = 1;
    row->pageCount = pageCount;
    row->rhythmCycleBeats = cycle;
    row->slotDurationBeats = duration;
    row->velocity = 100;
    for (std::size_t k = 0; k < beats.size(); ++k) {
        TriggerRhythmStep& step = row->steps[k];
        step.beat = beats[k];
        step.noteCount = 1;
        step.pageCount = pageCount;
        step.pitch[0] = static_cast<std::uint8_t>(60 + k);
        step.duration[0] = noteDuration;
        step.velocityScale[0] = 1.0;
        for (std::uint8_t p = 0; p < pageCount; ++p) {
            step.pages[p].noteCount = 1;
            step.pages[p].pitch[0] = step.pitch[0];
            step.pages[p].velocityMultiplier[0] = 1.0 / (p + 1);
        }
    }
    row->stepCount = static_cast<std::uint8_t>(beats.size());
    return row;
}

std::vector<double> startsOf(std::vector<PerformanceNoteSpan> const& spans) {
    std::vector<double> starts;
    for (PerformanceNoteSpan const& span : spans) starts.push_back(span.start);
    return starts;
}

std::vector<int> velocitiesOf(std::vector<PerformanceNoteSpan> const& spans) {
    std::vector<int> velocities;
    for (PerformanceNoteSpan const& span : spans) velocities.push_back(span.velocity);
    return velocities;
}

// Bundles the arguments of visitRhythmicPhrase so each test sets only the fields it studies. The
// defaults mean no duration overrides, no wrap, no retrigger, no fixed row, velocity 0, page
// override -1 and phrase index 0.
struct Phrase {
    std::vector<TriggerRow> rows;
    std::vector<double> const* overrides = nullptr;
    bool wrap = false;
    bool retrigger = false;
    TriggerRow const* fixedRow = nullptr;
    std::uint32_t velocity = 0;
    std::int32_t pageOverride = -1;
    std::int64_t phraseIndex = 0;
    double length = 0.0;

    bool walk(SpanCollector& collector) const {
        // Only the overrides' data pointer is passed, so the vector must outlive the call.
        return visitRhythmicPhrase(rows.data(), rows.size(), overrides ? overrides->data() : nullptr, wrap, retrigger,
                                   fixedRow, velocity, pageOverride, phraseIndex, &collector, SpanCollector::visit,
                                   length);
    }
};

TEST(RhythmicPhrase, CyclesRunOnOrRestartAtEachSlot) {
    // Steps sit at beats 0 and 1.5 of a 4-beat cycle over two 3-beat slots. Without retrigger, the
    // second slot continues the cycle begun at 0, so its hits fall at 4 and 5.5. With retrigger
    // the cycle restarts at the slot start 3, giving 3 and 4.5.
    auto const row = rhythmRow({0.0, 1.5}, 4.0, 3.0);
    struct Case {
        bool retrigger;
        std::vector<double> starts;
    };
    Case const cases[] = {
        {false, {0.0, 1.5, 4.0, 5.5}},  // the second slot plays on in the running cycle, then the next
        {true, {0.0, 1.5, 3.0, 4.5}},
    };
    for (Case const& c : cases) {
        Phrase phrase{{*row, *row}};
        phrase.retrigger = c.retrigger;
        phrase.length = 6.0;
        SpanCollector collector;
        ASSERT_TRUE(phrase.walk(collector));
        EXPECT_EQ(startsOf(collector.spans), c.starts) << c.retrigger;
        EXPECT_EQ(collector.spans.back().slotIndex, 1u);
        // Hit ordinals count across the whole phrase, so the fourth hit is ordinal 3 even though
        // it is the second hit of slot 1.
        EXPECT_EQ(collector.spans.back().hitOrdinal, 3u);
        EXPECT_EQ(collector.spans.back().end, 6.0);  // held to the slot end
    }
}

TEST(RhythmicPhrase, PagesRotatePerSlotOrAcrossSlots) {
    // One step per 1-beat cycle over 3-beat slots gives three hits per slot, six in all, over two
    // pages.
    auto row = rhythmRow({0.0}, 1.0, 3.0, 2);
    struct Case {
        bool retrigger;
        bool globalFollow;
        std::int32_t pageOverride;
        std::vector<int> velocities;  // 100 on page 0, 50 on page 1
    };
    // With retrigger and no global follow, the page restarts at 0 in each slot. Global follow, or
    // a cycle that runs on, keeps alternating across the slot boundary. A page override pins every
    // hit to that page modulo the page count.
    Case const cases[] = {
        {true, false, -1, {100, 50, 100, 100, 50, 100}},
        {true, true, -1, {100, 50, 100, 50, 100, 50}},
        {false, false, -1, {100, 50, 100, 50, 100, 50}},
        {true, false, 1, {50, 50, 50, 50, 50, 50}},
        {true, false, 5, {50, 50, 50, 50, 50, 50}},  // 5 mod 2
    };
    for (Case const& c : cases) {
        row->globalFollow = c.globalFollow ? 1 : 0;
        Phrase phrase{{*row, *row}};
        phrase.retrigger = c.retrigger;
        phrase.pageOverride = c.pageOverride;
        phrase.length = 6.0;
        SpanCollector collector;
        ASSERT_TRUE(phrase.walk(collector));
        EXPECT_EQ(velocitiesOf(collector.spans), c.velocities) << c.retrigger << c.globalFollow << c.pageOverride;
    }
}

TEST(RhythmicPhrase, SilentHitsDoNotTurnThePage) {
    // Steps at 0 and 0.5 in a 1-beat cycle over 2 beats, where step 0 never sounds, so only the
    // hits at 0.5 and 1.5 emit. The second of these is on page 1 with ordinal 1, so neither the
    // page nor the ordinal advanced for the silent hits.
    auto row = rhythmRow({0.0, 0.5}, 1.0, 2.0, 2);
    row->steps[0].duration[0] = 0.00005;  // never sounds
    Phrase phrase{{*row}};
    phrase.length = 2.0;
    SpanCollector collector;
    ASSERT_TRUE(phrase.walk(collector));
    EXPECT_EQ(startsOf(collector.spans), (std::vector<double>{0.5, 1.5}));
    EXPECT_EQ(velocitiesOf(collector.spans), (std::vector<int>{100, 50}));
    EXPECT_EQ(collector.spans[1].hitOrdinal, 1u);
}

TEST(RhythmicPhrase, NonRhythmicRowsTakeTimeOnly) {
    auto const rhythmic = rhythmRow({0.0}, 1.0, 2.0);
    // The non-rhythmic copy and the 1-beat rest emit nothing; their 2 + 1 beats only move the
    // rhythmic slot's start to beat 3. Its first span is still ordinal 0, in slot 2.
    TriggerRow gesture = *rhythmic;
    gesture.rhythmic = 0;
    TriggerRow rest;
    rest.slotDurationBeats = 1.0;
    Phrase phrase{{gesture, rest, *rhythmic}};
    phrase.length = 5.0;
    SpanCollector collector;
    ASSERT_TRUE(phrase.walk(collector));
    EXPECT_EQ(startsOf(collector.spans), (std::vector<double>{3.0, 4.0}));
    EXPECT_EQ(collector.spans[0].slotIndex, 2u);
    EXPECT_EQ(collector.spans[0].hitOrdinal, 0u);
}

TEST(RhythmicPhrase, PreviewWrapRepeatsOneRowUntilThePhraseEnds) {
    // With wrap and a fixed row, the single 2-beat row repeats over the 8-beat phrase as four
    // slots indexed 0..3. Velocity 90 replaces the row's 100 on every span.
    auto const row = rhythmRow({0.0}, 4.0, 2.0);
    Phrase phrase{{*row}};
    phrase.wrap = true;
    phrase.retrigger = true;
    phrase.fixedRow = row.get();
    phrase.velocity = 90;
    phrase.length = 8.0;
    SpanCollector collector;
    ASSERT_TRUE(phrase.walk(collector));
    ASSERT_EQ(collector.spans.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(collector.spans[i].start, 2.0 * static_cast<double>(i));
        EXPECT_EQ(collector.spans[i].slotIndex, i);
        EXPECT_EQ(collector.spans[i].velocity, 90);
    }

    phrase.phraseIndex = 3;  // phrase 3 spans beats 24 to 32
    collector.spans.clear();
    ASSERT_TRUE(phrase.walk(collector));
    EXPECT_EQ(collector.spans.front().start, 24.0);
}

TEST(RhythmicPhrase, DurationOverridesReplaceSlotLengths) {
    // The row's own 4-beat slots would make 8 beats. Overrides of 2 beats each instead fit four
    // 1-beat cycles, restarted per slot, into the 4-beat phrase.
    auto const row = rhythmRow({0.0}, 1.0, 4.0);
    std::vector<double> const overrides{2.0, 2.0};
    Phrase phrase{{*row, *row}};
    phrase.overrides = &overrides;
    phrase.retrigger = true;
    phrase.length = 4.0;
    SpanCollector collector;
    ASSERT_TRUE(phrase.walk(collector));
    EXPECT_EQ(startsOf(collector.spans), (std::vector<double>{0.0, 1.0, 2.0, 3.0}));

    // An override of a ten-thousandth of a beat makes the walk return false.
    std::vector<double> const invalid{2.0, 0.0001};
    phrase.overrides = &invalid;
    EXPECT_FALSE(phrase.walk(collector));
}

TEST(RhythmicPhrase, RejectsInvalidArgumentsAndUnboundedWalks) {
    auto const row = rhythmRow({0.0}, 1.0, 2.0);
    // Positional fields: one row, no overrides, wrap on, no retrigger, no fixed row, velocity 0,
    // page override -1, phrase index 0 and length 4 beats. This phrase is accepted, and most cases
    // below change one field of it.
    Phrase const valid{{*row}, nullptr, true, false, nullptr, 0, -1, 0, 4.0};
    SpanCollector collector;
    EXPECT_TRUE(valid.walk(collector));

    struct Case {
        char const* label;
        Phrase phrase;
    };
    Phrase noRows = valid;
    noRows.rows.clear();
    Phrase shortPhrase = valid;
    shortPhrase.length = 0.0001;
    Phrase nanPhrase = valid;
    nanPhrase.length = kNaN;
    Phrase hugePhrase = valid;
    hugePhrase.length = kMaxPhraseLengthBeats + 0.5;
    Phrase loud = valid;
    // A velocity above 127 is refused, while 0 in the valid phrase is accepted.
    loud.velocity = 128;
    Phrase lowPage = valid;
    // Page overrides -2 and 8 are refused, while -1, 1 and 5 are accepted in other tests.
    lowPage.pageOverride = -2;
    Phrase highPage = valid;
    highPage.pageOverride = 8;
    // Beats this far from zero no longer advance by a thousandth of a beat.
    auto const tiny = rhythmRow({0.0}, 1.0, 0.001);
    // Phrase index 10^15 with length 4 places the phrase near beat 4e15, where a 0.001-beat slot
    // no longer moves the position. The walk is expected to return false instead of looping.
    Phrase stuck{{*tiny}, nullptr, true, false, nullptr, 0, -1, 1'000'000'000'000'000, 4.0};
    // A hand-made cycle far shorter than a sixteenth would loop millions of times.
    auto const dense = rhythmRow({0.0}, 0.0002, 4096.0);
    // A 0.0002-beat cycle over a 4096-beat slot would need about 20 million hits; the walk is
    // expected to return false for it.
    Phrase denseCycles{{*dense}, nullptr, false, false, nullptr, 0, -1, 0, 4096.0};
    Case const cases[] = {{"no rows", noRows},        {"short", shortPhrase},     {"nan", nanPhrase},
                          {"huge", hugePhrase},       {"velocity", loud},         {"page -2", lowPage},
                          {"page 8", highPage},       {"stuck", stuck},           {"dense", denseCycles}};
    for (Case const& c : cases) {
        collector.spans.clear();
        EXPECT_FALSE(c.phrase.walk(collector)) << c.label;
    }
    // A null visitor is refused even with a valid row.
    bool const nullVisitor =
        visitRhythmicPhrase(row.get(), 1, nullptr, false, false, nullptr, 0, -1, 0, nullptr, nullptr, 4.0);
    EXPECT_FALSE(nullVisitor);
}

}  // namespace
}  // namespace tonquill
