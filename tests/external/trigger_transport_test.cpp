// The trigger transport router: start, horizon and stop against the installed program, the
// envelope errors, staleness and the 8-slot reply queue drained by a zero-delay clock.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../performance/trigger_row_builders.hpp"
#include "tonquill/external/trigger_transport_router.hpp"
#include "tonquill/platform/stand_in_host.hpp"

namespace tonquill {
namespace {

using nlohmann::json;
using testing::chordRow;
using testing::rhythmRow;

// One reply captured from the router's send callback: the message type it was sent under and its
// JSON payload, kept so tests can compare whole payloads.
struct Sent {
    std::string type;
    json payload;
};

// Each test gets a fresh router over a program at generation 7 with three rows and an idle player.
// The router's replies reach `sent` only when `host.runMainThread()` runs, so tests that call
// `handle` directly can watch the queue before it drains.
class TriggerTransportTest : public ::testing::Test {
protected:
    // `router` is declared last, so it is built after, and destroyed before, the host, program,
    // player and `sent` vector it is given.
    TriggerTransportTest() : program(makeEmptyTriggerProgram()), player(std::make_unique<TriggerProgramPlayer>()) {
        // Seven is the generation every request helper uses by default, so requests match the
        // installed program unless a test passes another value, which is answered "stale".
        program->generation = 7;
        program->enabled = true;
        program->phraseLengthBeats = 8.0;
        // The chord row is what gesture starts use. Starting it yields three note-ons and three
        // note-offs, and reports `throughBeat` equal to the 8-beat phrase length.
        program->rows[0] = chordRow({60, 64, 67});
        program->rows[0].gateStep = 1;
        // Starting this row answers 8 events over [0, 4). A horizon of [4, 5) then answers exactly
        // two events, at beats 4.0 and 4.5.
        program->rows[1] = rhythmRow({48}, 4, 4.0, 4.0, 0.5);  // hits every beat, L = 4
        // At this density a 16-beat horizon needs 8192 events, enough to make the router answer
        // "overflow" in HorizonOverflowEndsThePlayback.
        program->rows[2] = rhythmRow({50}, 16, 0.0625, 4.0, 0.01);  // 512 events per beat
        router = std::make_unique<TriggerTransportRouter>(
            host, *program, *player, [this](std::string const& type, json const& payload) { sent.push_back({type, payload}); });
    }

    // Sends one message and drains every reply.
    std::vector<Sent> send(std::string const& type, json const& payload) {
        // Serialising here sends typed payloads through the same text path that malformed-input
        // tests use directly.
        return sendText(type, payload.dump());
    }
    std::vector<Sent> sendText(std::string const& type, std::string const& text) {
        // Clearing first makes the returned vector hold only the replies to this one message.
        sent.clear();
        router->handle(type, text);
        // `handle` only queues replies. Running the main thread delivers them through the
        // callback.
        host.runMainThread();
        return sent;
    }

    // A `pageOverride` of -1 is the default used by the happy paths. EnvelopeErrors passes 8,
    // which is refused before staleness is checked.
    static json startRequest(std::uint64_t generation, std::uint64_t playback, std::size_t row, int page = -1) {
        return {{"transportSchemaVersion", 3}, {"requestId", 11}, {"generation", generation}, {"playback", playback},
                {"row", row}, {"velocity", 100}, {"pageOverride", page}};
    }
    static json horizonRequest(std::uint64_t playback, double from, double through, std::uint64_t generation = 7) {
        return {{"transportSchemaVersion", 3}, {"requestId", 12}, {"generation", generation}, {"playback", playback},
                {"fromBeat", from}, {"throughBeat", through}, {"pageOverride", -1}};
    }
    static json stopRequest(std::uint64_t playback) {
        return {{"transportSchemaVersion", 3}, {"requestId", 13}, {"generation", 7}, {"playback", playback}};
    }

    host::StandInHost host;
    std::unique_ptr<TriggerProgram> program;
    std::unique_ptr<TriggerProgramPlayer> player;
    std::vector<Sent> sent;
    std::unique_ptr<TriggerTransportRouter> router;
};

TEST_F(TriggerTransportTest, GestureStartAnswersNoteOnAndOffPairs) {
    auto replies = send("trigger_start", startRequest(7, 1, 0));
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].type, "trigger_start_result");
    json const& payload = replies[0].payload;
    EXPECT_EQ(payload["status"], "started");
    EXPECT_EQ(payload["rhythmic"], false);
    EXPECT_EQ(payload["throughBeat"], 8.0);
    EXPECT_EQ(payload["requestId"], 11);
    EXPECT_EQ(payload["transportSchemaVersion"], 3);
    ASSERT_EQ(payload["events"].size(), 6u);
    // The token is compared as decimal text built from the same `triggerNoteToken` call with
    // playback 1, not as a JSON number.
    EXPECT_EQ(payload["events"][0], (json{{"beat", 0.0}, {"token", std::to_string(triggerNoteToken(0, 0, 0, 1))},
                                          {"pitch", 60}, {"velocity", 100}, {"noteOn", true},
                                          {"continuation", false}}));
    // Events 0 to 2 are the note-ons, so index 3 is the first note-off, carried with velocity 0
    // and `noteOn` false.
    EXPECT_EQ(payload["events"][3]["velocity"], 0);
    EXPECT_EQ(payload["events"][3]["noteOn"], false);
}

