// Document commands against a real session: views, restores, changes and their replies, base
// revision conflicts, settlements, transforms, the command log line and reply sizes.
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "session_protocol_test_support.hpp"
#include "tonquill/document/perf_log.hpp"

namespace tonquill {
namespace {

using nlohmann::json;
using testing::expectReplyType;
using testing::ProtocolSession;

// Builds an apply_slot_edits command holding one velocity edit on one slot, the cheapest change
// these tests use to publish a new revision.
json velocityEdit(std::string const& slotId, int velocity) {
    return {{"type", "apply_slot_edits"},
            {"edits", {{{"type", "velocity"}, {"slotIds", {slotId}}, {"velocity", velocity}}}}};
}

// Builds an apply_slot_edits command that sets one slot's lock state to "full"; the size test
// below relies on a lock change leaving clipPlanChanged false.
json lockEdit(std::string const& slotId) {
    return {{"type", "apply_slot_edits"},
            {"edits", {{{"type", "lock_state"}, {"slotIds", {slotId}}, {"lockState", "full"}}}}};
}

// ProtocolSession hands out transaction IDs t0, t1, … in send order, so the first restore is "t0".
// Three slots yield only two voicings because "r" is a rest. The second restore gets revision 1,
// not 0, so restore continues the numbering instead of restarting it.
TEST(DocumentCommands, RestoreAnswersTheWholeRevisionWithANullBase) {
    ProtocolSession s;
    CoreReply const first = s.restore(testing::documentStateWith({"C", "r", "G7"}));
    expectReplyType(first, "document_revision");
    EXPECT_EQ(first.payload["revision"], 0);
    EXPECT_TRUE(first.payload["baseRevision"].is_null());
    EXPECT_EQ(first.payload["transactionId"], "t0");
    EXPECT_EQ(first.payload["documentState"]["progression"]["slots"].size(), 3U);
    EXPECT_EQ(first.payload["derivedVoicings"]["voicings"].size(), 2U);  // rests have no voicing
    EXPECT_EQ(s.restore(testing::documentStateWith({"C"})).payload["revision"], 1);
}

// IDs here run restore t0, view t1, change t2, view t3. So after the change,
// originatingTransactionId names the change that produced revision 1 (t2), and transactionId is
// the view's own ID (t3). durableRevision stays 0 because nothing has been committed.
TEST(DocumentCommands, TheViewTellsWhetherTheCurrentRevisionIsSettled) {
    ProtocolSession s;
    s.restore(testing::documentStateWith({"C", "G7"}));
    json view = s.view().payload;
    EXPECT_EQ(view["revision"], 0);
    EXPECT_EQ(view["durableRevision"], 0);
    EXPECT_FALSE(view["clipPlanChanged"]);
    EXPECT_FALSE(view.contains("originatingTransactionId"));
    EXPECT_TRUE(view.contains("derivedVoicings"));

    expectReplyType(s.change(0, velocityEdit("s1", 80)), "document_revision");
    view = s.view().payload;
    EXPECT_EQ(view["revision"], 1);
    EXPECT_EQ(view["durableRevision"], 0);
    EXPECT_TRUE(view["clipPlanChanged"]);
    EXPECT_EQ(view["originatingTransactionId"], "t2");
    EXPECT_EQ(view["transactionId"], "t3");

    // A kept older revision reads back as a snapshot.
    CoreReply const old = s.send(testing::readEnvelope("r", {{"type", "get_document_revision"}, {"revision", 0}}));
    expectReplyType(old, "document_view");
    // The expected state is projected from the session's own stored entry, or null if that entry
    // holds no document.
    EXPECT_EQ(old.payload, (json{{"revision", 0},
                                 {"documentState", s.session.find(0)->document ? projectDocumentToJson(*s.session.find(0)->document) : json()},
                                 {"transactionId", "r"},
                                 {"originatingTransactionId", "t0"}}));
}

// The base must equal the current revision exactly. A base of 0 after revision 1 exists is
// refused, and so is a base ahead of it (7). The refused command leaves currentRevision at 1.
TEST(DocumentCommands, AChangeFromAnOlderBaseIsRefusedAndPublishesNothing) {
    ProtocolSession s;
    s.restore(testing::documentStateWith({"C", "G7"}));
    expectReplyType(s.change(0, velocityEdit("s0", 90)), "document_revision");
    CoreReply const stale = s.change(0, velocityEdit("s1", 70));
    EXPECT_EQ(stale.payload["code"], "document_revision_mismatch");
    EXPECT_EQ(stale.payload["message"], "Document command baseRevision 0 does not match current revision 1");
    EXPECT_EQ(s.currentRevision(), 1U);
    CoreReply const ahead = s.change(7, velocityEdit("s1", 70));
    EXPECT_EQ(ahead.payload["message"], "Document command baseRevision 7 does not match current revision 1");
}

// Editing s2 of four slots sends only the slot tail from the edited slot to the end (start 2, two
// slots), with the new velocity first. changes stays an empty object because no section changed.
// derivedPatch has start equal to total (4), so it begins past the last voicing.
TEST(DocumentCommands, AVelocityEditRepliesWithTheSlotTailAndSharedVoicings) {
    ProtocolSession s;
    s.restore(testing::documentStateWith({"C", "Am", "F", "G"}));
    CoreReply const reply = s.change(0, velocityEdit("s2", 64));
    expectReplyType(reply, "document_revision");
    json const& p = reply.payload;
    EXPECT_EQ(p["baseRevision"], 0);
    EXPECT_EQ(p["revision"], 1);
    EXPECT_EQ(p["changes"], json::object());
    EXPECT_EQ(p["derivedPatch"]["start"], 4);
    EXPECT_EQ(p["derivedPatch"]["total"], 4);
    EXPECT_TRUE(p["clipPlanChanged"]);
    EXPECT_EQ(p["progressionPatch"]["start"], 2);
    EXPECT_EQ(p["progressionPatch"]["slots"][0]["velocity"], 64);
    EXPECT_EQ(p["progressionPatch"]["slots"].size(), 2U);
}

// A clipSync-only command reports just that section, touches neither the clip plan nor the
// progression, and sends no progressionPatch. The second call uses base 1 because the first
// published revision 1.
TEST(DocumentCommands, ClipSyncHasTwoForms) {
    ProtocolSession s;
    s.restore(testing::documentStateWith({"C"}));
    CoreReply const one = s.change(0, {{"type", "set_clip_sync"}, {"clipSync", {{"mode", "bound"}}}});
    expectReplyType(one, "document_revision");
    EXPECT_EQ(one.payload["changes"], (json{{"clipSync", {{"mode", "bound"}}}}));
    EXPECT_FALSE(one.payload["clipPlanChanged"]);
    EXPECT_FALSE(one.payload.contains("progressionPatch"));

    CoreReply const two = s.change(1, {{"type", "set_clip_sync"},
                                       {"clipSync", {{"mode", "detached"}}},
                                       {"bassSplit", {{"target", "track"}, {"mode", "duplicate"}}}});
    expectReplyType(two, "document_revision");
    EXPECT_EQ(two.payload["changes"], (json{{"clipSync", {{"mode", "detached"}}},
                                            {"bassSplit", {{"target", "track"}, {"mode", "duplicate"}}}}));
}

// Retyping carries the voicing and progressionLog sections into changes but leaves key out. It
// sends the whole progression: the normalized input and all three slots, and three voicings.
TEST(DocumentCommands, ReplacingTheTextReportsCarriedSectionsAndTheWholeProgression) {
    ProtocolSession s;
    s.restore(testing::documentStateWith({"C", "G"}));
    CoreReply const reply = s.change(0, {{"type", "replace_progression_text"},
                                         {"text", "Dm7 G7 Cmaj7"},
                                         {"progressionLog", {"C G"}},
                                         {"voicing", {{"autoVoiceLeading", false}, {"allowBassChanges", false},
                                                      {"dropBass", true}, {"defaultStyle", "closed"}}}});
    expectReplyType(reply, "document_revision");
    json const& p = reply.payload;
    EXPECT_TRUE(p["changes"].contains("voicing"));
    EXPECT_TRUE(p["changes"].contains("progressionLog"));
    EXPECT_FALSE(p["changes"].contains("key"));
    EXPECT_EQ(p["progressionPatch"]["input"], "Dm7 G7 Cmaj7");
    EXPECT_EQ(p["progressionPatch"]["total"], 3);
    EXPECT_EQ(p["derivedPatch"]["total"], 3);
}

// Starting one below INT32_MAX, a shift of +2 would overflow to INT32_MAX + 1; the stored offset
// is clamped to INT32_MAX. The root still moves from C to D, and so does the first chord.
TEST(DocumentCommands, TransposingAddsTheShiftToTheKeyOffsetWithoutOverflow) {
    ProtocolSession s;
    json state = testing::documentStateWith({"C", "G7"});
    state["key"]["transposeOffset"] = std::numeric_limits<std::int32_t>::max() - 1;
    s.restore(state);
    CoreReply const up = s.change(0, {{"type", "transpose_progression"}, {"semitones", 2}});
    expectReplyType(up, "document_revision");
    EXPECT_EQ(up.payload["changes"]["key"]["root"], "D");
    EXPECT_EQ(up.payload["changes"]["key"]["transposeOffset"], std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(up.payload["progressionPatch"]["slots"][0]["chord"]["root"], "D");

    // A shift beyond 32 bits saturates instead of wrapping to a small one.
    CoreReply const huge = s.change(1, testing::asParsed({{"type", "transpose_progression"}, {"semitones", -4294967295LL}}));
    // -4294967295 is 1 - 2^32, so truncated to 32 bits it would become +1. Saturated, it becomes
    // INT32_MIN, and INT32_MAX + INT32_MIN = -1, which is the value checked.
    expectReplyType(huge, "document_revision");
    EXPECT_EQ(huge.payload["changes"]["key"]["transposeOffset"], -1);
}

// Resolves nothing, so documents the voicer would refuse still restore.
class EmptyCompiler final : public RevisionCompiler {
public:
    // Returns empty voicings whatever the document or settings are, so resolution never refuses.
    ResolvedVoicings resolveVoicings(ProjectDocument const&, UserSettingsSection const&,
                                     VoicerPortSessionState*) override {
        return {};
    }
    // Returns an empty plan; the bool argument is ignored.
    ResolvedPerformancePlan compileRows(ProjectDocument const&, UserSettingsSection const&, ResolvedVoicings const&,
                                        bool) override {
        return {};
    }
};

// The second argument to documentStateWith is read as the key root, and "H" is refused as "Invalid
// key root". Base 5 does not match revision 0, yet the reply is the transpose failure, so the
// transform runs before the base check. After the second restore the current revision is 1, and a
// valid key with base 0 then gets the ordinary mismatch.
TEST(DocumentCommands, TransformFailuresComeFromTheCoreBeforeTheBaseCheck) {
    ProtocolSession s(std::make_shared<EmptyCompiler>());
    s.restore(testing::documentStateWith({"C"}, "H"));
    ASSERT_EQ(s.currentRevision(), 0U);
    CoreReply const failed = s.change(5, {{"type", "transpose_progression"}, {"semitones", 2}});
    EXPECT_EQ(failed.payload["code"], "document_transpose_failed");
    EXPECT_EQ(failed.payload["message"], "Invalid key root");

    s.restore(testing::documentStateWith({"C"}));
    CoreReply const mismatch = s.change(0, {{"type", "transpose_progression"}, {"semitones", 2}});
    EXPECT_EQ(mismatch.payload["code"], "document_revision_mismatch");
    EXPECT_EQ(mismatch.payload["message"], "Document command baseRevision 0 does not match current revision 1");
}

// Switching to parallel minor keeps root C, stores the requested mode and scale type, and respells
// the first chord from C to Cm.
TEST(DocumentCommands, ParallelModeStoresTheRequestedKey) {
    ProtocolSession s;
    s.restore(testing::documentStateWith({"C", "F", "G"}));
    CoreReply const reply =
        s.change(0, {{"type", "set_parallel_mode"}, {"mode", "minor"}, {"minorScaleType", "melodic"}});
    expectReplyType(reply, "document_revision");
    json const& key = reply.payload["changes"]["key"];
    EXPECT_EQ(key["root"], "C");
    EXPECT_EQ(key["mode"], "minor");
    EXPECT_EQ(key["minorScaleType"], "melodic");
    EXPECT_EQ(reply.payload["progressionPatch"]["slots"][0]["chord"]["original"], "Cm");
}

// The two generated items (one chord, one rest) replace the single C slot, and the key given with
// them is stored.
TEST(DocumentCommands, AGeneratedProgressionReplacesTheSlots) {
    ProtocolSession s;
    s.restore(testing::documentStateWith({"C"}));
    CoreReply const reply = s.change(0, testing::asParsed({{"type", "apply_generated_progression"},
                                                           {"requestId", "g1"},
                                                           {"items", {{{"type", "chord"}, {"chord", {{"symbol", "Am"}}}},
                                                                      {{"type", "rest"}}}},
                                                           {"key", {{"root", "A"}, {"mode", "minor"}}}}));
    expectReplyType(reply, "document_revision");
    EXPECT_EQ(reply.payload["changes"]["key"]["root"], "A");
    EXPECT_EQ(reply.payload["progressionPatch"]["total"], 2);
}

// Restore is t0/revision 0 and the three edits are t1–t3/revisions 1–3 with velocities 90, 80 and
// 70. Committing revision 1 under t1 makes it durable. Rolling back from revision 3 under t3
// returns to durable revision 1, which carries velocity 90. settledRevision echoes the revision
// named in the request.
TEST(DocumentCommands, RollbackAnswersTheDurableRevisionAndCommitMovesIt) {
    ProtocolSession s;
    s.restore(testing::documentStateWith({"C", "G"}));
    for (int velocity : {90, 80, 70}) s.change(s.currentRevision(), velocityEdit("s0", velocity));
    CoreReply const commit = s.send(testing::readEnvelope(
        "c", {{"type", "commit_revision"}, {"revision", 1}, {"originatingTransactionId", "t1"}}));
    expectReplyType(commit, "document_commit_result");
    EXPECT_EQ(commit.payload, (json{{"transactionId", "c"}, {"revision", 1}, {"settledRevision", 1},
                                    {"originatingTransactionId", "t1"}, {"status", "commit_revision"}}));

    CoreReply const rollback = s.send(testing::readEnvelope(
        "r", {{"type", "rollback_revision"}, {"revision", 3}, {"originatingTransactionId", "t3"}}));
    expectReplyType(rollback, "document_rollback");
    EXPECT_EQ(rollback.payload["revision"], 1);
    EXPECT_EQ(rollback.payload["settledRevision"], 3);
    EXPECT_EQ(rollback.payload["status"], "rollback_revision");
    EXPECT_EQ(rollback.payload["documentState"]["progression"]["slots"][0]["velocity"], 90);
    EXPECT_TRUE(rollback.payload.contains("derivedVoicings"));
    EXPECT_EQ(s.currentRevision(), 1U);

    // Another transaction's number, or the durable revision itself, settles nothing.
    CoreReply const other = s.send(testing::readEnvelope(
        "o", {{"type", "commit_revision"}, {"revision", 1}, {"originatingTransactionId", "t2"}}));
    EXPECT_EQ(other.payload["code"], "document_settlement_mismatch");
}

// With a budget argument of 1, revision 1 is neither current (2) nor durable (0), so it is
// released and cannot be read back.
TEST(DocumentCommands, ARevisionReleasedUnderTheHistoryBudgetIsUnavailable) {
    ProtocolSession s(nullptr, 1);
    s.restore(testing::documentStateWith({"C", "G"}));
    s.change(0, velocityEdit("s0", 90));
    s.change(1, velocityEdit("s0", 80));
    CoreReply const reply = s.send(testing::readEnvelope("r", {{"type", "get_document_revision"}, {"revision", 1}}));
    EXPECT_EQ(reply.payload["code"], "document_revision_unavailable");
    EXPECT_EQ(reply.payload["message"], "Requested document revision is unavailable");
}

// The restore claimed "t0", so reusing it is refused. Each of the 256 views claims a fresh ID,
// which pushes "t0" out of the remembered window, and it is then accepted again.
TEST(DocumentCommands, AnIdIsAcceptedAgainAfter256NewerIds) {
    ProtocolSession s;
    s.restore(testing::documentStateWith({"C"}));
    EXPECT_EQ(s.send(testing::readEnvelope("t0", {{"type", "get_document_view"}})).payload["code"],
              "duplicate_transaction_id");
    for (int i = 0; i < 256; ++i) s.view();
    expectReplyType(s.send(testing::readEnvelope("t0", {{"type", "get_document_view"}})), "document_view");
}

TEST(DocumentCommands, RevisionRepliesWriteTheCommandLogLine) {
    ProtocolSession s;
    // The log is drained after enabling it so lines written before this test are discarded.
    setTonquillPerfLogEnabled(true);
    consumeTonquillPerfLog();
    s.restore(testing::documentStateWith({"C"}));
    s.change(0, velocityEdit("s0", 90));
    s.view();
    // Base 0 is stale here because revision 1 exists.
    s.change(0, velocityEdit("s0", 80));  // an error writes no line
    std::vector<std::string> commandLines;
    for (std::string const& line : consumeTonquillPerfLog()) {
        // rfind(prefix, 0) == 0 is a starts-with test. Only the command lines are kept.
        if (line.rfind("document_command ", 0) == 0) commandLines.push_back(line);
    }
    // Logging is switched off before the asserts so that a failed ASSERT cannot return with
    // logging still on.
    setTonquillPerfLogEnabled(false);
    // Lines are written for the restore (t0) and the first change (t1) only. The view (t2) and the
    // refused change (t3) write none. total_ms varies, so only the prefix before it is compared.
    ASSERT_EQ(commandLines.size(), 2U);
    EXPECT_EQ(commandLines[0].rfind("document_command trace_id=t0 result=document_revision revision=0 total_ms=", 0), 0U);
    EXPECT_EQ(commandLines[1].rfind("document_command trace_id=t1 result=document_revision revision=1 total_ms=", 0), 0U);
}

// Editing the last of 128 slots sends a tail of one slot (start 127), so the serialized reply
// stays under 4 KB instead of growing with the slot count.
TEST(DocumentCommands, EditsOfTheLastOf128SlotsGiveSmallReplies) {
    ProtocolSession s;
    s.restore(testing::documentStateWith(testing::cycledSymbols(128)));
    CoreReply const velocity = s.change(0, velocityEdit("s127", 77));
    expectReplyType(velocity, "document_revision");
    EXPECT_EQ(velocity.payload["progressionPatch"]["start"], 127);
    EXPECT_LT(velocity.payload.dump().size(), 4096U);

    // A lock change also leaves the clip plan unchanged, and its reply is just as small.
    CoreReply const lock = s.change(1, lockEdit("s127"));
    expectReplyType(lock, "document_revision");
    EXPECT_FALSE(lock.payload["clipPlanChanged"]);
    EXPECT_LT(lock.payload.dump().size(), 4096U);
}

// A first progression typed with a typo is published with its parse error and no slots. That state
// must reopen (restore, here and in a fresh session) and take every command an equal freshly
// restored state takes; before, the blank check refused to resolve it ever again.
TEST(DocumentCommands, ATypoedFirstProgressionReopensAndTakesEveryCommand) {
    // Restores an empty document, then types "Cmj7". That publishes revision 1 with a parse error
    // and no slots.
    auto typoSession = [](ProtocolSession& s) {
        s.restore(testing::documentStateWith({}));
        expectReplyType(s.change(0, {{"type", "replace_progression_text"}, {"text", "Cmj7"}}), "document_revision");
    };
    ProtocolSession probe;
    typoSession(probe);
    // The typo state is captured once and reused below as the state to restore.
    json const state = probe.view().payload.at("documentState");
    ASSERT_TRUE(state["progression"]["slots"].empty());
    ASSERT_EQ(state["progression"]["parseError"]["errors"][0]["token"], "Cmj7");
    expectReplyType(probe.restore(state), "document_revision");  // the same session reopens it
    EXPECT_EQ(probe.view().payload.at("documentState"), state);

    // The key root and the autoVoiceLeading flag are changed so that set_key and
    // set_voicing_policy are real changes that must publish.
    json key = state["key"];
    key["root"] = "D";
    json voicing = state["voicing"];
    voicing["autoVoiceLeading"] = !voicing["autoVoiceLeading"].get<bool>();
    struct Case {
        char const* name;
        json command;
        // When false, a case only has to behave the same on both sessions. It may publish a
        // revision or may not.
        bool mustChange;  // known to publish a revision
    };
    // set_rhythm sends back the unchanged rhythm and is still expected to publish. The transpose
    // and parallel-mode cases only have to match.
    Case const cases[] = {
        {"set_key", {{"type", "set_key"}, {"key", key}}, true},
        {"set_voicing_policy", {{"type", "set_voicing_policy"}, {"voicing", voicing}}, true},
        {"set_rhythm", {{"type", "set_rhythm"}, {"rhythm", state["rhythm"]}}, true},
        {"retype", {{"type", "replace_progression_text"}, {"text", "Cmaj7 G"}}, true},
        {"typo and new key", {{"type", "replace_progression_text"}, {"text", "Cmj7"}, {"key", key}}, true},
        {"transpose", {{"type", "transpose_progression"}, {"semitones", 2}}, false},
        {"parallel mode", {{"type", "set_parallel_mode"}, {"mode", "minor"}, {"minorScaleType", "natural"}}, false},
    };
    // Each case starts two fresh sessions: one reached by typing, one by restoring the captured
    // state. The typed session sits at revision 1 and the reopened one at 0, hence
    // currentRevision() as the base. Reply type and error code (empty when absent) must agree.
    for (auto const& c : cases) {
        ProtocolSession typed;
        typoSession(typed);
        ProtocolSession reopened;
        expectReplyType(reopened.restore(state), "document_revision");
        CoreReply const onTyped = typed.change(typed.currentRevision(), c.command);
        CoreReply const onReopened = reopened.change(reopened.currentRevision(), c.command);
        EXPECT_EQ(onTyped.type, onReopened.type) << c.name << ": " << onTyped.payload.dump();
        EXPECT_EQ(onTyped.payload.value("code", ""), onReopened.payload.value("code", "")) << c.name;
        if (c.mustChange) expectReplyType(onTyped, "document_revision");
    }
}

}  // namespace
}  // namespace tonquill
