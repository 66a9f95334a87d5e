#include "tonquill/core/request_line.hpp"

#include <exception>

#include <nlohmann/json.hpp>

#include "tonquill/core/request_answer.hpp"
#include "tonquill/core/request_error_reply.hpp"
#include "tonquill/core/request_json.hpp"
#include "tonquill/core/request_routes.hpp"

namespace tonquill {

namespace {

using nlohmann::json;

bool isBlank(std::string_view line) {
    return line.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

std::string lineText(CoreReply const& reply, json::error_handler_t onInvalidUtf8) {
    // Keys in sorted order, as every outgoing object: "payload" before "type".
    std::string text = "{\"payload\":";
    text += reply.payload.dump(-1, ' ', true, onInvalidUtf8);
    text += ",\"type\":";
    text += json(reply.type).dump(-1, ' ', true, onInvalidUtf8);
    text += '}';
    return text;
}

// A parser's message may quote the bytes it stopped at, which need not be valid UTF-8.
std::string lenientLineText(CoreReply const& reply) { return lineText(reply, json::error_handler_t::replace); }

}  // namespace

std::string replyLineText(CoreReply const& reply) { return lineText(reply, json::error_handler_t::strict); }

std::optional<std::string> answerRequestLine(std::string_view line, std::string const& version) {
    if (isBlank(line)) return std::nullopt;
    ParsedRequestJson const parsed = parseRequestJson(line);
    if (parsed.failure) return lenientLineText(jsonParseErrorReply(*parsed.failure));

    CoreReply const reply = answerRequestMessage(parsed.message, version);
    try {
        return replyLineText(reply);
    } catch (json::type_error const&) {
        // A reply text with invalid UTF-8 cannot be sent; the host object answers a typed request's
        // failed send as failed handling.
        std::string type;
        try {
            type = inferRequestTypeFromContent(parsed.message);
        } catch (json::type_error const&) {
        }
        return lenientLineText(type.empty() ? reply : requestHandlingFailedReply(type, parsed.message));
    }
}

}  // namespace tonquill