TEST_F(TriggerTransportTest, RhythmStartHorizonAndStop) {
    auto started = send("trigger_start", startRequest(7, 2, 1));
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].payload["status"], "started");
    EXPECT_EQ(started[0].payload["rhythmic"], true);
    EXPECT_EQ(started[0].payload["throughBeat"], 4.0);
    EXPECT_EQ(started[0].payload["events"].size(), 8u);  // four hits in [0, 4)

    auto next = send("trigger_horizon", horizonRequest(2, 4.0, 5.0));
    ASSERT_EQ(next.size(), 1u);
    EXPECT_EQ(next[0].type, "trigger_horizon_result");
    EXPECT_EQ(next[0].payload["status"], "ok");
    ASSERT_EQ(next[0].payload["events"].size(), 2u);
    EXPECT_EQ(next[0].payload["events"][0]["beat"], 4.0);
    EXPECT_EQ(next[0].payload["events"][1]["beat"], 4.5);

    // Playback 3 is not the running playback 2, so the horizon is "stale" even though its
    // generation matches.
    EXPECT_EQ(send("trigger_horizon", horizonRequest(3, 5.0, 6.0))[0].payload["status"], "stale");
    // A stop produces no reply at all, and it clears the player's playback token to 0.
    EXPECT_TRUE(send("trigger_stop", stopRequest(2)).empty());
    EXPECT_EQ(player->playbackToken(), 0u);
    // Once stopped, the old playback's horizon is stale and carries an empty events array rather
    // than no key.
    auto after = send("trigger_horizon", horizonRequest(2, 5.0, 6.0));
    EXPECT_EQ(after[0].payload["status"], "stale");
    EXPECT_EQ(after[0].payload["events"], json::array());
}

TEST_F(TriggerTransportTest, StartStatusesAndStaleness) {
    // Row 5, left unset by the fixture, is "ignored". Row 200 is "invalid", so an empty row and an
    // impossible row are told apart.
    EXPECT_EQ(send("trigger_start", startRequest(7, 1, 5))[0].payload["status"], "ignored");
    EXPECT_EQ(send("trigger_start", startRequest(7, 1, 200))[0].payload["status"], "invalid");
    // Out-of-range floating values saturate instead of casting out of range.
    EXPECT_EQ(sendText("trigger_start", R"({"transportSchemaVersion":3.0,"requestId":1e300,"generation":7,"playback":-1e300,"row":1e300,"velocity":1e300,"pageOverride":-1})")[0].payload["status"], "invalid");
    // A stale start echoes the request's own generation (6) and playback, and omits `rhythmic` and
    // `throughBeat`.
    auto stale = send("trigger_start", startRequest(6, 1, 0));
    EXPECT_EQ(stale[0].payload, (json{{"transportSchemaVersion", 3}, {"requestId", 11}, {"generation", 6},
                                      {"playback", 1}, {"status", "stale"}, {"events", json::array()}}));
    // The router reads `enabled` at request time, so changing the program after the router is
    // built takes effect.
    program->enabled = false;
    EXPECT_EQ(send("trigger_start", startRequest(7, 1, 0))[0].payload["status"], "disabled");
}

TEST_F(TriggerTransportTest, HorizonOverflowEndsThePlayback) {
    ASSERT_EQ(send("trigger_start", startRequest(7, 4, 2))[0].payload["status"], "started");
    // The horizon asks for [4, 20), which is 16 beats.
    auto overflow = send("trigger_horizon", horizonRequest(4, 4.0, 20.0));  // 16 beats: 8192 events
    ASSERT_EQ(overflow[0].payload["status"], "overflow");
    EXPECT_EQ(overflow[0].payload["events"], json::array());
    // After an overflow the playback is ended, so even a small follow-up horizon for playback 4 is
    // stale.
    EXPECT_EQ(send("trigger_horizon", horizonRequest(4, 4.0, 5.0))[0].payload["status"], "stale");
}

