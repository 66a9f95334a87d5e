// Runs the tonquill-run driver on the example request tour and the example session and checks
// the messages the object sends, in order.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "driver_run_support.hpp"

namespace {

#ifdef TONQUILL_RUNNER_PATH

using nlohmann::json;
using tonquill::testing::runLines;
using tonquill::testing::runner;
using Line = tonquill::testing::DriverLine;

// Prefixes a space and quotes the path under examples/, so the result can be appended straight
// onto the runner command as one separate argument.
std::string example(char const* name) { return " " + tonquill::testing::quoted(tonquill::testing::sourcePath(std::string("examples/") + name)); }
Line split(std::string const& line) { return tonquill::testing::splitDriverLine(line); }

// The request tour must produce exactly these sixteen replies, in this order, each sent to the
// page and each successful.
TEST(SessionDriver, AnswersTheRequestTourWithEnvelopedPageReplies) {
    char const* const expected[] = {
        "version",          "ready_ack",        "parse_result",        "voicing_result", "voicing_result",
        "progression_voicings", "diatonic_chords", "available_modifiers", "modified_chord", "voicing_styles",
        "relevant_voicings", "range_presets",   "supported_qualities", "rhythm_patterns",
        "local_progression_result", "suggestions_result",
    };
    int status = -1;
    // `status` starts at -1, so the exit-code check passes only if `runLines` writes a real 0 into
    // it.
    std::vector<std::string> const lines = runLines(runner() + example("requests.jsonl"), status);
    EXPECT_EQ(status, 0);
    // This is an ASSERT and not an EXPECT so that, when the counts differ, the loop below never
    // indexes `expected` past its end.
    ASSERT_EQ(lines.size(), std::size(expected));
    for (std::size_t i = 0; i < lines.size(); ++i) {
        Line const reply = split(lines[i]);
        EXPECT_EQ(reply.selector, "toJweb");
        EXPECT_EQ(reply.type, expected[i]) << "line " << i + 1;
        // The type is checked twice: once in the line's header field and once inside the JSON
        // body. Cutting the line to 200 characters keeps failure output short.
        EXPECT_EQ(reply.body["type"], expected[i]) << lines[i].substr(0, 200);
        EXPECT_EQ(reply.body["ok"], true) << lines[i].substr(0, 200);
    }
    // The first reply echoes the request id of the first request in the tour file.
    EXPECT_EQ(split(lines[0]).body["request_id"], "tour-1");
}

TEST(SessionDriver, PlaysTheExampleSession) {
    // Each line gives the selector it must go to and a set of types it may have. Every set here
    // holds one type, but the `count()` check below would accept any member of a larger set.
    std::vector<std::pair<std::string, std::set<std::string>>> const expected = {
        {"toJweb", {"ready_ack"}},
        {"toJweb", {"user_settings"}},
        {"toJweb", {"document_revision"}},       // restore: revision 0
        {"toBridge", {"trigger_program"}},        // generation 1: an empty progression
        {"toJweb", {"document_revision"}},       // typed progression
        {"toBridge", {"trigger_program"}},
        {"toJweb", {"document_revision"}},       // key
        {"toBridge", {"trigger_program"}},
        {"toJweb", {"document_revision"}},       // voicing policy
        {"toBridge", {"trigger_program"}},
        {"toJweb", {"suggestions_result"}},
        {"toJweb", {"local_progression_result"}},
        {"toJweb", {"document_revision"}},       // generated progression
        {"toBridge", {"trigger_program"}},        // generation 5
        {"toBridge", {"performance_rendered"}},
        {"toBridge", {"trigger_start_result"}},
        {"toBridge", {"trigger_horizon_result"}},
        {"toBridge", {"trigger_horizon_result"}},
        {"toJweb", {"rhythm_preset_result"}},
        {"toJweb", {"user_setting_saved"}},
        {"toBridge", {"trigger_program"}},        // rhythm switched off
        {"toBridge", {"system_wake"}},
        {"toJweb", {"system_wake"}},
    };
    int status = -1;
    std::vector<std::string> const lines = runLines(runner() + example("session.txt"), status);
    EXPECT_EQ(status, 0);
    // This is an ASSERT so that the loop and the fixed indexes below (up to 20) never read past
    // the end of `replies`.
    ASSERT_EQ(lines.size(), expected.size());
    std::vector<Line> replies;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        replies.push_back(split(lines[i]));
        EXPECT_EQ(replies[i].selector, expected[i].first) << "line " << i + 1;
        EXPECT_EQ(expected[i].second.count(replies[i].type), 1u) << "line " << i + 1 << ": " << lines[i].substr(0, 200);
    }
    // Index 13 is the generation 5 `trigger_program`. Its whole body is compared, so any extra or
    // missing field fails the test.
    EXPECT_EQ(replies[13].body, json::parse(R"({"enabled":true,"error":"","generation":5,"schemaVersion":6})"));
    EXPECT_EQ(replies[14].body["payload"]["clipLabel"], "TQ [Dm Bb F C]");
    // Index 15 is the `trigger_start_result`. It must report a rhythmic start that already carries
    // events.
    json const& started = replies[15].body;
    EXPECT_EQ(started["status"], "started");
    EXPECT_EQ(started["rhythmic"], true);
    EXPECT_FALSE(started["events"].empty());
    EXPECT_EQ(replies[16].body["status"], "ok");
    // Index 16 is the first `trigger_horizon_result`. Its first event falls on beat 4.0.
    EXPECT_EQ(replies[16].body["events"][0]["beat"], 4.0);
    EXPECT_EQ(replies[19].body["payload"]["success"], true);
    // Index 20 is the compile queued when rhythm was switched off, one generation after the 5
    // checked above.
    EXPECT_EQ(replies[20].body["generation"], 6);
}

TEST(SessionDriver, ReadsStandardInputAndReportsLinesItCannotPlay) {
    int status = -1;
    // Five lines reach standard input: a bare word, an empty line, two JSON objects and an `@`
    // directive the driver does not know.
    std::string const input = R"(printf '%s\n' 'oops' '' '{"chord": "C"}' '@nope' '{"type": "ready"}')";
    std::vector<std::string> const lines = runLines(input + " | " + runner() + " 2>/dev/null", status);
    EXPECT_NE(status, 0);  // the unknown directive
    // Only two lines reach stdout, because stderr is thrown away. The ready_ack comes from the
    // last input line, after the unknown directive, so reading carries on past it; the directive
    // only makes the exit status non-zero.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(split(lines[0]).body["payload"]["code"], "ambiguous_payload");
    // The whole line is compared as text: selector, type, then the body with its keys in sorted
    // order.
    EXPECT_EQ(lines[1], R"(toJweb ready_ack {"ok":true,"payload":{},"type":"ready_ack"})");
}

TEST(SessionDriver, MissingFileIsAnError) {
    // `status` starts at 0 here, so the test passes only if `runLines` records a non-zero exit.
    int status = 0;
    runLines(runner() + " /nonexistent/session.txt 2>/dev/null", status);
    EXPECT_NE(status, 0);
}

#endif

}  // namespace
