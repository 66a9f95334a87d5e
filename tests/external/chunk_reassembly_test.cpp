// Inbound chunk frames: the framing checks at their limits, and delivery through the object.
#include "external_test_support.hpp"
#include "tonquill/external/to_core_chunk.hpp"

namespace tonquill::testing {
namespace {

using host::ToCoreChunkFailure;

// index and total are json so cases can pass negative, floating or 64-bit values that a frame's
// integer fields would refuse.
json frame(std::string const& id, std::string const& type, json index, json total, std::string chunk) {
    return {{"id", id}, {"type", type}, {"index", std::move(index)}, {"total", std::move(total)}, {"chunk", std::move(chunk)}};
}

// Returns a copy with one member replaced or added, e.g. a numeric id or an extra "note".
json with(json value, char const* key, json member) {
    value[key] = std::move(member);
    return value;
}

// One framing case: the state before, the frame sent, the expected code, and whether a message is
// pending after.
struct FrameCase {
    char const* name;
    bool pendingBefore;  // a message "m" of type "t", total 3, with one piece, is in progress
    json frame;
    ToCoreChunkFailure code;
    // Checked after the loop drops the assembly on any failure that does not ask to keep it.
    bool pendingAfter;
};

TEST(ToCoreChunk, EachFramingFailureHasItsCode) {
    // 129 characters, which the "long id" case expects to fail as invalidId.
    std::string const longId(129, 'i');
    // The limits met here pair with the accepted values in the next test: total 513 fails where
    // 512 passes, and a 12001-byte piece fails where 12000 passes. A top-bit total fails as
    // invalidIndex, not invalidTotal.
    std::vector<FrameCase> const cases = {
        {"not an object", false, json(json::value_t::array), ToCoreChunkFailure::invalidFrame, false},
        {"missing chunk", false, {{"id", "m"}, {"type", "t"}, {"index", 0}, {"total", 1}}, ToCoreChunkFailure::invalidFrame, false},
        {"numeric id", true, with(frame("m", "t", 0, 1, "x"), "id", 5), ToCoreChunkFailure::invalidFrame, false},
        {"empty id", false, frame("", "t", 0, 1, "x"), ToCoreChunkFailure::invalidId, false},
        {"long id", false, frame(longId, "t", 0, 1, "x"), ToCoreChunkFailure::invalidId, false},
        {"chunk selector as type", false, frame("m", "__tq_to_core_chunk", 0, 1, "x"), ToCoreChunkFailure::invalidType, false},
        {"negative index", false, frame("m", "t", -1, 1, "x"), ToCoreChunkFailure::invalidIndex, false},
        {"float index", false, frame("m", "t", 1.0, 2, "x"), ToCoreChunkFailure::invalidIndex, false},
        {"top-bit total", false, frame("m", "t", 0, json(std::uint64_t{1} << 63), "x"), ToCoreChunkFailure::invalidIndex, false},
        {"total 0", false, frame("m", "t", 0, 0, "x"), ToCoreChunkFailure::invalidTotal, false},
        {"total 513", false, frame("m", "t", 0, 513, "x"), ToCoreChunkFailure::invalidTotal, false},
        {"index not below total", false, frame("m", "t", 2, 2, "x"), ToCoreChunkFailure::invalidIndex, false},
        {"nothing in progress", false, frame("m", "t", 1, 3, "x"), ToCoreChunkFailure::invalidIndex, false},
        {"piece of 12001 bytes", false, frame("m", "t", 0, 1, std::string(12001, 'x')), ToCoreChunkFailure::tooLarge, false},
        {"index 0 interrupts", true, frame("n", "t", 0, 2, "x"), ToCoreChunkFailure::interrupted, true},
        {"foreign id keeps the message", true, frame("o", "t", 1, 3, "x"), ToCoreChunkFailure::mismatch, true},
        {"foreign total keeps the message", true, frame("m", "t", 1, 4, "x"), ToCoreChunkFailure::mismatch, true},
        {"skipped index drops the message", true, frame("m", "t", 2, 3, "x"), ToCoreChunkFailure::mismatch, false},
        {"extra member accepted", true, with(frame("m", "t", 1, 3, "x"), "note", 1), ToCoreChunkFailure::none, true},
    };
    // Each case starts from an empty assembly; pendingBefore first accepts piece 0 of 3 for "m",
    // so "m" at index 1 is the expected next frame.
    for (auto const& c : cases) {
        std::optional<host::ToCoreChunkAssembly> assembly;
        if (c.pendingBefore) {
            ASSERT_FALSE(host::acceptToCoreChunk(assembly, frame("m", "t", 0, 3, "a")).failed);
        }
        auto const result = host::acceptToCoreChunk(assembly, c.frame);
        EXPECT_EQ(result.code, c.code) << c.name;
        EXPECT_EQ(result.failed, c.code != ToCoreChunkFailure::none) << c.name;
        // Failures that set keepPending leave the message, so the mismatch on a foreign id or
        // total keeps "m" but a skipped index drops it.
        if (result.failed && !result.keepPending) host::resetToCoreChunkAssembly(assembly);
        EXPECT_EQ(assembly.has_value(), c.pendingAfter) << c.name;
    }
}

TEST(ToCoreChunk, PiecesUpTo512And4MiBAreAcceptedAndJoinedOnce) {
    std::optional<host::ToCoreChunkAssembly> assembly;
    // 512 pieces: 511 of 8192 bytes and one of 8192 make exactly 4 MiB.
    std::string const piece(8192, 'x');
    host::ToCoreChunkResult result;
    for (int i = 0; i < 512; ++i) {
        result = host::acceptToCoreChunk(assembly, frame("m", "t", i, 512, piece));
        ASSERT_FALSE(result.failed) << i;
    }
    // Only the 512th frame completes, with the joined 512 × 8192 = 4194304 bytes and the message
    // type.
    ASSERT_TRUE(result.complete);
    EXPECT_EQ(result.payload.size(), 4194304u);
    EXPECT_EQ(result.type, "t");
    // Completion clears the assembly, so the next loop starts a new message at index 0.
    EXPECT_FALSE(assembly.has_value());

    // One byte more than 4 MiB in all.
    for (int i = 0; i < 350; ++i) {
        // 349 pieces at the 12000-byte limit make 4188000 bytes; the last is 4194304 − 4188000 + 1
        // = 6305, so the total is 4194305.
        std::string const big(i == 349 ? 4194304 - 349 * 12000 + 1 : 12000, 'y');
        result = host::acceptToCoreChunk(assembly, frame("m", "t", i, 350, big));
        if (i < 349) {
            ASSERT_FALSE(result.failed) << i;
        }
    }
    // Each piece passes alone; the running total fails on the last one as tooLarge.
    EXPECT_EQ(result.code, ToCoreChunkFailure::tooLarge);
}

class ChunkIntake : public ExternalTest {
protected:
    // A frame reaches the object as one symbol atom holding its JSON text.
    void sendFrame(json const& f) { send(host::kToCoreChunkSelector, {sym(f.dump())}); }
};

TEST_F(ChunkIntake, ThreeFramesDeliverOnceAfterTheLast) {
    std::string const text = R"({"request_id": "c1"})";
    sendFrame(frame("m", "get_version", 0, 3, text.substr(0, 5)));
    sendFrame(frame("m", "get_version", 1, 3, text.substr(5, 5)));
    EXPECT_TRUE(sent().empty());
    // After two of three frames nothing has been sent and the message is still pending.
    EXPECT_TRUE(ext().chunkMessagePending());
    sendFrame(frame("m", "get_version", 2, 3, text.substr(10)));
    // The three pieces (5, 5 and 10 characters) join into the 20-character request, which is then
    // handled as get_version.
    EXPECT_EQ(onlyPageReply(), json::parse(R"({"ok":true,"payload":{"version":"1.3.1"},"request_id":"c1","type":"version"})"));
    EXPECT_FALSE(ext().chunkMessagePending());
}

TEST_F(ChunkIntake, FailuresAreReportedToThePageWithTheFrameFields) {
    sendFrame(frame("m", "get_version", -1, 3, "x"));
    // Invalid framing goes to the page as a host_error that names the frame's id, type and index.
    EXPECT_EQ(onlyPageReply(), json::parse(R"({"ok":false,"payload":{"code":"max_message_chunk_invalid",
        "error":"An oversized toCore message had invalid framing.","messageId":"m","messageType":"get_version",
        "receivedIndex":-1,"recoveryRequired":false,"source":"core"},"error":"An oversized toCore message had invalid framing.",
        "type":"host_error"})"));
    sendFrame(frame("m", "get_version", 1.0, 3, "x"));
    // The integer −1 was reported, but a floating index leaves receivedIndex out.
    EXPECT_FALSE(onlyPageReply()["payload"].contains("receivedIndex"));

