/*
 * Registers the tonquill host class and builds each instance. The constructor wires the outlet, a
 * scheduler-thread wake clock, the preset libraries, the document session, trigger compile and
 * transport, and a main-thread queue that drains document responses, then registers the messages.
 * Every message handler runs its body inside a catch that answers the page with a request-failure
 * reply, so no exception reaches the host. The wake timer only sets an atomic flag asking the main
 * thread to drop the chunk assembly, then tells both bridge and page "system_wake". The destructor
 * stops the notifier and wake clock first, so no timer task runs while the rest is torn down.
 */
#include "tonquill/external/tonquill_ext.hpp"

#include <array>
#include <utility>

#include "tonquill/core/request_error_reply.hpp"
#include "tonquill/core/route_answers.hpp"
#include "tonquill/document/perf_log.hpp"
#include "tonquill/document/sendable_text.hpp"
#include "tonquill/external/bundle_resources.hpp"
#include "tonquill/host/gesture_preset_library.hpp"
#include "tonquill/host/rhythm_preset_library.hpp"

namespace tonquill {

namespace {

using host::Atoms;
using host::atomTextAt;

// The bridge-side messages that are no routes (the router answers them), each registered after
// the named message of a route.
struct BridgeMessage {
    char const* name;
    RouteKind after;
};

// Each entry is registered with an empty-object default and bridge intake, directly after the
// message of the route whose kind is in `after`.
constexpr auto kBridgeMessages = std::to_array<BridgeMessage>({
    {"midi_input_config_request", route_kind::kGetUserSettings},
    {"trigger_start", route_kind::kDocumentCommand},
    {"trigger_horizon", route_kind::kDocumentCommand},
    {"trigger_stop", route_kind::kDocumentCommand},
});

// The registration loop skips a route whose missing argument is noMessage before it looks at
// bridge messages, so a bridge message following such a route, or following a kind with no route
// answer, would silently never be registered; this check turns that into a build failure.
constexpr bool bridgeMessagesFollowNamedRoutes() {
    for (BridgeMessage const& own : kBridgeMessages) {
        RouteAnswer const* route = findRouteAnswer(own.after);
        if (route == nullptr || route->missingArgument == MissingArgument::noMessage) return false;
    }
    return true;
}
static_assert(bridgeMessagesFollowNamedRoutes(), "a bridge message must follow a route that has a named message");

}  // namespace

host::ClassRegistrationResult ext_main(host::HostServices& host) {
    host::ObjectClass objectClass;
    objectClass.name = kTonquillClassName;
    objectClass.nameSpace = "box";
    objectClass.construct = [](host::ObjectContext& context, Atoms const& arguments) -> std::unique_ptr<host::HostedObject> {
        return std::make_unique<tonquill_ext>(context, arguments);
    };
    return host.registerObjectClass(std::move(objectClass));
}

tonquill_ext::tonquill_ext(host::ObjectContext& context, Atoms const& /*arguments*/)
    : m_host(context.host),
      m_self(context.self),
      m_outlet(m_host.makeOutlet(m_self, kOutletDescription)),
      m_wakeTimer(m_host.makeClock(host::ClockThread::scheduler, [this] { onWakeTimer(); })),
      m_userSettingsPaths(host::userSettingsPaths()),
      m_rhythmPresetLibrary(host::makeRhythmPresetLibrary()),
      m_gesturePresetLibrary(host::makeGesturePresetLibrary()),
      m_session(std::make_shared<DocumentSession>()),
      m_triggerCompile(m_host, m_triggerProgram, m_triggerPlayer, triggerCompileHooks()),
      m_triggerTransport(m_host, m_triggerProgram, m_triggerPlayer,
                         [this](std::string const& type, nlohmann::json const& payload) { sendToBridge(type, payload); }),
      m_documentBridgeResponseQueue(m_host.makeQueue([this] { drainDocumentResponses(); })),
      m_externalWindowResizeTimer(m_host.makeClock(host::ClockThread::main, [] {})),
      m_externalWindowGeometryPersistTimer(m_host.makeClock(host::ClockThread::main, [] {})) {
    registerMessages();
    host::initializeCorpusFromBundle(m_host);
    // Each wake the notifier reports schedules the wake timer 500 ms later rather than running the
    // wake work directly.
    m_wakeNotifier.start(m_host, [this] { m_wakeTimer->delay(kWakeDelayMilliseconds); });
    setTonquillPerfLogEnabled(false);
}

tonquill_ext::~tonquill_ext() {
    m_wakeNotifier.stop();
    // unset() waits for a task running on the scheduler, so nothing below races the wake timer.
    m_wakeTimer->unset();
    m_triggerTransport.shutdown();  // cancels the reply drain and drops queued trigger replies
    m_documentBridgeResponseQueue->unset();
    m_externalWindowResizeTimer->unset();
    m_externalWindowGeometryPersistTimer->unset();
    // Cleared only after the host queue that drains it has been unset.
    m_documentResponseQueue.clear();
    m_triggerPlayer.stop();
    // A destructor is implicitly noexcept, so an exception escaping any of these steps would
    // terminate the process; each step is wrapped on its own so a failure does not skip the later
    // ones.
    try {
        m_triggerCompile.shutdown();  // withdraws jobs, clears notify and result, cancels the queue
    } catch (...) {
    }
    m_externalWindowResizeTimer->unset();
    try {
        // false: the geometry is saved without telling the page.
        persistExternalWindowGeometry(false);
    } catch (...) {
    }
    try {
        releaseExternalWindowView();
    } catch (...) {
    }
}

// A requested reset counts as no pending message, because the main thread discards the assembly
// before it next touches it.
bool tonquill_ext::chunkMessagePending() const noexcept {
    return m_toCoreChunkAssembly.has_value() && !m_toCoreChunkResetRequested.load();
}

void tonquill_ext::onWakeTimer() {
    // Scheduler thread: the assembly is main-thread state, so only ask for its reset here.
    m_toCoreChunkResetRequested.store(true);
    try {
        sendToBridge("system_wake", nlohmann::json::object());
        sendToJweb("system_wake", nlohmann::json::object());
    } catch (...) {
        // Nothing may leave a timer task.
    }
}

void tonquill_ext::registerMessages() {
    // Every entry point ends in a last-resort catch: nothing may leave a host message handler.
    auto guarded = [this](std::string name, auto body) {
        m_messages.add(name, [this, name, body](Atoms const& atoms) {
            try {
                body(atoms);
            } catch (...) {
                answerRequestFailure(name, nlohmann::json());
            }
        });
    };
    // With no atoms, the route's missing-argument rule decides: noMessage and ignore drop the
    // message, emptyText passes "", emptyObject passes "{}". For example, a bare "trigger_stop"
    // reaches handleBridgeMessage with "{}".
    auto request = [&](char const* name, MissingArgument missing, MessageIntake intake) {
        guarded(name, [this, type = std::string(name), missing, intake](Atoms const& atoms) {
            std::string text;
            if (!atoms.empty()) {
                text = atomTextAt(atoms, 0);
            } else {
                switch (missing) {
                    case MissingArgument::noMessage:
                    case MissingArgument::ignore:
                        return;
                    case MissingArgument::emptyText:
                        break;
                    case MissingArgument::emptyObject:
                        text = "{}";
                        break;
                }
            }
            if (intake == MessageIntake::bridge) {
                handleBridgeMessage(type, text);
            } else {
                handleJwebInput(type, text);
            }
        });
    };
    guarded("fromJweb", [this](Atoms const& atoms) {
        // Takes the type from the first atom and the payload text from the second; fewer than two
        // atoms are dropped without a reply.
        if (atoms.size() >= 2) handleJwebInput(atomTextAt(atoms, 0), atomTextAt(atoms, 1));
    });
    // One message per route that has one, in the order of the route answers; the bridge's own
    // messages join after the route they follow.
    for (RouteAnswer const& route : kRouteAnswers) {
        if (route.missingArgument == MissingArgument::noMessage) continue;
        request(routeNameOfKind(route.kind), route.missingArgument, route.intake);
        for (BridgeMessage const& own : kBridgeMessages) {
            if (own.after == route.kind) request(own.name, MissingArgument::emptyObject, MessageIntake::bridge);
        }
    }
    guarded("external_window_opened", [this](Atoms const&) { externalWindowOpened(); });
    guarded("get_external_window_state", [this](Atoms const&) { getExternalWindowState(); });
    guarded("close_external_window", [this](Atoms const&) { closeExternalWindow(); });
    guarded("external_window_closed", [this](Atoms const&) { externalWindowClosed(); });
    guarded("notify", [this](Atoms const& atoms) { notify(atoms); });
    // Registered outside guarded because its failure reply is named by the first atom, not by a
    // fixed message name.
    m_messages.add("anything", [this](Atoms const& atoms) {
        try {
            anything(atoms);
        } catch (...) {
            answerRequestFailure(atomTextAt(atoms, 0), nlohmann::json());
        }
    });
}

void tonquill_ext::answerRequestFailure(std::string const& type, nlohmann::json const& request) {
    try {
        // The catch makes this never throw, which every guarded handler relies on in its own
        // catch.
        sendToJweb(kErrorReplyType, requestHandlingFailedReply(replaceInvalidUtf8(type), request).payload);
    } catch (...) {
        // The reply could not be sent; the host must live on.
    }
}

void flushPerfLog() {
    // Entries are consumed and discarded only while the log is enabled.
    if (tonquillPerfLogEnabled()) (void)consumeTonquillPerfLog();
}

}  // namespace tonquill
