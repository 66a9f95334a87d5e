#include "tonquill/core/route_answers.hpp"

namespace tonquill {

namespace {

// get_version and ready echo "request_id" as sent, whatever its JSON type.
nlohmann::json withEchoedRequestId(nlohmann::json payload, nlohmann::json const& request) {
    if (request.is_object()) {
        auto const id = request.find("request_id");
        if (id != request.end()) payload["request_id"] = *id;
    }
    return payload;
}

}  // namespace

CoreReply answerGetVersion(nlohmann::json const& request, std::string const& version) {
    return CoreReply{"version", withEchoedRequestId({{"version", version}}, request)};
}

CoreReply answerReady(nlohmann::json const& request, std::string const& /*version*/) {
    return CoreReply{"ready_ack", withEchoedRequestId(nlohmann::json::object(), request)};
}

}  // namespace tonquill
