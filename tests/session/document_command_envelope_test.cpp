// The envelope and shape checks of document commands in their order: every "document_error" code
// and message, and whether the command spent its transaction id.
#include <string>

#include <gtest/gtest.h>

#include "session_protocol_test_support.hpp"

namespace tonquill {
namespace {

using nlohmann::json;
using testing::ProtocolSession;

// One request sent to a session restored at revision 0, with the code and message it must draw and
// whether it spends the id "x". The rows run in the order the checks run: envelope shape, then
// schema version, then duplicate id. Only after those checks is the id claimed, so every later
// failure spends it, whether it comes from the command type, the fields, the revision lookup, the
// base revision, the command's own run or a settlement.
struct EnvelopeCase {
    char const* request;  // JSON text, parsed as the bridge parses it
    char const* code;
    // Both `code` and `message` must match exactly, and the message is also expected under
    // "error".
    char const* message;
    bool spent;           // the id "x" can no longer be claimed
};

// One byte over the 256-byte limit and exactly at it, for the length test below.
std::string const kLongId(257, 'x');
std::string const kLongestId(256, 'y');

// The session is restored at revision 0 by the transaction "restore-0".
EnvelopeCase const kCases[] = {
    // The envelope comes first, whatever the command.
    {R"([])", "invalid_document_command", "Document command envelope is invalid", false},
    {R"({"transactionId":"x","command":{"type":"get_document_view"}})", "invalid_document_command",
     "Document command envelope is invalid", false},
    {R"({"schemaVersion":1.0,"transactionId":"x","command":{"type":"nope"}})", "invalid_document_command",
     "Document command envelope is invalid", false},
    {R"({"schemaVersion":"1","transactionId":"x","command":{"type":"get_document_view"}})",
     "invalid_document_command", "Document command envelope is invalid", false},
    {R"({"schemaVersion":true,"transactionId":"x","command":{"type":"get_document_view"}})",
     "invalid_document_command", "Document command envelope is invalid", false},
    {R"({"schemaVersion":1,"transactionId":"","command":{"type":"get_document_view"}})",
     "invalid_document_command", "Document command envelope is invalid", false},
    {R"({"schemaVersion":1,"transactionId":7,"command":{"type":"get_document_view"}})",
     "invalid_document_command", "Document command envelope is invalid", false},
    {R"({"schemaVersion":1,"transactionId":"x","command":[]})", "invalid_document_command",
     "Document command envelope is invalid", false},
    {R"({"schemaVersion":1,"transactionId":"x"})", "invalid_document_command",
     "Document command envelope is invalid", false},
    // Then the schema, read as 32 bits without wrapping.
    {R"({"schemaVersion":2,"transactionId":"x","command":{"type":"get_document_view"}})",
     "unsupported_document_schema", "Document command schema version is unsupported", false},
    {R"({"schemaVersion":4294967297,"transactionId":"x","command":{"type":"get_document_view"}})",
     "unsupported_document_schema", "Document command schema version is unsupported", false},
    {R"({"schemaVersion":-4294967295,"transactionId":"x","command":{"type":"get_document_view"}})",
     "unsupported_document_schema", "Document command schema version is unsupported", false},
    // Then the transaction id.
    {R"({"schemaVersion":1,"transactionId":"restore-0","command":{"type":"get_document_view"}})",
     "duplicate_transaction_id", "Document command transaction ID has already been used", false},
    // From here on the id is spent.
    {R"({"schemaVersion":1,"transactionId":"x","command":{}})", "invalid_document_command",
     "Document command type is missing", true},
    {R"({"schemaVersion":1,"transactionId":"x","command":{"type":3}})", "invalid_document_command",
     "Document command type is missing", true},
    {R"({"schemaVersion":1,"transactionId":"x","command":{"type":"Get_document_view"}})",
     "unsupported_document_command", "Document command type is unsupported", true},
    {R"({"schemaVersion":1,"transactionId":"x","responseTarget":"bridge","command":{"type":"get_document_view","x":1}})",
     "invalid_document_command", "get_document_view fields are invalid", true},
    {R"({"schemaVersion":1,"transactionId":"x","baseRevision":0,"command":{"type":"get_document_view"}})",
     "invalid_document_command", "get_document_view fields are invalid", true},
    {R"({"schemaVersion":1,"transactionId":"x","command":{"type":"get_document_revision","revision":-1}})",
     "invalid_document_command", "get_document_revision fields are invalid", true},
    {R"({"schemaVersion":1,"transactionId":"x","command":{"type":"get_document_revision","revision":0.0}})",
     "invalid_document_command", "get_document_revision fields are invalid", true},
    {R"({"schemaVersion":1,"transactionId":"x","command":{"type":"get_document_revision","revision":9}})",
     "document_revision_unavailable", "Requested document revision is unavailable", true},
    {R"({"schemaVersion":1,"transactionId":"x","responseTarget":"page","command":{"type":"restore_project_snapshot","documentState":{}}})",
     "invalid_document_command", "restore_project_snapshot fields are invalid", true},
    {R"({"schemaVersion":1,"transactionId":"x","command":{"type":"restore_project_snapshot","documentState":[]}})",
     "invalid_document_command", "restore_project_snapshot fields are invalid", true},
    {R"({"schemaVersion":1,"transactionId":"x","command":{"type":"restore_project_snapshot","documentState":{"schemaVersion":14}}})",
     "document_restore_failed", "DocumentSession requires the current project schema", true},
    {R"({"schemaVersion":1,"transactionId":"x","baseRevision":0,"command":{"type":"replace_progression_text","text":3}})",
     "invalid_document_command", "replace_progression_text fields are invalid", true},
    {R"({"schemaVersion":1,"transactionId":"x","baseRevision":0,"command":{"type":"replace_progression_text","text":"C","resetAutoVoicing":"yes"}})",
     "document_command_failed", "[json.exception.type_error.302] type must be boolean, but is string", true},
    {R"({"schemaVersion":1,"transactionId":"x","baseRevision":0,"command":{"type":"apply_slot_edits","edits":[],"rhythm":{}}})",
     "invalid_document_command", "apply_slot_edits fields are invalid", true},
    {R"({"schemaVersion":1,"transactionId":"x","baseRevision":0,"command":{"type":"apply_slot_edits","edits":[]}})",
     "document_command_failed", "edits must be a non-empty array", true},
    {R"({"schemaVersion":1,"transactionId":"x","baseRevision":0,"command":{"type":"apply_slot_edits","edits":[{"type":"velocity","slotIds":["s0"],"velocity":4294967297}]}})",
     "invalid_slot_edits", "Slot velocity is invalid", true},
    {R"({"schemaVersion":1,"transactionId":"x","baseRevision":0,"command":{"type":"transpose_progression","semitones":1.5}})",
     "invalid_document_command", "transpose_progression fields are invalid", true},
    {R"({"schemaVersion":1,"transactionId":"x","baseRevision":0,"command":{"type":"set_parallel_mode","mode":"minor"}})",
     "invalid_document_command", "set_parallel_mode fields are invalid", true},
    {R"({"schemaVersion":1,"transactionId":"x","baseRevision":0,"command":{"type":"apply_generated_progression","requestId":1,"items":[],"key":{}}})",
     "invalid_document_command", "apply_generated_progression fields are invalid", true},
    {R"({"schemaVersion":1,"transactionId":"x","baseRevision":0,"command":{"type":"apply_generated_progression","requestId":"g","items":[],"key":{}}})",
     "document_command_failed", "Musical transform returned an invalid key", true},
    {R"({"schemaVersion":1,"transactionId":"x","baseRevision":-1,"command":{"type":"set_key","key":{}}})",
     "invalid_document_command", "set_key fields are invalid", true},
    {R"({"schemaVersion":1,"transactionId":"x","command":{"type":"set_key","key":{}}})",
     "invalid_document_command", "set_key fields are invalid", true},
    {R"({"schemaVersion":1,"transactionId":"x","baseRevision":0,"responseTarget":"bridge","command":{"type":"set_voicing_policy","voicing":{}}})",
     "invalid_document_command", "set_voicing_policy fields are invalid", true},
    {R"({"schemaVersion":1,"transactionId":"x","baseRevision":0,"command":{"type":"set_rhythm"}})",
     "invalid_document_command", "set_rhythm fields are invalid", true},
    {R"({"schemaVersion":1,"transactionId":"x","baseRevision":0,"command":{"type":"set_gesture_defaults","gesture":{},"key":{}}})",
     "invalid_document_command", "set_gesture_defaults fields are invalid", true},
    {R"({"schemaVersion":1,"transactionId":"x","baseRevision":1.0,"command":{"type":"set_bass_split","bassSplit":{}}})",
     "invalid_document_command", "set_bass_split fields are invalid", true},
    {R"({"schemaVersion":1,"transactionId":"x","baseRevision":0,"command":{"type":"set_clip_sync","bassSplit":{}}})",
     "invalid_document_command", "set_clip_sync fields are invalid", true},
    {R"({"schemaVersion":1,"transactionId":"x","baseRevision":0,"command":{"type":"update_progression_log","progressionLog":[],"x":0}})",
     "invalid_document_command", "update_progression_log fields are invalid", true},
    {R"({"schemaVersion":1,"transactionId":"x","baseRevision":0,"command":{"type":"update_progression_log","progressionLog":"C G"}})",
     "document_command_failed", "Document progression log is invalid", true},
    {R"({"schemaVersion":1,"transactionId":"x","baseRevision":5,"command":{"type":"set_clip_sync","clipSync":{"mode":"bound"}}})",
     "document_revision_mismatch", "Document command baseRevision 5 does not match current revision 0", true},
    {R"({"schemaVersion":1,"transactionId":"x","baseRevision":0,"command":{"type":"set_key","key":{"root":"C"}}})",
     "document_command_failed", "[json.exception.out_of_range.403] key 'mode' not found", true},
    {R"({"schemaVersion":1,"transactionId":"x","responseTarget":"bridge","command":{"type":"commit_revision","revision":0,"originatingTransactionId":"restore-0"}})",
     "invalid_document_command", "Document settlement fields are invalid", true},
    {R"({"schemaVersion":1,"transactionId":"x","command":{"type":"rollback_revision","revision":0.5,"originatingTransactionId":"restore-0"}})",
     "invalid_document_command", "Document settlement fields are invalid", true},
    {R"({"schemaVersion":1,"transactionId":"x","command":{"type":"commit_revision","revision":0,"originatingTransactionId":"restore-0"}})",
     "document_settlement_mismatch", "Document settlement did not match an unsettled revision", true},
    {R"({"schemaVersion":1,"transactionId":"x","command":{"type":"rollback_revision","revision":0,"originatingTransactionId":"restore-0"}})",
     "document_settlement_mismatch", "Document settlement did not match an unsettled revision", true},
};

// The rows show several rules. schemaVersion must be the integer 1, not 1.0, "1" or true, and a
// value beyond 32 bits is refused rather than wrapped, since 4294967297 and -4294967295 both equal
// 1 modulo 2^32. A get_document_view with a baseRevision is refused, a set_key without one is
// refused, and commit_revision is refused when it carries a responseTarget.
class DocumentCommandEnvelope : public ::testing::TestWithParam<EnvelopeCase> {};

// Each case gets a fresh session, so "x" is unclaimed before its request is sent.
TEST_P(DocumentCommandEnvelope, AnswersItsErrorAndSpendsTheIdOnlyAfterTheFirstChecks) {
    // The last rows show that a command's own run comes after its field check and base revision.
    // resetAutoVoicing "yes" passes the field check yet fails in the JSON library's conversion,
    // whose message is passed through. A key without mode fails the same way once baseRevision 0
    // has matched, and baseRevision 5 is compared only after the fields are valid.
    EnvelopeCase const& c = GetParam();
    ProtocolSession fixture;
    // The restore claims "restore-0" and publishes revision 0, which the duplicate-id row and the
    // settlement rows refer to.
    fixture.send(testing::readEnvelope("restore-0", {{"type", "restore_project_snapshot"},
                                                     {"documentState", testing::documentStateWith({"C", "G7"})}}));
    // Every row assumes revision 0, so the case stops here if the restore did not give it.
    ASSERT_EQ(fixture.currentRevision(), 0U);

    // The text is parsed here as the bridge would parse it, so malformed envelopes such as a bare
    // array still reach the session.
    json const request = json::parse(c.request);
    CoreReply const reply = fixture.send(request);
    // Every row fails with this same reply type, whatever its code.
    EXPECT_EQ(reply.type, "document_error");
    // The expected id is whatever documentTransactionId reads from the request, so rows whose id
    // is empty, numeric or missing are checked against that same reading.
    json const expected{{"transactionId", documentTransactionId(request)},
                        {"code", c.code},
                        {"message", c.message},
                        {"error", c.message}};
    EXPECT_EQ(reply.payload, expected);
    // claimTransactionId fails only for an id already claimed, so a failed claim here shows that
    // the request spent "x".
    EXPECT_EQ(!fixture.session.claimTransactionId("x"), c.spent);
    EXPECT_EQ(fixture.currentRevision(), 0U);  // nothing published
}

// Runs the body once for each row of kCases.
INSTANTIATE_TEST_SUITE_P(Table, DocumentCommandEnvelope, ::testing::ValuesIn(kCases));

TEST(DocumentCommandEnvelope, TransactionIdsLongerThan256BytesAreRefusedBeforeTheyAreClaimed) {
    ProtocolSession fixture;
    // A 257-byte id is refused with its own code, not with the invalid-envelope code.
    json const longRequest = testing::readEnvelope(kLongId, {{"type", "get_document_view"}});
    CoreReply const reply = fixture.send(longRequest);
    EXPECT_EQ(reply.type, "document_error");
    EXPECT_EQ(reply.payload["code"], "invalid_transaction_id");
    // The message is the one a TransactionIdTooLongError carries.
    EXPECT_EQ(reply.payload["message"], TransactionIdTooLongError().what());
    // Refused again, not as a duplicate: it was never remembered.
    EXPECT_EQ(fixture.send(longRequest).payload["code"], "invalid_transaction_id");

    // 256 bytes are still an id; the empty session then reports that it holds no document.
    CoreReply const longest = fixture.send(testing::readEnvelope(kLongestId, {{"type", "get_document_view"}}));
    // No restore was sent, so the command fails on the missing document, yet its id was accepted.
    EXPECT_EQ(longest.payload["code"], "document_unavailable");
    // Unlike the 257-byte id, this id was claimed even though its command failed.
    EXPECT_FALSE(fixture.session.claimTransactionId(kLongestId));
}

// Without a restore there is no revision, so a view reports the document as unavailable and change
// commands fail the base-revision check.
TEST(DocumentCommandEnvelope, AnEmptySessionAnswersViewsAndChangesAsUnavailable) {
    ProtocolSession fixture;
    EXPECT_EQ(fixture.view().payload["code"], "document_unavailable");
    // The three commands differ in kind but each has well-formed fields, so the failure comes from
    // the revision check and not from field validation.
    for (json command : {json{{"type", "transpose_progression"}, {"semitones", 2}},
                         json{{"type", "set_parallel_mode"}, {"mode", "minor"}, {"minorScaleType", "natural"}},
                         json{{"type", "apply_generated_progression"}, {"requestId", "g"}, {"items", json::array()},
                              {"key", {{"root", "C"}, {"mode", "major"}}}}}) {
        CoreReply const reply = fixture.change(3, command);
        SCOPED_TRACE(command.dump());
        // The message quotes the requested base revision and, for an empty session, the word
        // uninitialized in place of a revision number.
        EXPECT_EQ(reply.payload["code"], "document_revision_mismatch");
        EXPECT_EQ(reply.payload["message"], "Document command baseRevision 3 does not match current revision uninitialized");
    }
}

// A responseTarget alone is accepted in a read envelope, so the table row that pairs one with
// get_document_view fails only on its extra field "x".
TEST(DocumentCommandEnvelope, AReadEnvelopeMayCarryAResponseTarget) {
    ProtocolSession fixture;
    fixture.restore(testing::documentStateWith({"C"}));
    json request = testing::readEnvelope("v", {{"type", "get_document_view"}});
    request["responseTarget"] = "bridge";
    EXPECT_EQ(fixture.send(request).type, "document_view");
}

}  // namespace
}  // namespace tonquill
