// The reply envelope and the chunking of long outgoing texts on both channels.
#include <map>

#include "external_test_support.hpp"
#include "tonquill/external/outlet_framing.hpp"
#include "tonquill/external/reply_envelope.hpp"

namespace tonquill::testing {
namespace {

// Only the selector and the first two atom texts are kept, so onMainThread keeps its default of
// true.
class RecordingOutlet final : public host::Outlet {
public:
    void send(std::string const& selector, host::Atoms const& atoms) override {
        messages.push_back({selector, host::atomTextAt(atoms, 0), host::atomTextAt(atoms, 1)});
    }
    std::vector<Sent> messages;
};

struct EnvelopeCase {
    std::string type;
    json payload;
    json envelope;
};

// A non-object payload is wrapped under "value". ok is false when success is the boolean false,
// when any error key exists (the key is also copied to the top), or when the type is exactly
// "parse_error". A string request_id moves to the top, while a numeric one stays in the payload.
TEST(ReplyEnvelope, OkRequestIdAndErrorFollowTheRules) {
    std::vector<EnvelopeCase> const cases = {
        {"x", 5, {{"type", "x"}, {"ok", true}, {"payload", {{"value", 5}}}}},
        {"x", {{"success", false}}, {{"type", "x"}, {"ok", false}, {"payload", {{"success", false}}}}},
        {"x", {{"success", "false"}}, {{"type", "x"}, {"ok", true}, {"payload", {{"success", "false"}}}}},
        {"x", {{"error", nullptr}}, {{"type", "x"}, {"ok", false}, {"error", nullptr}, {"payload", {{"error", nullptr}}}}},
        {"x", {{"request_id", "r1"}, {"x", 1}}, {{"type", "x"}, {"ok", true}, {"request_id", "r1"}, {"payload", {{"x", 1}}}}},
        {"x", {{"request_id", 7}}, {{"type", "x"}, {"ok", true}, {"payload", {{"request_id", 7}}}}},
        {"parse_error", json::object(), {{"type", "parse_error"}, {"ok", false}, {"payload", json::object()}}},
        {"_error", json::object(), {{"type", "_error"}, {"ok", true}, {"payload", json::object()}}},
        {"ready_ack", json::object(), {{"type", "ready_ack"}, {"ok", true}, {"payload", json::object()}}},
    };
    for (auto const& c : cases) {
        EXPECT_EQ(makeBridgeEnvelope(c.type, c.payload), c.envelope) << c.payload.dump();
        // bridgeEnvelopeText must equal writing the built envelope, so the direct path and the
        // build-then-write path cannot drift apart.
        EXPECT_EQ(bridgeEnvelopeText(c.type, c.payload), outgoingJsonText(c.envelope)) << c.payload.dump();
    }
    EXPECT_EQ(outgoingJsonText({{"symbol", "B\u266d"}}), R"({"symbol":"B\u266d"})");
}

// The text of {"p": "..."} whose serialised length is exactly n bytes.
json payloadOfLength(std::size_t n) { return {{"p", std::string(n - 8, 'a')}}; }

TEST(OutletFraming, TextsAbove12000BytesAreChunkedPerChannel) {
    RecordingOutlet outlet;
    // At exactly 12000 bytes the text is sent whole, with the reply type as its first atom.
    sendToBridge(outlet, "t", payloadOfLength(12000));
    ASSERT_EQ(outlet.messages.size(), 1u);
    EXPECT_EQ(outlet.messages[0].type, "t");
    outlet.messages.clear();

    // One byte over the limit, the bridge cuts the payload text into 4000-byte pieces: 12001 = 3 ×
    // 4000 + 1 gives four frames.
    sendToBridge(outlet, "t", payloadOfLength(12001));
    ASSERT_EQ(outlet.messages.size(), 4u);
    std::string joined;
    std::string id;
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(outlet.messages[i].selector, "toBridge");
        EXPECT_EQ(outlet.messages[i].type, "__tq_native_to_bridge_chunk");
        json const f = outlet.messages[i].body();
        EXPECT_EQ(f["index"], i);
        EXPECT_EQ(f["total"], 4);
        EXPECT_EQ(f["type"], "t");
        EXPECT_EQ(f["chunk"].get<std::string>().size(), i < 3 ? 4000u : 1u);
        id = f["id"].get<std::string>();
        joined += f["chunk"].get<std::string>();
    }
    // The bridge pieces join back into the payload's own text, with no envelope around it.
    EXPECT_EQ(joined, payloadOfLength(12001).dump());
    EXPECT_EQ(id.rfind("tq_native_bridge_", 0), 0u);
    outlet.messages.clear();

