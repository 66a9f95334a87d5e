// The render request handler: the four operations against kept revisions, and every failure as a
// "performance_render_error" that echoes the request id and operation.
#include <string>

#include <gtest/gtest.h>

#include "session_protocol_test_support.hpp"
#include "tonquill/document/attack.hpp"
#include "tonquill/performance/clip_fingerprint.hpp"
#include "tonquill/performance/performance_plan_compiler.hpp"
#include "tonquill/performance/rendered_note_json.hpp"
#include "tonquill/session/render_request.hpp"

namespace tonquill {
namespace {

using nlohmann::json;
using testing::asParsed;

// Revision 0: C Am, revision 1: the same with a 2-beat first slot, both kept (unsettled).
struct RenderFixture {
    // Session under test. After construction it keeps revision 0 (slots C, rest, Am) and revision
    // 1, and revision 1 is current.
    testing::ProtocolSession s;

    // Revision 1 is built on base revision 0. Each slot starts at 4 beats, so revision 0 is 4 + 4
    // + 4 = 12 beats long. Setting s0 to 2 beats makes revision 1 2 + 4 + 4 = 10 beats long.
    RenderFixture() {
        s.restore(testing::documentStateWith({"C", "r", "Am"}));
        s.change(0, {{"type", "apply_slot_edits"},
                     {"edits", {{{"type", "duration"}, {"slotIds", {"s0"}}, {"duration", 2}}}}});
    }

