/*
 * Handles the bridge's trigger transport messages against the object's installed program and
 * player, and queues the replies. handle parses and checks the envelope, then dispatches to start,
 * horizon or stop. start and horizon write events into the one heap buffer m_events, so the two
 * never run at once. Every reply goes through queueResponse into a fixed queue of
 * kTriggerResponseSlots. A zero-delay main-thread clock drains that queue one reply per tick
 * through sendOneResponse into the bridge sender.
 */
#include "tonquill/external/trigger_transport_router.hpp"

#include <cmath>
#include <exception>
#include <stdexcept>
#include <utility>

#include "tonquill/core/request_json.hpp"
#include "tonquill/document/json_read.hpp"
#include "tonquill/document/json_shape.hpp"
#include "tonquill/external/trigger_transport_events.hpp"

namespace tonquill {

namespace {

using nlohmann::json;

enum class Operation { start, horizon, stop };

// Names the operation in transport error payloads.
char const* operationName(Operation operation) {
    switch (operation) {
        case Operation::start: return "start";
        case Operation::horizon: return "horizon";
        case Operation::stop: return "stop";
    }
    // Reached only for a value outside the three enumerators; keeps every path returning.
    return "";
}

char const* envelopeError(Operation operation) {
    switch (operation) {
        case Operation::start: return "Trigger start envelope is invalid";
        case Operation::horizon: return "Trigger horizon envelope is invalid";
        case Operation::stop: return "Trigger stop envelope is invalid";
    }
    return "";
}

// Each operation has one exact key set, so a missing key or an extra key both make the envelope
// invalid.
bool hasExactTransportKeys(json const& request, Operation operation) {
    switch (operation) {
        case Operation::start:
            return jsonHasExactKeys(request, {"transportSchemaVersion", "requestId", "generation", "playback", "row",
                                              "velocity", "pageOverride"});
        case Operation::horizon:
            return jsonHasExactKeys(request, {"transportSchemaVersion", "requestId", "generation", "playback",
                                              "fromBeat", "throughBeat", "pageOverride"});
        case Operation::stop:
            return jsonHasExactKeys(request, {"transportSchemaVersion", "requestId", "generation", "playback"});
    }
    return false;
}

// The library's conversions, minus the undefined float-to-integer casts: a non-number still
// fails with the library's type error, a floating value out of range saturates.
std::uint64_t readUnsigned64(json const& value) {
    // Worked cases for the float branch: NaN gives 0. -1.5 truncates to int64 -1 and then wraps to
    // UINT64_MAX. 2^64 and above give UINT64_MAX. 42.9 gives 42.
    if (!value.is_number_float()) return value.get<std::uint64_t>();
    double const number = value.get<double>();
    // The -9.2e18 bound keeps the cast to int64 in range, since the int64 minimum is about
    // -9.22e18.
    if (std::isnan(number) || number <= -9.2e18) return 0;
    if (number < 0.0) return static_cast<std::uint64_t>(static_cast<std::int64_t>(number));
    // 18446744073709551616.0 is 2^64, the first value that no longer fits in uint64.
    if (number >= 18446744073709551616.0) return UINT64_MAX;
    return static_cast<std::uint64_t>(number);
}

// The common head of every reply and error, so the bridge can match a reply to its request.
json idsPayload(std::uint64_t requestId, std::uint64_t generation, std::uint64_t playback) {
    return {{"transportSchemaVersion", kTriggerTransportSchemaVersion},
            {"requestId", requestId},
            {"generation", generation},
            {"playback", playback}};
}

json transportError(char const* operation, std::uint64_t requestId, std::uint64_t generation,
                    std::uint64_t playback, std::string const& error) {
    json payload = idsPayload(requestId, generation, playback);
    payload["operation"] = operation;
    payload["error"] = error;
    return payload;
}

// Used when an overflow error is rebuilt from a reply that did not fit. A missing id or a
// non-number id reads as 0 instead of throwing.
std::uint64_t idOr0(json const& payload, char const* key) {
    auto const it = payload.find(key);
    if (it == payload.end() || !it->is_number()) {
        return 0;
    }
    return readUnsigned64(*it);
}

// Accepts -1 through 7. Anything else throws, and handle turns that into a transport error.
int readPageOverride(json const& request) {
    int const page = readJsonInt32(request.at("pageOverride"));
    if (page < -1 || page > 7) {
        throw std::runtime_error("Trigger page override is invalid");
    }
    return page;
}

// Maps the player's start code to reply text; any code not listed reports "invalid".
char const* startStatus(int status) {
    switch (status) {
        case kTriggerStartStarted: return "started";
        case kTriggerStartNotChordRow: return "ignored";
        case kTriggerStartDisabled: return "disabled";
        default: return "invalid";
    }
}

}  // namespace

// The 4096-event buffer is allocated once here and reused by every start and horizon. The clock
// task captures `this` and reads the queue and the sender, so the clock is built after them.
TriggerTransportRouter::TriggerTransportRouter(host::HostServices& host, TriggerProgram const& program,
                                               TriggerProgramPlayer& player, BridgeSender sendToBridge)
    : m_program(program),
      m_player(player),
      m_sendToBridge(std::move(sendToBridge)),
      m_events(std::make_unique<std::array<TriggerBeatEvent, kTriggerEventCapacity>>()),
      m_drainClock(host.makeClock(host::ClockThread::main, [this] {
          try {
              sendOneResponse();
          } catch (...) {
              // Nothing may leave a timer task into the host.
          }
      })) {}

TriggerTransportRouter::~TriggerTransportRouter() { shutdown(); }

bool TriggerTransportRouter::isTransportMessage(std::string const& type) {
    return type == "trigger_start" || type == "trigger_horizon" || type == "trigger_stop";
}

void TriggerTransportRouter::handle(std::string const& type, std::string const& payloadText) {
    // Any type that is neither start nor horizon is treated as stop, so callers should gate with
    // isTransportMessage.
    Operation const operation = type == "trigger_start"     ? Operation::start
                                : type == "trigger_horizon" ? Operation::horizon
                                                            : Operation::stop;
    // The ids stay 0 until read, so an error raised before they are parsed reports zeros.
    std::uint64_t requestId = 0;
    std::uint64_t generation = 0;
    std::uint64_t playback = 0;
    try {
        // The request path's parser and nesting bound: a deeply nested body is refused while it is
        // read instead of being built first.
        ParsedRequestJson parsed = parseRequestJson(payloadText);
        // A parse failure becomes an exception, so it leaves through the same error reply as every
        // other failure.
        if (parsed.failure) throw std::runtime_error(*parsed.failure);
        json const request = std::move(parsed.message);
        if (!request.is_object()) {
            throw std::runtime_error(envelopeError(operation));
        }
        // The ids are read before the key check, so an invalid envelope still echoes whichever ids
        // it carried. A missing id throws from at(), and the error reports only the ids read
        // before it.
        requestId = readUnsigned64(request.at("requestId"));
        generation = readUnsigned64(request.at("generation"));
        playback = readUnsigned64(request.at("playback"));
        // The key set must match exactly and the schema version must be
        // kTriggerTransportSchemaVersion.
        if (!hasExactTransportKeys(request, operation) ||
            readJsonInt32(request.at("transportSchemaVersion")) != kTriggerTransportSchemaVersion) {
            throw std::runtime_error(envelopeError(operation));
        }
        // start and horizon queue their own result; stop queues nothing on success.
        switch (operation) {
            case Operation::start: start(request, requestId, generation, playback); break;
            case Operation::horizon: horizon(request, requestId, generation, playback); break;
            case Operation::stop: stop(generation, playback); break;
        }
    } catch (std::exception const& error) {
        queueResponse("trigger_transport_error",
                      transportError(operationName(operation), requestId, generation, playback, error.what()));
    }
}

void TriggerTransportRouter::applyPageOverride(int page) {
    // The player is only told when the page changes; a repeated page leaves it untouched.
    if (page != m_player.pageOverride()) {
        m_player.setPageOverride(page);
    }
}

void TriggerTransportRouter::start(json const& request, std::uint64_t requestId, std::uint64_t generation,
                                   std::uint64_t playback) {
    // Row, velocity and page are read and validated before the staleness check, so a malformed
    // stale request still produces an error reply, not "stale".
    auto const row = static_cast<std::size_t>(readUnsigned64(request.at("row")));
    int const velocity = readJsonInt32(request.at("velocity"));
    int const page = readPageOverride(request);
    json payload = idsPayload(requestId, generation, playback);
    // start compares only the generation. The playback id is handed to the player as the new
    // playback.
    if (generation != m_program.generation) {
        payload["status"] = "stale";
        payload["events"] = json::array();
        queueResponse("trigger_start_result", std::move(payload));
        return;
    }
    applyPageOverride(page);
    TriggerBeatEvent* const events = m_events->data();
    std::size_t count = 0;
    // The player writes up to kTriggerEventCapacity events into the shared buffer and reports the
    // number written in count.
    int const status = m_player.start(m_program, row, velocity, playback, events, kTriggerEventCapacity, count);
    bool rhythmic = false;
    double throughBeat = m_program.phraseLengthBeats;
    // For a rhythmic row the opening horizon, from beat 0 to the player's phrase length, is
    // rendered at once into the same buffer. Otherwise throughBeat is the program's phrase length.
    if (m_player.row() != nullptr && m_player.row()->rhythmic != 0) {
        rhythmic = true;
        throughBeat = m_player.phraseLengthBeats();
        // If the opening horizon does not fit, playback is stopped and the request ends as a
        // transport error instead of a start result.
        if (!m_player.render(0.0, throughBeat, events, kTriggerEventCapacity, count)) {
            m_player.stop();
            throw std::runtime_error("Trigger initial horizon exceeds transport capacity");
        }
    }
    payload["status"] = startStatus(status);
    payload["rhythmic"] = rhythmic;
    payload["throughBeat"] = throughBeat;
    payload["events"] = triggerBeatEventsToJson(events, count);
    queueResponse("trigger_start_result", std::move(payload));
}

void TriggerTransportRouter::horizon(json const& request, std::uint64_t requestId, std::uint64_t generation,
                                     std::uint64_t playback) {
    // A non-number beat throws the library's type error, which handle reports as a transport
    // error.
    double const fromBeat = request.at("fromBeat").get<double>();
    double const throughBeat = request.at("throughBeat").get<double>();
    int const page = readPageOverride(request);
    json payload = idsPayload(requestId, generation, playback);
    // A horizon request must match both the program generation and the current playback token. A
    // request for an ended or replaced playback gets "stale" with no events.
    if (generation != m_program.generation || playback != m_player.playbackToken()) {
        payload["status"] = "stale";
        payload["events"] = json::array();
        queueResponse("trigger_horizon_result", std::move(payload));
        return;
    }
    applyPageOverride(page);
    TriggerBeatEvent* const events = m_events->data();
    std::size_t count = 0;
    // A false return means the window did not fit the buffer. Playback is then stopped, and the
    // reply is "overflow" with an empty event list.
    if (m_player.render(fromBeat, throughBeat, events, kTriggerEventCapacity, count)) {
        payload["status"] = "ok";
        payload["events"] = triggerBeatEventsToJson(events, count);
    } else {
        m_player.stop();
        payload["status"] = "overflow";
        payload["events"] = json::array();
    }
    queueResponse("trigger_horizon_result", std::move(payload));
}

void TriggerTransportRouter::stop(std::uint64_t generation, std::uint64_t playback) {
    // A stop for another generation or playback is ignored, and stop never sends a reply.
    if (generation == m_program.generation && playback == m_player.playbackToken()) {
        m_player.stop();
    }
}

void TriggerTransportRouter::queueResponse(std::string type, json payload) {
    // Example: with 8 replies waiting, a 9th stops playback, discards all 8, and leaves only the
    // overflow error. After that the count is 1.
    if (m_count == kTriggerResponseSlots) {
        m_player.stop();
        // The ids are taken from the reply that did not fit, before its payload is replaced.
        std::uint64_t const requestId = idOr0(payload, "requestId");
        std::uint64_t const generation = idOr0(payload, "generation");
        std::uint64_t const playback = idOr0(payload, "playback");
        for (QueuedTriggerResponse& slot : m_queue) {
            slot = QueuedTriggerResponse{};
        }
        m_count = 0;
        type = "trigger_transport_error";
        payload = transportError("response", requestId, generation, playback, "Native trigger response queue overflow");
    }
    m_queue[m_count].type = std::move(type);
    m_queue[m_count].payload = std::move(payload);
    ++m_count;
    // Arming again on every append keeps the drain scheduled while replies are waiting.
    m_drainClock->delay(0.0);
}

void TriggerTransportRouter::sendOneResponse() {
    if (m_count == 0) {
        return;
    }
    // The queue is first in, first out: the oldest reply is taken and the rest shift down one
    // slot.
    QueuedTriggerResponse oldest = std::move(m_queue[0]);
    for (std::size_t i = 1; i < m_count; ++i) {
        m_queue[i - 1] = std::move(m_queue[i]);
    }
    --m_count;
    // The vacated last slot is reset so its payload is released now and not at the next overwrite.
    m_queue[m_count] = QueuedTriggerResponse{};
    // The clock is re-armed and the queue updated before sending. A throwing sender, whose
    // exception the clock task swallows, then neither loses the remaining replies nor resends this
    // one.
    if (m_count > 0) {
        m_drainClock->delay(0.0);
    }
    m_sendToBridge(oldest.type, oldest.payload);
}

void TriggerTransportRouter::shutdown() {
    // The null check and the count reset make repeated calls harmless.
    if (m_drainClock != nullptr) {
        m_drainClock->unset();
    }
    for (std::size_t i = 0; i < m_count; ++i) {
        m_queue[i] = QueuedTriggerResponse{};
    }
    m_count = 0;
}

}  // namespace tonquill
