// The request line (core's door) and the host object answer the same request alike: each line is
// played through both, and the host's "toJweb" text must be the envelope of the line's reply
// (replies short enough to go out in one message; chunking is the outlet's own concern).
#include <optional>
#include <string>
#include <vector>

#include "external_test_support.hpp"
#include "tonquill/core/core_dispatch.hpp"
#include "tonquill/core/request_answer.hpp"
#include "tonquill/core/request_line.hpp"
#include "tonquill/external/reply_envelope.hpp"

namespace tonquill::testing {
namespace {

// Runs each request through the core entry point and through the host object, then checks that the
// host's single outgoing message matches the core reply wrapped in its bridge envelope.
class TwoDoors : public ExternalTest {
protected:
    // The one "toJweb" message the host object sent for the last request.
    Sent onlyHostReply(std::string const& what) {
        // `takeSent` drains the host's outbox, so each call sees only messages from the latest
        // request.
        std::vector<Sent> const messages = takeSent();
        EXPECT_EQ(messages.size(), 1u) << what;
        // An empty `Sent` is returned after the count check fails, so the caller never indexes a
        // missing message and its own expectations fail instead.
        if (messages.size() != 1) return {};
        EXPECT_EQ(messages[0].selector, "toJweb") << what;
        return messages[0];
    }

    void expectHostAnswers(CoreReply const& coreReply, std::string const& what) {
        Sent const host = onlyHostReply(what);
        EXPECT_EQ(host.type, coreReply.type) << what;
        // The envelope text is rebuilt from the core reply with the same `bridgeEnvelopeText` the
        // host uses, so the texts must match byte for byte.
        EXPECT_EQ(host.text, bridgeEnvelopeText(coreReply.type, coreReply.payload)) << what;
    }
};

// Bare JSON lines: core's answerRequestLine against the host's catch-all message.
TEST_F(TwoDoors, BareLinesGetTheSameReply) {
    // The lines mix valid requests with wrong types, unknown or empty type names, non-string and
    // null request ids, and requests wrapped in an outer payload. Error replies are compared as
    // closely as successful ones.
    std::vector<std::string> const lines = {
        R"({"type": "parse_chord", "chord": "Dm7"})",
        R"({"type": "parse_chord", "chord": "H7"})",
        R"({"chord": "Cmaj7", "style": "closed"})",
        R"({"chord": "Ebmaj9/G", "style": "kenny-barron", "octave": 3, "inversion": 1})",
        R"({"chord": "C", "style": "closed", "octave": "three"})",
        R"({"key": {"root": "C"}, "slots": [{"chord": "C", "style": "closed"}, {"chord": "G7", "style": "shell"}]})",
        R"({"slots": {}})",
        R"({"genre": "Rock", "length": 4})",
        R"({"intervals": [0, 4, 7, 11], "request_id": "iv"})",
        R"({"type": "get_diatonic_chords", "root": "Eb", "mode": "minor", "request_id": "d"})",
        R"({"type": "get_voicing_styles", "request_id": 7})",
        R"({"type": "get_available_modifiers", "chord": "Dm7/A", "request_id": "m"})",
        R"({"type": "apply_modifiers", "chord": "C7", "modifiers": ["flat-9"]})",
        R"({"type": "get_suggestions", "key": {"root": "G", "mode": "major"}, "previousChords": ["G", "C"]})",
        R"({"type": "get_version", "request_id": {"a": [1]}})",
        R"({"type": "ready", "request_id": null})",
        R"({"type": "get_range_presets"})",
        R"({"type": "get_relevant_voicings", "intervals": "x"})",
        R"({"type": "get_diatonic_chords", "root": "C", "mode": "dorian"})",
        R"({"type": "nope", "request_id": "r"})",
        R"({"type": "", "chord": "C"})",
        R"({"type": 5})",
        R"({"chord": "C"})",
        R"({"n": 1})",
        R"({"type": "parse_chord", "payload": {"chord": "G7"}, "request_id": "env"})",
        R"({"type": "parse_chord", "payload": [1], "request_id": "env"})",
        R"({"type": "parse_chord", "payload": {"chord": "G7", "request_id": "inner"}, "request_id": "outer"})",
    };
    for (std::string const& line : lines) {
        // `answerRequestLine` returns an optional. Every line in this table is expected to produce
        // a reply.
        std::optional<std::string> const coreLine = answerRequestLine(line, kCoreVersionText);
        ASSERT_TRUE(coreLine) << line;
        // The core reply is parsed back into its type and payload, so the envelope can be rebuilt
        // for comparison.
        json const core = json::parse(*coreLine);
        // The line is sent bare, not under a selector, so it reaches the host's catch-all message
        // handler.
        send(line);
        expectHostAnswers(CoreReply{core.at("type").get<std::string>(), core.at("payload")}, line);
    }
}

// Typed requests: core's answerRequest against the host's "fromJweb" (type, JSON text).
TEST_F(TwoDoors, TypedRequestsGetTheSameReply) {
    struct Case {
        char const* type;
        char const* request;
    };
    // The cases include a request whose inner type differs from the outer one, a non-object body,
    // a miscased type name and an empty type.
    Case const cases[] = {
        {"generate_voicing", R"({"chord": "G7", "style": "shell"})"},
        {"generate_voicing", R"({"chord": "G7", "style": 3})"},
        {"generate_voicing", R"({"type": "parse_chord", "payload": {"chord": "C"}, "request_id": "r9"})"},
        {"generate_voicing", R"({"payload": {"chord": "C", "style": "closed"}, "type": "generate_voicing"})"},
        {"parse_chord", R"({"chord": ""})"},
        {"get_diatonic_chords", R"({"root": "X", "request_id": "bad"})"},
        {"get_version", R"({})"},
        {"ready", R"([1, 2])"},
        {"Parse_chord", R"({"chord": "C", "request_id": "case"})"},
        {"", R"({"request_id": "none"})"},
    };
    for (Case const& c : cases) {
        std::string const what = std::string(c.type) + " " + c.request;
        CoreReply const core = answerRequest(c.type, json::parse(c.request), kCoreVersionText);
        // The host receives the type and the unparsed request text as two symbols. Parsing happens
        // on the host side, while the core call above gets already-parsed JSON.
        send("fromJweb", {sym(c.type), sym(c.request)});
        expectHostAnswers(core, what);
    }
}

}  // namespace
}  // namespace tonquill::testing