    // A foreign frame mid-message is refused and the message still completes.
    sendFrame(frame("m", "get_version", 0, 2, "{"));
    sendFrame(frame("other", "get_version", 1, 2, "}"));
    json const foreign = onlyPageReply();
    EXPECT_EQ(foreign["payload"]["code"], "max_message_chunk_mismatch");
    // The refusal names the foreign frame's id, and "m" stays pending, so its frame 1 still
    // completes it.
    EXPECT_EQ(foreign["payload"]["messageId"], "other");
    sendFrame(frame("m", "get_version", 1, 2, "}"));
    EXPECT_EQ(onlyPageReply()["type"], "version");

    // Frames 0 and 2: the message is dropped, and a late frame 1 finds nothing in progress.
    sendFrame(frame("m", "get_version", 0, 3, "{"));
    sendFrame(frame("m", "get_version", 2, 3, "}"));
    // The skipped index drops "m", so frame 1 then finds nothing pending and fails as invalid
    // framing.
    EXPECT_EQ(onlyPageReply()["payload"]["code"], "max_message_chunk_mismatch");
    sendFrame(frame("m", "get_version", 1, 3, ""));
    EXPECT_EQ(onlyPageReply()["payload"]["code"], "max_message_chunk_invalid");

    // A one-piece message that interrupts another is both reported and delivered.
    sendFrame(frame("m", "get_version", 0, 3, "{"));
    sendFrame(frame("n", "get_version", 0, 1, "{}"));
    auto const both = takeSent();
    ASSERT_EQ(both.size(), 2u);
    EXPECT_EQ(both[0].body()["payload"]["code"], "max_message_chunk_interrupted");
    // The interruption is reported before the one-piece message "n" is delivered.
    EXPECT_EQ(both[1].type, "version");

