/*
 * Checks how a session sorts each change by its impact. Changes that touch neither harmony nor
 * performance reuse the previous voicings and plan, performance changes rebuild only the rows, and
 * harmony changes resolve both voicings and rows again. Each test compares a new revision with the
 * one held in `before`, which must be refreshed after every step. It also reads the fixture
 * compiler's call counters, which keep counting across a whole test. The last two tests cover the
 * log lines a resolve writes and a resolve that fails without publishing.
 */
#include <gtest/gtest.h>

#include "session_test_support.hpp"
#include "tonquill/document/perf_log.hpp"

namespace tonquill {
namespace {

using namespace testing;

class ChangeImpactTest : public ::testing::Test {
protected:
    // The fixture starts from four chord slots; `before` can read `f.current()` in its initializer
    // only because `f` is declared first and so is built first.
    ChangeImpactTest() : f(chordSlots({"C", "Am", "F", "G"})) {}

    // The two call counts are running totals for the whole test, not counts for this one change,
    // because the fixture's counters are never reset between steps.
    void expectShared(DocumentMutationResult const& result, bool voicingsShared, bool planShared, int voicingCalls,
                      int rowCalls) {
        ASSERT_TRUE(result.ok()) << result.message;
        EXPECT_EQ(result.revision->voicings == before->voicings, voicingsShared);
        EXPECT_EQ(result.revision->plan == before->plan, planShared);
        EXPECT_EQ(f.compiler->voicingCalls, voicingCalls);
        EXPECT_EQ(f.compiler->rowCalls, rowCalls);
    }

    SessionFixture f;
    ResolvedRevisionPtr before = f.current();
};

TEST_F(ChangeImpactTest, NoneSharesVoicingsAndPlanAndCompilesNothing) {
    expectShared(f.session.setClipSync(std::make_shared<ClipSyncSection const>(), settings(), 0, "a"), true, true, 0,
                 0);
    before = f.current();
    // A lock change on its own has no impact, so neither compile runs.
    expectShared(f.edit({SetSlotLockEdit{{"s1"}, "shape"}}), true, true, 0, 0);
    before = f.current();
    expectShared(f.session.setGestureDefaults(std::make_shared<GestureSection const>(), settings(), 2, "b"), true,
                 true, 0, 0);
    before = f.current();
    expectShared(f.session.updateProgressionLog(std::make_shared<ProgressionLog const>(), settings(), 3, "c"), true,
                 true, 0, 0);
    EXPECT_TRUE(f.current()->document->progressionLog->empty());
    // The new settings travel with the revision even when nothing is recompiled.
    UserSettingsSection flats{"flats", true, true};
    auto const bass = f.session.setBassSplit(std::make_shared<BassSplitSection const>(), flats, 4, "d");
    ASSERT_TRUE(bass.ok());
    EXPECT_EQ(*bass.revision->settings, flats);
}

TEST_F(ChangeImpactTest, PerformanceRecompilesRowsWithoutVoicing) {
    // Velocity on s0 and s2 is a performance change: the voicings are reused and one row compile
    // runs.
    expectShared(f.edit({SetSlotVelocityEdit{{"s0", "s2"}, 64}}), true, false, 0, 1);
    EXPECT_EQ(f.slots()[2].velocity, 64);
    before = f.current();
    // Duration and lock in one batch still cost a single row compile, so the running total becomes
    // 2; the phrase becomes 14 beats, so the other three slots make up 12.
    expectShared(f.edit({SetSlotDurationEdit{{"s3"}, 2.0}, SetSlotLockEdit{{"s3"}, "full"}}), true, false, 0, 2);
    EXPECT_DOUBLE_EQ(f.current()->plan->phraseLengthBeats, 14.0);
    before = f.current();
    // Replacing the rhythm is also performance-only, and the running row count reaches 3.
    expectShared(f.session.setRhythm(std::make_shared<RhythmSection const>(sixteenStepRhythm()), settings(), 2, "r"),
                 true, false, 0, 3);
    EXPECT_GT(f.current()->plan->rows[0].stepCount, 0);
}

TEST_F(ChangeImpactTest, HarmonyResolvesAgain) {
    // A chord change replaces both voicings and plan with one call of each compile.
    expectShared(f.edit({SetSlotChordEdit{"s1", "Dm"}}), false, false, 1, 1);
    before = f.current();
    // An inversion change counts as harmony, so it resolves the voicings again just as a chord
    // change does.
    SetSlotVoicingEdit voicing;
    voicing.slotIds = {"s0"};
    voicing.inversion = 1;
    expectShared(f.edit({voicing}), false, false, 2, 2);
    before = f.current();
    // A velocity edit in the same batch as a voicing edit: the highest impact wins.
    expectShared(f.edit({SetSlotVelocityEdit{{"s0"}, 10}, voicing}), false, false, 3, 3);
}

TEST_F(ChangeImpactTest, PerformanceLogNamesTheImpact) {
    setTonquillPerfLogEnabled(true);
    // Drains any earlier lines so that only the three edits below are counted.
    consumeTonquillPerfLog();
    ASSERT_TRUE(f.edit({SetSlotVelocityEdit{{"s0"}, 70}}).ok());
    ASSERT_TRUE(f.edit({SetSlotChordEdit{"s0", "Em"}}).ok());
    ASSERT_TRUE(f.edit({SetSlotLockEdit{{"s0"}, "full"}}).ok());
    auto const lines = consumeTonquillPerfLog();
    setTonquillPerfLogEnabled(false);
    // Three edits give two lines because the lock edit resolves nothing; rfind(prefix, 0) == 0
    // tests that a line starts with the prefix, and the performance line reports voicing_ms as
    // exactly zero since no voicing ran.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].rfind("document_resolve trace_id=t1 revision=1 impact=performance voicing_ms=0.000000 "
                             "row_compile_ms=", 0),
              0u);
    EXPECT_NE(lines[0].find(" slots=4 rows=4"), std::string::npos);
    EXPECT_EQ(lines[1].rfind("document_resolve trace_id=t2 revision=2 impact=harmony voicing_ms=", 0), 0u);
    ASSERT_TRUE(f.edit({SetSlotVelocityEdit{{"s0"}, 71}}).ok());
    // With logging switched off, a further resolve leaves no line.
    EXPECT_TRUE(consumeTonquillPerfLog().empty());
}

TEST_F(ChangeImpactTest, ResolutionFailureReportsAndPublishesNothing) {
    std::vector<SlotEdit> edits;
    // 125 inserted rests on top of the four chord slots make 129 slots, which is enough to exceed
    // the plan's row limit.
    for (int i = 0; i < 125; ++i) edits.push_back(InsertSlotEdit{0, restSlot()});
    auto const result = f.edit(edits);
    EXPECT_EQ(result.code, "document_resolution_failed");
    EXPECT_EQ(result.message, "Performance plan exceeds the row limit");
    // The failed resolve publishes nothing, so the current revision is still the one held in
    // `before`.
    EXPECT_EQ(f.current(), before);
}

}  // namespace
}  // namespace tonquill
