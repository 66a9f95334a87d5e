// Replies to hostile input quote at most a bounded part of it: ids, tokens and parser messages
// are cut (on a character boundary) and say how long they were; short input comes back whole.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "../session/session_protocol_test_support.hpp"
#include "external_test_support.hpp"
#include "tonquill/external/to_core_chunk.hpp"

namespace tonquill::testing {
namespace {

class BoundedEcho : public ExternalTest {};

std::string const kLongId = std::string(4194304, 'x');
std::string const kCutId = std::string(256, 'x') + "\u2026(4194304 bytes)";

TEST_F(BoundedEcho, LongIdsComeBackCut) {
    struct Case {
        char const* selector;
        json request;
        char const* replyType;
    };
    Case const cases[] = {
        {"document_command", readEnvelope(kLongId, {{"type", "get_document_view"}}), "document_error"},
        {"rhythm_preset_request", {{"transactionId", kLongId}, {"action", "list"}}, "rhythm_preset_result"},
        {"gesture_preset_request", {{"transactionId", kLongId}, {"action", "list"}}, "gesture_preset_result"},
        {"set_user_setting", {{"transactionId", kLongId}, {"key", "theme"}, {"value", "arctic"}}, "user_setting_saved"},
    };
    for (auto const& c : cases) {
        sendText(c.selector, c.request.dump());
        auto const messages = takeSent();
        ASSERT_EQ(messages.size(), 1U) << c.selector;
        EXPECT_LT(messages[0].text.size(), 4096U) << c.selector;
        json const reply = messages[0].body();
        EXPECT_EQ(reply["type"], c.replyType) << c.selector;
        EXPECT_EQ(reply["payload"]["transactionId"], kCutId) << c.selector;
    }
    // An id within the bound is echoed byte for byte.
    std::string const shortId = std::string(254, 'y') + "\u00e9";  // 256 bytes
    sendText("rhythm_preset_request", json{{"transactionId", shortId}, {"action", "list"}}.dump());
    EXPECT_EQ(onlyPageReply()["payload"]["transactionId"], shortId);
}

TEST_F(BoundedEcho, LongTokensInErrorTextsComeBackCut) {
    std::string const digits(100000, '7');
    std::string const cutDigits = std::string(256, '7') + "\u2026(100000 bytes)";
    send(R"({"type": "parse_progression", "value": )" + digits + "}");
    json const parsed = onlyPageReply();
    std::string const message = parsed["payload"]["message"];
    EXPECT_LT(message.size(), 1024U);
    EXPECT_NE(message.find("number overflow parsing '" + cutDigits + "'"), std::string::npos) << message;

    std::string const key(300000, 'k');
    json const saved = [&] {
        send("get_user_settings");
        takeSent();
        sendText("set_user_setting", json{{"transactionId", "t"}, {"key", key}, {"value", 1}}.dump());
        return onlyPageReply();
    }();
    EXPECT_EQ(saved["payload"]["error"], "Unknown user setting key: " + std::string(256, 'k') + "\u2026(300000 bytes)");

    sendText("document_command",
             mutationEnvelope("t1", 0, {{"type", "apply_slot_edits"}, {"edits", {{{"type", std::string(1000, 'e')}}}}})
                 .dump());
    json const edited = onlyPageReply();
    EXPECT_EQ(edited["payload"]["transactionId"], "t1");
    EXPECT_LT(edited.dump().size(), 2048U) << edited.dump().substr(0, 400);
}

// A bad token of typed text, a chunk frame's id and type and a render request's operation come
// back cut; within the bound, byte for byte.
TEST_F(BoundedEcho, TokensChunkFieldsAndOperationsComeBackCut) {
    sendText("document_command",
             readEnvelope("t0", {{"type", "restore_project_snapshot"}, {"documentState", documentStateWith({"C"})}}).dump());
    std::uint64_t base = 0;
    for (auto const& message : takeSent()) {
        if (message.type == "document_revision") base = message.body()["payload"]["revision"].get<std::uint64_t>();
    }
    struct Echo {
        char const* name;
        std::function<json(std::string const&)> echoOf;  // sends the input, returns the echo
    };
    Echo const echoes[] = {
        {"parse error token",
         [&](std::string const& input) {
             auto const envelope = mutationEnvelope("edit" + std::to_string(base), base, {{"type", "replace_progression_text"}, {"text", "Dm7 " + input}});
             sendText("document_command", envelope.dump());
             std::string text;  // a long reply comes in chunk frames
             for (auto const& message : takeSent()) {
                 text += message.type == "__tq_chunk" ? message.body()["chunk"].get<std::string>() : message.text;
             }
             // The text is the document's, kept as typed; the token is not a second copy of it.
             EXPECT_LT(text.size(), input.size() + 8192);
             json const revision = json::parse(text);
             base = revision["payload"]["revision"].get<std::uint64_t>();
             json const parseError = revision["payload"]["progressionPatch"]["parseError"];
             EXPECT_EQ(parseError["message"], "Parsing error: invalid chord " + parseError["errors"][0]["token"].get<std::string>());
             return parseError["errors"][0]["token"];
         }},
        {"chunk message id",
         [&](std::string const& input) {
             json const frame{{"id", input}, {"type", "get_version"}, {"index", 0}, {"total", 1}, {"chunk", "{}"}};
             send(host::kToCoreChunkSelector, {sym(frame.dump())});
             return onlyPageReply()["payload"]["messageId"];
         }},
        {"chunk message type",
         [&](std::string const& input) {
             json const frame{{"id", "m"}, {"type", input}, {"index", 0}, {"total", 1}, {"chunk", "{}"}};
             send(host::kToCoreChunkSelector, {sym(frame.dump())});
             return onlyPageReply()["payload"]["messageType"];
         }},
        {"render operation",
         [&](std::string const& input) {
             sendText("render_performance", json{{"request_id", "r"}, {"operation", input}}.dump());
             json const reply = onlyPageReply();
             EXPECT_EQ(reply["type"], "performance_render_error");
             return reply["payload"]["operation"];
         }},
    };
    std::string const shortInput = std::string(254, 'y') + "\u00e9";  // 256 bytes
    for (auto const& echo : echoes) {
        EXPECT_EQ(echo.echoOf(kLongId), kCutId) << echo.name;
        EXPECT_EQ(echo.echoOf(shortInput), shortInput) << echo.name;
    }
}

// A stored file that does not parse (the settings file, a preset library) is answered with the
// parser's message, its token cut as a request's is: the reply stays small and still says where
// the error lies.
TEST_F(BoundedEcho, StoredFilesThatDoNotParseComeBackCut) {
    std::string const support = home + "/Library/Application Support";
    // An unclosed string of escaped quotes: the parser quotes it whole, and a reply escapes each
    // of its bytes again.
    std::string body;
    for (int i = 0; i < 524288; ++i) body += "\\\"";
    std::string const token = "\"" + body;
    struct Case {
        char const* name;
        std::string file;
        std::function<Sent()> ask;  // sends the request, returns the message that quotes the parser
    };
    auto const only = [this](char const* type) {
        for (auto const& message : takeSent()) {
            if (message.type == type) return message;
        }
        ADD_FAILURE() << "no " << type;
        return Sent();
    };
    Case const cases[] = {
        {"settings file", support + "/Tonquill.user_settings.json",
         [&] {
             send("get_user_settings");
             return only("host_error");
         }},
        {"rhythm presets", support + "/Tonquill/rhythm_presets.json",
         [&] {
             sendText("rhythm_preset_request", R"({"transactionId": "r", "action": "list"})");
             return only("rhythm_preset_result");
         }},
        {"gesture presets", support + "/Tonquill/gesture_presets.json",
         [&] {
             sendText("gesture_preset_request", R"({"transactionId": "g", "action": "list"})");
             return only("gesture_preset_result");
         }},
    };
    for (auto const& c : cases) {
        std::filesystem::create_directories(std::filesystem::path(c.file).parent_path());
        std::ofstream(c.file) << "{\"a\": 1, \"b\": " << token;
        Sent const told = c.ask();
        std::filesystem::remove(c.file);
        ASSERT_EQ(told.selector, "toJweb") << c.name;
        EXPECT_LT(told.text.size(), 2048U) << c.name << ": " << told.text.size() << " bytes";
        std::string const error = told.body()["payload"]["error"];
        // The file's last byte (15 + 1048577), where the string is found unclosed.
        EXPECT_NE(error.find("parse error at line 1, column 1048592: "), std::string::npos) << c.name << ": " << error;
        EXPECT_NE(error.find("last read: '" + token.substr(0, 256) + "\u2026(1048577 bytes)'"), std::string::npos)
            << c.name << ": " << error;
    }
}

}  // namespace
}  // namespace tonquill::testing