    // To the page the envelope is what is measured and cut: two frames of 12000 + rest.
    sendToJweb(outlet, "t", payloadOfLength(12001));
    ASSERT_EQ(outlet.messages.size(), 2u);
    json const first = outlet.messages[0].body();
    json const second = outlet.messages[1].body();
    EXPECT_EQ(outlet.messages[0].type, "__tq_chunk");
    EXPECT_EQ(first["chunk"].get<std::string>().size(), 12000u);
    EXPECT_EQ(json::parse(first["chunk"].get<std::string>() + second["chunk"].get<std::string>()),
              makeBridgeEnvelope("t", payloadOfLength(12001)));
    // Ids count per channel, process-wide.
    std::uint64_t const n = std::stoull(first["id"].get<std::string>().substr(9));
    sendToJweb(outlet, "t", payloadOfLength(20000));
    // The earlier two frames were not cleared, so index 2 is the first frame of the new send, and
    // its id must use the next number.
    EXPECT_EQ(outlet.messages[2].body()["id"], "tq_chunk_" + std::to_string(n + 1));
}

TEST(OutletFraming, FramesAreWrittenAsTheLibraryWritesThem) {
    RecordingOutlet outlet;
    std::string text(12001, 'a');
    // The first nine bytes become characters that need escaping, so the frame must still match the
    // library's writing of the same value.
    text.replace(0, 9, "\"\\\b\f\n\r\t\x01\x7f");
    sendFramedText(outlet, OutgoingChannel::page, "t\"y", text);
    ASSERT_EQ(outlet.messages.size(), 2u);
    json const first = outlet.messages[0].body();
    EXPECT_EQ(outlet.messages[0].text, outgoingJsonText(first));
    EXPECT_EQ(first["chunk"], text.substr(0, 12000));
    EXPECT_EQ(first["type"], "t\"y");
}

TEST(OutletFraming, EachEscapeIsWrittenWhereverItLiesInAPiece) {
    for (char const special : {'"', '\\', '\n', '\x01', '\x1f', '\x7f'}) {
        // The positions sit around the eight-byte block edges and just below the 12000-byte cut,
        // so the escape is checked wherever it lies in the first frame.
        for (std::size_t at : {0, 1, 7, 8, 9, 15, 16, 23, 11991, 11992, 11993, 11998, 11999}) {
            RecordingOutlet outlet;
            std::string text(12001, 'a');
            text[at] = special;
            text[at / 2] = '~';  // a plain byte that is not 'a'
            sendFramedText(outlet, OutgoingChannel::page, "t", text);
            ASSERT_EQ(outlet.messages.size(), 2u);
            json const first = outlet.messages[0].body();
            EXPECT_EQ(outlet.messages[0].text, outgoingJsonText(first)) << int(special) << " at " << at;
            EXPECT_EQ(first["chunk"], text.substr(0, 12000)) << int(special) << " at " << at;
        }
    }
}

// An outlet whose receiver answers at once: the first frame it sees sends a reply of its own.
class AnsweringOutlet final : public host::Outlet {
public:
    void send(std::string const& selector, host::Atoms const& atoms) override {
        if (!answered) {
            answered = true;
            // A 30000-byte reply is sent from inside the outer send's first frame, forcing a
            // chunked send nested inside another.
            sendToJweb(*this, "inner", payloadOfLength(30000));
        }
        messages.push_back({selector, host::atomTextAt(atoms, 0), host::atomTextAt(atoms, 1)});
    }
    bool answered = false;
    std::vector<Sent> messages;
};

TEST(OutletFraming, ASendFromInsideASendLeavesBothTextsWhole) {
    AnsweringOutlet outlet;
    sendToJweb(outlet, "outer", payloadOfLength(40000));
    // Frames are grouped by id, so the interleaved frames of the two sends can be joined apart
    // from each other.
    std::map<std::string, std::string> joined;
    std::map<std::string, std::string> types;
    for (auto const& m : outlet.messages) {
        json const f = m.body();
        joined[f["id"].get<std::string>()] += f["chunk"].get<std::string>();
        types[f["id"].get<std::string>()] = f["type"].get<std::string>();
    }
    ASSERT_EQ(joined.size(), 2u);
    for (auto const& [id, text] : joined) {
        // Each joined text must be the whole envelope of its own send, so the nested send damaged
        // neither text.
        std::size_t const length = types[id] == "outer" ? 40000 : 30000;
        EXPECT_EQ(text, bridgeEnvelopeText(types[id], payloadOfLength(length))) << types[id];
    }
    // Both channels share the buffer; a bridge send inside a page send is just as whole.
    outlet.messages.clear();
    // The flag is re-armed so the bridge send again triggers a nested page reply on its first
    // frame.
    outlet.answered = false;
    sendToBridge(outlet, "outer", payloadOfLength(20000));
    std::string bridgeText;
    for (auto const& m : outlet.messages) {
        // Only the bridge frames are joined; the nested page frames are mixed in among them.
        if (m.selector == "toBridge") bridgeText += m.body()["chunk"].get<std::string>();
    }
    EXPECT_EQ(bridgeText, outgoingJsonText(payloadOfLength(20000)));
}

TEST(OutletFraming, InvalidUtf8ThrowsBeforeAnythingIsSent) {
    RecordingOutlet outlet;
    // The throw happens while the text is being written, before any frame reaches the outlet.
    EXPECT_THROW(sendToJweb(outlet, "t", {{"x", "\xff"}}), nlohmann::json::type_error);
    EXPECT_TRUE(outlet.messages.empty());
    // The text left part-written by the failure does not leak into the next reply.
    sendToJweb(outlet, "t", {{"x", 1}});
    ASSERT_EQ(outlet.messages.size(), 1u);
    // The reply is exactly its own envelope, with nothing left over from the failed write.
    EXPECT_EQ(outlet.messages[0].text, R"({"ok":true,"payload":{"x":1},"type":"t"})");
}

}  // namespace
}  // namespace tonquill::testing