    // Undecodable frame text drops the message in progress.
    sendFrame(frame("m", "get_version", 0, 2, "{"));
    send(host::kToCoreChunkSelector, {sym("{not json")});
    // Text that is not JSON has no frame fields to report, and the pending message is dropped.
    EXPECT_EQ(onlyPageReply(), json::parse(R"({"error":"An oversized toCore message could not be decoded.","ok":false,
        "payload":{"code":"max_message_chunk_invalid","error":"An oversized toCore message could not be decoded."},"type":"host_error"})"));
    EXPECT_FALSE(ext().chunkMessagePending());
    // A call with no atoms sends nothing.
    send(host::kToCoreChunkSelector);  // no frame atom: nothing
    EXPECT_TRUE(sent().empty());
}

TEST_F(ChunkIntake, AFourMiBRequestIn350ChunksIsAnswered) {
    std::string text = R"({"request_id": "big", "pad": ")";
    // The 2 kept back are the closing quote and brace, making the text exactly 4194304 bytes.
    text += std::string(4194304 - text.size() - 2, 'p');
    text += "\"}";
    ASSERT_EQ(text.size(), 4194304u);
    // Ceiling of 4194304 / 350 gives 11984: 349 such pieces and a last one of 11888, each under
    // the 12000-byte limit.
    std::size_t const piece = (text.size() + 349) / 350;
    for (std::size_t i = 0; i < 350; ++i) sendFrame(frame("big", "get_version", i, 350, text.substr(i * piece, piece)));
    json const reply = onlyPageReply();
    EXPECT_EQ(reply["request_id"], "big");
    EXPECT_EQ(reply["type"], "version");
}

}  // namespace
}  // namespace tonquill::testing
