/*
 * Exercises DocumentSession directly: revision numbering on restore and edit, restore validation,
 * the window of remembered transaction IDs, base and ID checks on commands, commit (markDurable),
 * rollback, settings refresh, duration previews and trigger-program lowering. SessionFixture seeds
 * a session at revision 0, and its edit helper names its edits t1, t2, … in call order. These
 * names match the revision numbers until a rollback reuses a number. markDurable and rollbackFrom
 * take a revision plus the transaction ID that published it, and refuse any other pairing.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "session_test_support.hpp"
#include "tonquill/session/document_session.hpp"

namespace tonquill {
namespace {

using namespace testing;

// Lock edit for one slot ID, defaulting to the "full" state.
SetSlotLockEdit lockEdit(std::string id, std::string state = "full") { return {{std::move(id)}, std::move(state)}; }

// Before any restore there is no revision. A command is refused with "uninitialized" in place of a
// number, and commit and rollback do nothing.
TEST(DocumentSessionRevisions, FreshSessionHasNothingAndRefusesChanges) {
    DocumentSession session;
    EXPECT_EQ(session.current(), nullptr);
    EXPECT_EQ(session.durable(), nullptr);
    auto const result = session.setClipSync(std::make_shared<ClipSyncSection const>(), settings(), 0, "t1");
    EXPECT_EQ(result.code, "document_revision_mismatch");
    EXPECT_EQ(result.message, "Document command baseRevision 0 does not match current revision uninitialized");
    EXPECT_FALSE(session.markDurable(0, "t1"));
    EXPECT_EQ(session.rollbackFrom(0, "t1"), nullptr);
}

// After one edit the current revision is 1. A snapshot restore takes no number, so it gets current
// + 1 = 2, becomes durable, and leaves history with that one entry.
TEST(DocumentSessionRevisions, SnapshotRestoresNumberFromCurrentAndResetHistory) {
    SessionFixture f(chordSlots({"C", "G"}));
    EXPECT_EQ(f.base(), 0u);
    EXPECT_EQ(f.session.durable(), f.current());
    EXPECT_EQ(idsOf(f.slots()), (std::vector<std::string>{"s0", "s1"}));
    ASSERT_TRUE(f.edit({lockEdit("s0")}).ok());
    auto const second = f.session.restoreProjectSnapshot(documentJson(chordSlots({"F"})), settings(), "r2");
    ASSERT_TRUE(second.ok());
    EXPECT_EQ(second.revision->revision, 2u);
    EXPECT_EQ(f.session.durable(), second.revision);
    EXPECT_EQ(DocumentSessionTestAccess::historySize(f.session), 1u);
    EXPECT_EQ(f.session.find(1), nullptr);
    EXPECT_EQ(idsOf(f.slots()), (std::vector<std::string>{"s2"}));  // the counter is never reset
}

// An empty transaction ID, a repeated slot ID and an unreadable schema version each fail. The
// current pointer stays the same object throughout.
TEST(DocumentSessionRevisions, RestoreFailuresLeaveTheSessionUnchanged) {
    SessionFixture f(chordSlots({"C"}));
    auto const before = f.current();
    auto result = f.session.restoreProjectSnapshot(documentJson(chordSlots({"C"})), settings(), "");
    EXPECT_EQ(result.code, "document_restore_failed");
    EXPECT_EQ(result.message, "DocumentSession requires a transaction ID");
    nlohmann::json duplicate = documentJson({chordSlot("C", "a"), chordSlot("G", "a")});
    result = f.session.restoreProjectSnapshot(duplicate, settings(), "r");
    EXPECT_EQ(result.message, "Document slot IDs must be non-empty and unique");
    nlohmann::json wrongSchema = documentJson(chordSlots({"C"}));
    wrongSchema["schemaVersion"] = 4294967297ULL;  // saturates, so it is not read as 1 or 15
    result = f.session.restoreProjectSnapshot(wrongSchema, settings(), "r");
    EXPECT_EQ(result.code, "document_restore_failed");
    EXPECT_EQ(f.current(), before);
}

// An explicit number may jump ahead (0 to 7) or repeat the current one (7 again), but 6 is refused
// as stale.
TEST(DocumentSessionRevisions, RestoreTakesTheCallersNumberButNeverGoesBack) {
    SessionFixture f(chordSlots({"C"}));
    ASSERT_TRUE(f.session.restore(documentJson(chordSlots({"D"})), settings(), 7, "r7").ok());
    EXPECT_EQ(f.base(), 7u);
    EXPECT_TRUE(f.session.restore(documentJson(chordSlots({"E"})), settings(), 7, "r7b").ok());
    auto const older = f.session.restore(documentJson(chordSlots({"E"})), settings(), 6, "r6");
    EXPECT_EQ(older.code, "document_revision_stale");
    EXPECT_EQ(older.message, "Restored document revision is older than the current revision");
}

TEST(DocumentSessionRevisions, RestoreDoesNotHoldStoredSlotsToTheEditBound) {
    // Only the edit is bounded: a saved project with longer slots still opens.
    DocumentSession session;
    EXPECT_TRUE(session.restoreProjectSnapshot(documentJson({chordSlot("C", "a", 5000.0)}), settings(), "r").ok());
    std::vector<DocumentSlot> longSlots;
    for (int i = 0; i < 128; ++i) longSlots.push_back(chordSlot("C", "s" + std::to_string(i), 4096.0));
    EXPECT_TRUE(session.restoreProjectSnapshot(documentJson(longSlots), settings(), "r2").ok());
}

// "a" plus 255 "x" IDs fill the 256-ID window, so "a" is still a duplicate. "y" is the 257th ID
// and pushes "a" out. An ID of exactly kMaxTransactionIdBytes is fine; one byte more throws.
TEST(DocumentSessionRevisions, TransactionIdsAreRememberedAndBounded) {
    DocumentSession session;
    EXPECT_FALSE(session.claimTransactionId(""));
    EXPECT_TRUE(session.claimTransactionId("a"));
    EXPECT_FALSE(session.claimTransactionId("a"));
    for (int i = 0; i < 255; ++i) ASSERT_TRUE(session.claimTransactionId("x" + std::to_string(i)));
    EXPECT_FALSE(session.claimTransactionId("a"));  // still one of the last 256
    ASSERT_TRUE(session.claimTransactionId("y"));
    EXPECT_TRUE(session.claimTransactionId("a"));
    EXPECT_TRUE(session.claimTransactionId(std::string(kMaxTransactionIdBytes, 'k')));
    std::string const tooLong(kMaxTransactionIdBytes + 1, 'k');
    EXPECT_THROW(session.claimTransactionId(tooLong), TransactionIdTooLongError);
    EXPECT_THROW(session.claimTransactionId(tooLong), TransactionIdTooLongError);  // nothing was claimed
}

// An empty ID at the right base is refused as an ID error. At base 4 the same empty ID gives the
// revision mismatch instead, so the base is checked first. An over-long ID yields an error code
// here rather than the exception claimTransactionId throws.
TEST(DocumentSessionRevisions, ChangeChecksBaseBeforeTransactionId) {
    SessionFixture f(chordSlots({"C"}));
    auto result = f.session.applySlotEdits({lockEdit("s0")}, nullptr, nullptr, nullptr, settings(), 0, "");
    EXPECT_EQ(result.code, "invalid_transaction_id");
    EXPECT_EQ(result.message, "Document command requires a transaction ID");
    result = f.session.applySlotEdits({lockEdit("s0")}, nullptr, nullptr, nullptr, settings(), 4, "");
    EXPECT_EQ(result.code, "document_revision_mismatch");
    EXPECT_EQ(result.message, "Document command baseRevision 4 does not match current revision 0");
    result = f.session.applySlotEdits({lockEdit("s0")}, nullptr, nullptr, nullptr, settings(), 0,
                                      std::string(kMaxTransactionIdBytes + 1, 'k'));
    EXPECT_EQ(result.code, "invalid_transaction_id");
}

// Edits t1–t3 make revisions 1–3. Committing 2 keeps only revisions 2 (durable) and 3 (current).
// Revision 2 cannot be committed twice, and 3 needs t3. The trimmed revision 1 is gone: find
// returns null and require throws.
TEST(DocumentSessionRevisions, CommitMovesDurableAndTrims) {
    SessionFixture f(chordSlots({"C"}));
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(f.edit({lockEdit("s0", i % 2 ? "none" : "full")}).ok());
    EXPECT_TRUE(f.session.markDurable(2, "t2"));
    EXPECT_EQ(f.session.durable()->revision, 2u);
    EXPECT_EQ(f.base(), 3u);
    EXPECT_EQ(DocumentSessionTestAccess::historySize(f.session), 2u);
    EXPECT_FALSE(f.session.markDurable(2, "t2"));
    EXPECT_FALSE(f.session.markDurable(3, "other"));
    EXPECT_EQ(f.session.find(1), nullptr);
    EXPECT_EQ([&] {
        try {
            f.session.require(1);
        } catch (std::runtime_error const& e) {
            return std::string(e.what());
        }
        return std::string("ok");
    }(), "Resolved document revision is unavailable");
}

// Rolling back revision 1 needs the transaction that published it (t1). Doing so drops revisions
// 1–3 and makes durable revision 0 current again. The durable revision itself cannot be rolled
// back.
TEST(DocumentSessionRevisions, RollbackDropsEveryUnsettledRevision) {
    SessionFixture f(chordSlots({"C"}));
    auto const durable = f.current();
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(f.edit({lockEdit("s0", i % 2 ? "none" : "full")}).ok());
    EXPECT_EQ(f.session.rollbackFrom(1, "t2"), nullptr);  // wrong transaction id
    EXPECT_EQ(f.session.rollbackFrom(1, "t1"), durable);
    EXPECT_EQ(f.current(), durable);
    EXPECT_EQ(f.session.find(3), nullptr);
    EXPECT_EQ(f.session.rollbackFrom(0, "t0"), nullptr);
    // This edit is the fixture's fourth, so it is named t4 even though it reuses revision number
    // 1.
    auto const next = f.edit({lockEdit("s0")});
    ASSERT_TRUE(next.ok());
    EXPECT_EQ(next.revision->revision, 1u);
    EXPECT_FALSE(f.session.markDurable(1, "t1"));  // the number now belongs to another transaction
    EXPECT_TRUE(f.session.markDurable(1, "t4"));
}

// Refreshing at base 1 replaces entry 1 in place. It keeps the number and the original t1 rather
// than "refresh", but holds the new settings and a recompiled plan, so it can still be committed
// as t1.
TEST(DocumentSessionRevisions, RefreshSettingsKeepsNumberAndTransaction) {
    SessionFixture f(chordSlots({"C", "G"}));
    ASSERT_TRUE(f.edit({lockEdit("s0")}).ok());
    auto const before = f.current();
    UserSettingsSection flats{"flats", true, false};
    auto const refreshed = f.session.refreshSettings(flats, 1, "refresh");
    ASSERT_TRUE(refreshed.ok());
    EXPECT_EQ(refreshed.revision->revision, 1u);
    EXPECT_EQ(refreshed.revision->transactionId, "t1");
    EXPECT_EQ(*refreshed.revision->settings, flats);
    EXPECT_NE(refreshed.revision->plan, before->plan);
    EXPECT_EQ(f.session.find(1), refreshed.revision);
    EXPECT_TRUE(f.session.markDurable(1, "t1"));
    EXPECT_TRUE(f.edit({lockEdit("s0", "none")}).ok());
    // The current revision is now 2, so base 0 is stale.
    EXPECT_EQ(f.session.refreshSettings(flats, 0, "r").code, "document_revision_mismatch");
}

// Bad durations (zero, negative, infinite, NaN) fail even though "unknown" names no slot, so
// durations are checked before IDs.
TEST(DocumentSessionRevisions, DurationPreviewChecksDurationsThenIds) {
    SessionFixture f({chordSlot("C", "a"), restSlot("b")});
    for (double bad : {0.0, -1.0, std::numeric_limits<double>::infinity(), std::nan("")}) {
        EXPECT_THROW(
            {
                try {
                    f.session.renderDurationPreview(0, {{"unknown", bad}}, BassDisposition::none);
                } catch (std::runtime_error const& e) {
                    EXPECT_STREQ(e.what(), "Preview slot duration is invalid");
                    throw;
                }
            },
            std::runtime_error);
    }
    try {
        f.session.renderDurationPreview(0, {{"zz", 2.0}}, BassDisposition::none);
        ADD_FAILURE();
    } catch (std::runtime_error const& e) {
        EXPECT_STREQ(e.what(), "Preview references an unknown slot ID");
    }
    // Rest b takes 2 and the later entry for a (3) wins over the earlier one (1): 2 + 3 = 5 beats.
    auto const phrase = f.session.renderDurationPreview(0, {{"b", 2.0}, {"a", 1.0}, {"a", 3.0}}, BassDisposition::none);
    EXPECT_DOUBLE_EQ(phrase.lengthBeats, 5.0);
    EXPECT_DOUBLE_EQ(f.session.render(0, BassDisposition::none).lengthBeats, 8.0);
    // There is no revision 9 to render.
    EXPECT_THROW(f.session.render(9, BassDisposition::none), std::runtime_error);
}

// Arguments are revision 0, generation 3 and the rhythm flag. With the flag false, the program
// reports rhythm disabled and every row has zero steps, although the document has a sixteen-step
// rhythm. The generation passes through unchanged.
TEST(DocumentSessionRevisions, LoweringWithoutRhythmStripsSteps) {
    DocumentOptions options;
    options.rhythm = sixteenStepRhythm();
    SessionFixture f(chordSlots({"C", "G"}), options);
    EXPECT_GT(f.session.lowerTriggerProgram(0, 3, true)->rows[0].stepCount, 0);
    auto program = f.session.lowerTriggerProgram(0, 3, false);
    ASSERT_NE(program, nullptr);
    EXPECT_EQ(program->generation, 3u);
    EXPECT_FALSE(program->rhythmEnabled);
    for (auto const& row : program->rows) EXPECT_EQ(row.stepCount, 0);
}

}  // namespace
}  // namespace tonquill
