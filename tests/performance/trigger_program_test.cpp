/*
 * Checks the empty TriggerProgram, PerformancePlanCompiler's lowering of a
 * ResolvedPerformancePlan, and stripTriggerRhythm. Lowering stamps the given generation, copies
 * the phrase length and the rhythm, retrigger and legato flags, and copies rows byte for byte up
 * to the 128-row limit. Past that limit a program is still returned, but disabled and with an
 * error.
 */
#include "tonquill/performance/trigger_program.hpp"

#include <gtest/gtest.h>

#include <cstring>

#include "tonquill/performance/performance_plan_compiler.hpp"
#include "trigger_row_builders.hpp"

namespace tonquill {
namespace {

using testing::chordRow;
using testing::rhythmRow;

// The values an untouched row holds; rows not copied from a plan must match them.
void expectDefaultRow(TriggerRow const& row) {
    EXPECT_EQ(row.chord, 0);
    EXPECT_EQ(row.pageCount, 0);
    EXPECT_EQ(row.stepCount, 0);
    EXPECT_EQ(row.timing.midPosition, 50);
    EXPECT_EQ(row.rhythmCycleBeats, 4.0);
    EXPECT_EQ(row.slotDurationBeats, 4.0);
    EXPECT_EQ(row.velocity, 100);
}

ResolvedPerformancePlan planOfRows(std::size_t count) {
    ResolvedPerformancePlan plan;
    // Each row is a two-beat chord whose second pitch runs through 64..71, so neighbouring rows
    // differ, and the phrase spans all rows; all three flags are on so their copying shows.
    for (std::size_t i = 0; i < count; ++i) plan.rows.push_back(chordRow({60, static_cast<std::uint8_t>(64 + i % 8)}, 2.0));
    plan.phraseLengthBeats = 2.0 * static_cast<double>(count);
    plan.rhythmEnabled = true;
    plan.retriggerOnBlock = true;
    plan.legato = true;
    return plan;
}

TEST(TriggerProgram, EmptyProgram) {
    auto const program = makeEmptyTriggerProgram();
    EXPECT_EQ(program->schemaVersion, 6u);
    EXPECT_EQ(program->generation, 0u);
    EXPECT_FALSE(program->enabled);
    EXPECT_EQ(program->phraseLengthBeats, 4.0);
    for (auto const& row : program->rows) expectDefaultRow(row);
}

TEST(TriggerProgram, LoweringByRowCount) {
    PerformancePlanCompiler const compiler;
    struct Case {
        std::size_t rows;
        bool enabled;
        char const* error;
    };
    // An empty plan lowers without error but stays disabled; 129 rows give an error, a disabled
    // program and no copied rows.
    Case const cases[] = {{0, false, ""}, {1, true, ""}, {128, true, ""},
                          {129, false, "Resolved performance plan exceeds the trigger row limit"}};
    for (auto const& c : cases) {
        ResolvedPerformancePlan const plan = planOfRows(c.rows);
        LoweredTriggerProgram const lowered = compiler.lowerTriggerProgram(plan, 42);
        ASSERT_TRUE(lowered.program);
        TriggerProgram const& program = *lowered.program;
        EXPECT_EQ(lowered.error, c.error);
        EXPECT_EQ(program.enabled, c.enabled) << c.rows;
        EXPECT_EQ(program.schemaVersion, 6u);
        EXPECT_EQ(program.generation, 42u);
        EXPECT_EQ(program.phraseLengthBeats, plan.phraseLengthBeats);
        EXPECT_TRUE(program.rhythmEnabled && program.retriggerOnBlock && program.legato);
        std::size_t const copied = c.rows <= 128 ? c.rows : 0;
        for (std::size_t i = 0; i < copied; ++i) {
            EXPECT_EQ(std::memcmp(&program.rows[i], &plan.rows[i], sizeof(TriggerRow)), 0) << i;
        }
        for (std::size_t i = copied; i < 128; ++i) expectDefaultRow(program.rows[i]);
    }
}

TEST(TriggerProgram, StripRhythmKeepsGesturesAndFlags) {
    ResolvedPerformancePlan plan = planOfRows(2);
    plan.rows[1] = rhythmRow({60, 64}, 4, 4.0, 2.0, 0.5);
    auto lowered = PerformancePlanCompiler{}.lowerTriggerProgram(plan, 1);
    TriggerProgram& program = *lowered.program;
    // Only rhythm goes: the flag and each row's rhythmic mark and step count are cleared, while
    // pages and the other flags stay.
    stripTriggerRhythm(program);
    EXPECT_FALSE(program.rhythmEnabled);
    EXPECT_TRUE(program.retriggerOnBlock && program.legato && program.enabled);
    for (auto const& row : program.rows) {
        EXPECT_EQ(row.rhythmic, 0);
        EXPECT_EQ(row.stepCount, 0);
    }
    EXPECT_EQ(program.rows[1].pageCount, 1);
    EXPECT_EQ(program.rows[1].pages[0].noteCount, 2);
    EXPECT_EQ(program.rows[1].steps[0].noteCount, 2);  // only the count is cleared
}

}  // namespace
}  // namespace tonquill
