// TriggerTransportRouter: the bridge's live-trigger transport ("trigger_start", "trigger_horizon",
// "trigger_stop", schema 3) over the object's installed program and player, with its reply queue.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "tonquill/performance/trigger_beat_event.hpp"
#include "tonquill/performance/trigger_program.hpp"
#include "tonquill/performance/trigger_program_player.hpp"
#include "tonquill/platform/host_clock.hpp"
#include "tonquill/platform/host_services.hpp"

namespace tonquill {

inline constexpr int kTriggerTransportSchemaVersion = 3;
inline constexpr std::size_t kTriggerEventCapacity = 4096;
inline constexpr std::size_t kTriggerResponseSlots = 8;

struct QueuedTriggerResponse {
    std::string type;
    nlohmann::json payload;
};

class TriggerTransportRouter {
public:
    using BridgeSender = std::function<void(std::string const& type, nlohmann::json const& payload)>;

    // program and player are the object's; both must outlive the router. Replies leave through
    // `sendToBridge` from a zero-delay main-thread clock, one per tick.
    TriggerTransportRouter(host::HostServices& host, TriggerProgram const& program, TriggerProgramPlayer& player,
                           BridgeSender sendToBridge);
    ~TriggerTransportRouter();  // shutdown()
    TriggerTransportRouter(TriggerTransportRouter const&) = delete;
    TriggerTransportRouter& operator=(TriggerTransportRouter const&) = delete;

    // "trigger_start", "trigger_horizon" or "trigger_stop".
    static bool isTransportMessage(std::string const& type);

    // Main thread. One transport message; failures are queued as "trigger_transport_error".
    void handle(std::string const& type, std::string const& payloadText);

    // Appends a reply and arms the drain; a ninth reply empties the queue, ends the playback
    // and is replaced by the overflow error.
    void queueResponse(std::string type, nlohmann::json payload);

    // The drain clock's task: sends the oldest reply and re-arms while replies remain.
    void sendOneResponse();

    // Object teardown: cancels the drain (waiting for a run in progress elsewhere) and drops
    // queued replies unsent. Idempotent.
    void shutdown();

    std::size_t queuedResponses() const { return m_count; }

private:
    void start(nlohmann::json const& request, std::uint64_t requestId, std::uint64_t generation,
               std::uint64_t playback);
    void horizon(nlohmann::json const& request, std::uint64_t requestId, std::uint64_t generation,
                 std::uint64_t playback);
    void stop(std::uint64_t generation, std::uint64_t playback);
    void applyPageOverride(int page);

    TriggerProgram const& m_program;
    TriggerProgramPlayer& m_player;
    BridgeSender m_sendToBridge;
    std::unique_ptr<std::array<TriggerBeatEvent, kTriggerEventCapacity>> m_events;
    std::array<QueuedTriggerResponse, kTriggerResponseSlots> m_queue;
    std::size_t m_count = 0;
    std::unique_ptr<host::HostClock> m_drainClock;  // last: destroyed first
};

}  // namespace tonquill
