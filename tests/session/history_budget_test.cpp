/*
 * Checks the history byte budget. The current and durable revisions stay whole, and most of the
 * remaining unsettled revisions are stripped to their number and transaction ID, which then throw
 * ReleasedRevisionError where content is needed. Plans shared between revisions count once toward
 * the budget. The budget here is 512 << 10 = 524288 bytes.
 */
#include <gtest/gtest.h>

#include "session_test_support.hpp"

namespace tonquill {
namespace {

using namespace testing;

// Durations alternate so every edit compiles a new plan of about 42 KB per slot.
DocumentMutationResult durationEdit(SessionFixture& f, int i) {
    // Even i sets 3.0 and odd i sets 2.0, so consecutive edits never share a plan.
    return f.edit({SetSlotDurationEdit{{"s0"}, i % 2 ? 2.0 : 3.0}});
}

// 40 edits plus revision 0 give 41 entries, and only a handful stay whole. Asking a stripped
// revision for content throws rather than returning null.
TEST(HistoryBudget, OldUnsettledRevisionsKeepOnlyNumberAndTransaction) {
    SessionFixture f(chordSlots({"C", "G"}), {}, std::size_t{512} << 10);  // room for about five
    for (int i = 0; i < 40; ++i) ASSERT_TRUE(durationEdit(f, i).ok());
    EXPECT_EQ(DocumentSessionTestAccess::historySize(f.session), 41u);
    std::size_t const whole = DocumentSessionTestAccess::wholeEntries(f.session);
    EXPECT_GE(whole, 4u);
    EXPECT_LE(whole, 8u);
    EXPECT_EQ(f.session.find(40), f.current());
    EXPECT_EQ(f.session.find(0), f.session.durable());
    EXPECT_NE(f.session.find(39), nullptr);
    EXPECT_THROW(f.session.find(3), ReleasedRevisionError);
    EXPECT_THROW(f.session.require(3), ReleasedRevisionError);
    EXPECT_THROW(f.session.render(3, BassDisposition::none), ReleasedRevisionError);
    EXPECT_THROW(f.session.markDurable(3, "t3"), ReleasedRevisionError);
    EXPECT_FALSE(f.session.markDurable(3, "other"));  // naming no revision stays a plain mismatch
    // Rolling back from a released revision still returns to durable.
    auto const durable = f.session.durable();
    EXPECT_EQ(f.session.rollbackFrom(3, "t3"), durable);
    EXPECT_EQ(f.current(), durable);
    EXPECT_EQ(DocumentSessionTestAccess::historySize(f.session), 1u);
}

// Committing 19 trims everything older, leaving durable 19 and current 20, both whole.
TEST(HistoryBudget, CommitOfAKeptRevisionTrimsTheReleasedOnes) {
    SessionFixture f(chordSlots({"C", "G"}), {}, std::size_t{512} << 10);
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(durationEdit(f, i).ok());
    EXPECT_TRUE(f.session.markDurable(19, "t19"));
    EXPECT_EQ(DocumentSessionTestAccess::historySize(f.session), 2u);
    EXPECT_EQ(DocumentSessionTestAccess::wholeEntries(f.session), 2u);
}

// Toggling a lock compiles no new plan, so all 41 revisions share it and stay whole under the same
// budget.
TEST(HistoryBudget, SharedPlansAreCountedOnce) {
    SessionFixture f(chordSlots({"C", "G"}), {}, std::size_t{512} << 10);
    for (int i = 0; i < 40; ++i) ASSERT_TRUE(f.edit({SetSlotLockEdit{{"s0"}, i % 2 ? "full" : "none"}}).ok());
    EXPECT_EQ(DocumentSessionTestAccess::wholeEntries(f.session), 41u);
}

}  // namespace
}  // namespace tonquill