    // Goes through asParsed, the same way a wire request would. The error table below calls the
    // handler with json::parse directly instead.
    CoreReply render(json const& request) const { return handleRenderPerformanceRequest(asParsed(request), s.session); }
};

// Builds the four members that every phrase-type operation reads. The request id is fixed at "r1",
// and the bass disposition defaults to "duplicate".
json phraseRequest(char const* operation, std::uint64_t revision, char const* disposition = "duplicate") {
    return {{"request_id", "r1"}, {"operation", operation}, {"documentRevision", revision}, {"bassDisposition", disposition}};
}

TEST(RenderRequest, PhraseRendersAnyKeptRevision) {
    RenderFixture f;
    ASSERT_EQ(f.s.currentRevision(), 1U);
    // Revision 0 is no longer current, but it is still kept, so it must still render.
    CoreReply const reply = f.render(phraseRequest("phrase", 0));
    ASSERT_EQ(reply.type, "performance_rendered") << reply.payload.dump();
    json const& p = reply.payload;
    EXPECT_EQ(p["request_id"], "r1");
    EXPECT_EQ(p["operation"], "phrase");
    EXPECT_EQ(p["documentRevision"], 0);
    EXPECT_EQ(p["render_source"], "session");
    // 4 + 4 + 4 beats. The clip label spells the rest slot as "Rest".
    EXPECT_EQ(p["mainDocument"]["length"], 12.0);
    EXPECT_EQ(p["mainDocument"]["metadata"]["clipLabel"], "TQ [C Rest Am]");
    EXPECT_TRUE(p["bassDocument"].is_object());

    // Compiles the same kept revision directly. The reply's main clip must equal that result
    // converted by the same JSON helper, so the handler adds nothing to the notes.
    auto const revision = f.s.session.require(0);
    auto const phrase = PerformancePlanCompiler().renderPhrase(*revision->document, *revision->settings,
                                                               *revision->plan, BassDisposition::duplicate);
    EXPECT_EQ(p["mainDocument"], renderedNotesToClipJson(phrase.lengthBeats, phrase.mainNotes, phrase.mainClipLabel));

    // Revision 1's shorter first slot gives 2 + 4 + 4 = 10 beats.
    EXPECT_EQ(f.render(phraseRequest("phrase", 1)).payload["mainDocument"]["length"], 10.0);
}

// clip_payload returns flat notes and content fingerprints for both clips. It also returns the
// full document state and the transaction that produced the revision.
TEST(RenderRequest, ClipPayloadCarriesFingerprintsAndTheDocument) {
    RenderFixture f;
    CoreReply const reply = f.render(phraseRequest("clip_payload", 1));
    ASSERT_EQ(reply.type, "performance_rendered") << reply.payload.dump();
    json const& p = reply.payload;
    auto const revision = f.s.session.require(1);
    auto const phrase = PerformancePlanCompiler().renderPhrase(*revision->document, *revision->settings,
                                                               *revision->plan, BassDisposition::duplicate);
    EXPECT_EQ(p["notesFlat"], renderedNotesToFlatJson(phrase.mainNotes));
    EXPECT_EQ(p["notesFingerprint"], clipContentFingerprint(phrase.mainNotes));
    EXPECT_EQ(p["length"], 10.0);
    EXPECT_EQ(p["clipLabel"], phrase.mainClipLabel);
    EXPECT_EQ(p["bassNotesFingerprint"], clipContentFingerprint(phrase.bassNotes));
    EXPECT_EQ(p["bassLength"], 10.0);
    EXPECT_EQ(p["bassClipLabel"], phrase.bassClipLabel);
    EXPECT_EQ(p["documentState"], projectDocumentToJson(*revision->document));
    // The fixture's single change is expected to be reported as transaction t1.
    EXPECT_EQ(p["originatingTransactionId"], "t1");
    EXPECT_EQ(p["render_source"], "session");

    // With disposition "none", each of the four bass members reads as null. The main clip members
    // are unaffected.
    json const none = f.render(phraseRequest("clip_payload", 1, "none")).payload;
    for (char const* key : {"bassNotesFlat", "bassNotesFingerprint", "bassLength", "bassClipLabel"}) {
        EXPECT_TRUE(none[key].is_null()) << key;
    }
    EXPECT_TRUE(f.render(phraseRequest("phrase", 1, "none")).payload["bassDocument"].is_null());
}

TEST(RenderRequest, PhrasePreviewAppliesDurationEditsInOrder) {
    RenderFixture f;
    // Both edits target s1. They apply in array order, so the second one (2 beats) is the one that
    // takes effect.
    json request{{"request_id", "p"}, {"operation", "phrase_preview"}, {"documentRevision", 1},
                 {"bassDisposition", "none"},
                 {"durationEdits", {{{"slotId", "s1"}, {"duration", 1.5}}, {{"slotId", "s1"}, {"duration", 2}}}}};
    CoreReply const reply = f.render(request);
    ASSERT_EQ(reply.type, "performance_rendered") << reply.payload.dump();
    EXPECT_EQ(reply.payload["mainDocument"]["length"], 8.0);  // 2 + 2 + 4
    // Preview renders are marked "session_preview", not "session". This separates them from
    // renders of a stored revision.
    EXPECT_EQ(reply.payload["render_source"], "session_preview");
    EXPECT_TRUE(reply.payload["bassDocument"].is_null());
    // An empty edit list is valid. It renders revision 1 unchanged, at 10 beats.
    request["durationEdits"] = json::array();
    EXPECT_EQ(f.render(request).payload["mainDocument"]["length"], 10.0);
}

// The "preview" operation takes no documentRevision. It renders only the inline payload of notes,
// attack, attack orders, velocity and hit ordinal.
TEST(RenderRequest, PreviewMergesTheGestureEvents) {
    RenderFixture f;
    AttackSpec attack;
    attack.fullForm = true;
    // Eight order kinds are paired with eight attack order pages below.
    attack.orderKinds.assign(8, "up");
    json const preview{{"notes", {60, 64, 67}},
                       {"attack", documentAttackToJson(attack)},
                       {"attackOrders", documentAttackOrdersToJson(std::vector<AttackOrderPage>(8))},
                       {"velocity", 90},
                       {"hitOrdinal", 0}};
    CoreReply const reply = f.render({{"request_id", "g"}, {"operation", "preview"}, {"preview", preview}});
    ASSERT_EQ(reply.type, "performance_rendered") << reply.payload.dump();
    // The payload has three notes and the reply holds three merged events.
    EXPECT_EQ(reply.payload["events"].size(), 3U);
    EXPECT_EQ(reply.payload["request_id"], "g");
}

// One table row: the raw request text, the request_id and operation the error must echo (empty
// when unreadable), and the expected message.
struct RenderErrorCase {
    char const* request;
    char const* requestId;  // echoed
    char const* operation;
    char const* message;
};

// The cases check several rules. A numeric request_id fails with the JSON library's type_error
// text and echoes an empty id. Operation names are case-sensitive. documentRevision must be a
// non-negative integer. Extra members such as documentState or responseTarget are rejected by the
// operations shown. Revision 9 is not kept. For unknown slot s7, a zero duration is reported as an
// invalid duration, not as an unknown slot.
RenderErrorCase const kErrorCases[] = {
    {R"([1])", "", "", "Performance render request must be an object"},
    {R"({"operation":"phrase"})", "", "phrase", "Performance render requires a non-empty request_id and operation"},
    {R"({"request_id":"a","operation":""})", "a", "", "Performance render requires a non-empty request_id and operation"},
    {R"({"request_id":7,"operation":"phrase"})", "", "phrase", "[json.exception.type_error.302] type must be string, but is number"},
    {R"({"request_id":"a","operation":"Phrase","documentRevision":0,"bassDisposition":"none"})", "a", "Phrase",
     "Unsupported performance render operation"},
    {R"({"request_id":"a","operation":"phrase","documentRevision":-1,"bassDisposition":"none"})", "a", "phrase",
     "Phrase render requires documentRevision and bassDisposition"},
    {R"({"request_id":"a","operation":"phrase","documentRevision":1.0,"bassDisposition":"none"})", "a", "phrase",
     "Phrase render requires documentRevision and bassDisposition"},
    {R"({"request_id":"a","operation":"clip_payload","documentRevision":1})", "a", "clip_payload",
     "Phrase render requires documentRevision and bassDisposition"},
    {R"({"request_id":"a","operation":"phrase","documentRevision":1,"bassDisposition":"none","documentState":{}})", "a",
     "phrase", "Phrase render requires documentRevision and bassDisposition"},
    {R"({"request_id":"a","operation":"phrase","documentRevision":9,"bassDisposition":"none"})", "a", "phrase",
     "Resolved document revision is unavailable"},
    {R"({"request_id":"a","operation":"phrase","documentRevision":1,"bassDisposition":"both"})", "a", "phrase",
     "Phrase render bassDisposition is invalid"},
    {R"({"request_id":"a","operation":"phrase_preview","documentRevision":1,"bassDisposition":"none","durationEdits":{}})",
     "a", "phrase_preview", "Phrase preview requires documentRevision, durationEdits, and bassDisposition"},
    {R"({"request_id":"a","operation":"phrase_preview","documentRevision":1,"bassDisposition":"none","durationEdits":[],"responseTarget":"bridge"})",
     "a", "phrase_preview", "Phrase preview requires documentRevision, durationEdits, and bassDisposition"},
    {R"({"request_id":"a","operation":"phrase_preview","documentRevision":1,"bassDisposition":"none","durationEdits":[{"slotId":"s0","duration":"2"}]})",
     "a", "phrase_preview", "Phrase preview duration edit is invalid"},
    {R"({"request_id":"a","operation":"phrase_preview","documentRevision":1,"bassDisposition":"none","durationEdits":[{"slotId":"s7","duration":2}]})",
     "a", "phrase_preview", "Preview references an unknown slot ID"},
    {R"({"request_id":"a","operation":"phrase_preview","documentRevision":1,"bassDisposition":"none","durationEdits":[{"slotId":"s7","duration":0}]})",
     "a", "phrase_preview", "Preview slot duration is invalid"},
    {R"({"request_id":"a","operation":"preview","preview":[]})", "a", "preview", "Preview render requires preview payload"},
    {R"({"request_id":"a","operation":"preview","preview":{},"responseTarget":"bridge"})", "a", "preview",
     "Preview render requires preview payload"},
};

TEST(RenderRequest, EveryFailureIsARenderErrorReply) {
    RenderFixture f;
    for (RenderErrorCase const& c : kErrorCases) {
        // Parses without asParsed, so a non-object input such as [1] reaches the handler itself.
        CoreReply const reply = handleRenderPerformanceRequest(json::parse(c.request), f.s.session);
        EXPECT_EQ(reply.type, "performance_render_error") << c.request;
        // The payload must have exactly these five members. The same text appears in both
        // "message" and "error", and "code" is the same for every failure.
        EXPECT_EQ(reply.payload, (json{{"request_id", c.requestId}, {"operation", c.operation},
                                       {"code", "performance_render_failed"}, {"message", c.message},
                                       {"error", c.message}}))
            << c.request;
    }
}

TEST(RenderRequest, UnrelatedMembersAreIgnoredByPhraseRenders) {
    RenderFixture f;
    json request = phraseRequest("phrase", 1);
    // A phrase render accepts responseTarget. The table above shows phrase_preview and preview
    // rejecting it.
    request["responseTarget"] = "bridge";
    EXPECT_EQ(f.render(request).type, "performance_rendered");
}

}  // namespace
}  // namespace tonquill
