// Replies to hostile input quote at most a bounded part of it: ids, tokens and parser messages
// are cut (on a character boundary) and say how long they were; short input comes back whole.
#include <string>

#include "../session/session_protocol_test_support.hpp"
#include "external_test_support.hpp"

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

}  // namespace
}  // namespace tonquill::testing