TEST_F(TriggerTransportTest, EnvelopeErrors) {
    struct Case {
        std::string type;
        std::string text;
        std::string error;
        std::uint64_t requestId;
    };
    // An unknown extra key makes an otherwise complete stop envelope invalid. Its `requestId` 13
    // is still echoed.
    json extraKey = stopRequest(1);
    extraKey["extra"] = 1;
    json badSchema = startRequest(7, 1, 0);
    badSchema["transportSchemaVersion"] = 2;
    json page8 = startRequest(6, 1, 0, 8);  // fails even though it is stale
    json stringId = stopRequest(1);
    stringId["generation"] = "7";
    // `requestId` is 0 where the text could not yield one (no key, or not an object). Otherwise it
    // is echoed even when the envelope is refused.
    Case const cases[] = {
        {"trigger_start", "{}", "[json.exception.out_of_range.403] key 'requestId' not found", 0},
        {"trigger_horizon", "[1]", "Trigger horizon envelope is invalid", 0},
        {"trigger_stop", extraKey.dump(), "Trigger stop envelope is invalid", 13},
        {"trigger_start", badSchema.dump(), "Trigger start envelope is invalid", 11},
        {"trigger_start", page8.dump(), "Trigger page override is invalid", 11},
        {"trigger_stop", stringId.dump(), "[json.exception.type_error.302] type must be number, but is string", 13},
    };
    for (Case const& c : cases) {
        auto replies = sendText(c.type, c.text);
        ASSERT_EQ(replies.size(), 1u) << c.text;
        EXPECT_EQ(replies[0].type, "trigger_transport_error");
        EXPECT_EQ(replies[0].payload["error"], c.error) << c.text;
        EXPECT_EQ(replies[0].payload["requestId"], c.requestId) << c.text;
        // `substr(8)` drops the "trigger_" prefix, for example "trigger_horizon" gives "horizon".
        EXPECT_EQ(replies[0].payload["operation"], c.type.substr(8)) << c.text;
    }
    auto garbage = sendText("trigger_horizon", "not json");
    EXPECT_EQ(garbage[0].payload["operation"], "horizon");
    // Unparsable text has no generation to echo, so 0 is reported.
    EXPECT_EQ(garbage[0].payload["generation"], 0);
    EXPECT_TRUE(garbage[0].payload["error"].get<std::string>().starts_with("[json.exception.parse_error.101]"));
    // Nesting is bounded as on the request path: 512 levels read, 513 are refused.
    std::string const deepest = std::string(511, '[') + std::string(511, ']');
    // 511 nested arrays are within the depth limit and parse, but an array is not an object, so
    // the envelope error wins.
    EXPECT_EQ(sendText("trigger_start", deepest)[0].payload["error"], "Trigger start envelope is invalid");
    // A depth of 1,048,576 is refused with the nesting error and a single reply, instead of being
    // parsed.
    auto deep = sendText("trigger_start", std::string(1 << 20, '[') + std::string(1 << 20, ']'));
    ASSERT_EQ(deep.size(), 1u);
    EXPECT_EQ(deep[0].payload["error"], "nesting deeper than 512 levels");
    EXPECT_EQ(deep[0].payload["operation"], "start");
}

TEST_F(TriggerTransportTest, RepliesLeaveOnePerTickInOrder) {
    // The second request is stale (generation 6) but still queues a reply. That gives two replies
    // whose order can be checked.
    router->handle("trigger_start", startRequest(7, 1, 0).dump());
    router->handle("trigger_start", startRequest(6, 2, 0).dump());
    EXPECT_EQ(router->queuedResponses(), 2u);
    EXPECT_TRUE(sent.empty());
    host.runMainThread();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].payload["playback"], 1);
    EXPECT_EQ(sent[1].payload["playback"], 2);
}

// One start and eight horizons would need nine queued replies against eight slots.
TEST_F(TriggerTransportTest, NinthQueuedReplyOverflowsTheQueue) {
    router->handle("trigger_start", startRequest(7, 1, 1).dump());
    for (std::uint64_t i = 0; i < 8; ++i) {
        router->handle("trigger_horizon", horizonRequest(1, 4.0 * static_cast<double>(i + 1),
                                                         4.0 * static_cast<double>(i + 2)).dump());
    }
    // On overflow the queue is replaced by a single error reply, and the playback is ended (token
    // 0).
    EXPECT_EQ(router->queuedResponses(), 1u);
    EXPECT_EQ(player->playbackToken(), 0u);
    host.runMainThread();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].type, "trigger_transport_error");
    // The error carries operation "response" and the request id 12 of the horizon that overflowed
    // it.
    EXPECT_EQ(sent[0].payload, (json{{"transportSchemaVersion", 3}, {"operation", "response"}, {"requestId", 12},
                                     {"generation", 7}, {"playback", 1},
                                     {"error", "Native trigger response queue overflow"}}));
}

TEST_F(TriggerTransportTest, ShutdownDropsQueuedRepliesUnsent) {
    router->handle("trigger_start", startRequest(7, 1, 0).dump());
    // Shutting down before the main thread runs discards the queued reply.
    router->shutdown();
    host.runMainThread();
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(router->queuedResponses(), 0u);
}

TEST_F(TriggerTransportTest, LargeTokensTravelAsExactDecimalText) {
    // 2^60 + 3 is above 2^53, so a double could not hold it exactly. Both the echoed `playback`
    // and the token must round-trip as exact integers.
    std::uint64_t const playback = (std::uint64_t{1} << 60) + 3;
    auto replies = send("trigger_start", startRequest(7, playback, 0));
    EXPECT_EQ(replies[0].payload["playback"].get<std::uint64_t>(), playback);
    EXPECT_EQ(replies[0].payload["events"][0]["token"], std::to_string(triggerNoteToken(0, 0, 0, playback)));
}

}  // namespace
}  // namespace tonquill
