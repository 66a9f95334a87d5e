// The pop-out window of the host object: its state, size reports, scale and delayed saving, the
// open and close messages, host notifications and the resize gesture. Owned by the host object.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "tonquill/external/popout_geometry.hpp"
#include "tonquill/host/user_settings_store.hpp"
#include "tonquill/platform/host_services.hpp"

namespace tonquill {

// What the pop-out needs of the object that owns it.
struct PopoutWindowPorts {
    host::HostServices* host = nullptr;
    host::HostObject* self = nullptr;  // the object's box: patcher lookup and view attachment
    std::function<void(std::string const& type, nlohmann::json const& payload)> sendToPage;
    std::function<host::UserSettingsResult()> loadSettings;
    std::function<host::UserSettingsResult(std::string const& key, std::string const& valueJson)> setSetting;
    // Registers a persistence transaction id; false when it is already pending.
    std::function<bool(std::string const& id)> claimTransaction;
    std::function<void(std::string const& id)> releaseTransaction;
};

struct PopoutWindowState {
    bool active = false;
    bool applying = false;  // the object itself is changing the view: its notifications are ignored
    bool configured = false;
    bool chromeKnown = false;
    double chromeWidth = 0.0;
    double chromeHeight = 0.0;
    std::int64_t sourceWidth = popoutDesignWidth;
    std::int64_t sourceHeight = popoutDesignHeight;
    std::optional<WindowSize> size;          // last verified visible canvas size
    std::optional<WindowSize> gestureStart;  // engaged exactly while a resize gesture runs
    std::optional<bool> gestureProportional;
    std::optional<WindowScale> scale;
    bool geometryDirty = false;
    host::Patcher* surfacePatcher = nullptr;
    host::PatcherView* view = nullptr;
    host::Box* jwebBox = nullptr;

    WindowSize source() const { return {sourceWidth, sourceHeight}; }
    void forgetHandles() { surfacePatcher = nullptr, view = nullptr, jwebBox = nullptr; }
};

// The visible canvas rect of a view: readable, finite and positive, else nothing.
std::optional<host::Rect> readExternalWindowCanvasRect(host::PatcherView const* view);

class PopoutWindow {
public:
    explicit PopoutWindow(PopoutWindowPorts ports);  // makes the poll and save clocks
    ~PopoutWindow();
    PopoutWindow(PopoutWindow const&) = delete;
    PopoutWindow& operator=(PopoutWindow const&) = delete;

    // Messages of the object.
    void opened();        // "external_window_opened"
    void syncState();     // "get_external_window_state"
    void close();         // "close_external_window"
    void closedByPage();  // "external_window_closed"
    void notify(host::Atoms const& atoms);  // "notify": name space, message, sender, data
    // The object's teardown: stops the clocks and any gesture, saves a dirty scale without
    // telling the page and releases the view; never throws.
    void shutdown();

    // Pieces shared with the open transaction.
    PopoutWindowState& state() { return m_state; }
    PopoutWindowPorts const& ports() const { return m_ports; }
    bool syncSurface(std::optional<WindowSize>* out);
    void updateScale(WindowSize size);
    void sendState(bool active, WindowSize size);
    void sendInactiveState() { sendState(false, {popoutDesignWidth, popoutDesignHeight}); }
    void sendError(std::string const& code, std::string const& message);
    void resetResizeState();
    void finishResize();
    void persistGeometry(bool notifyPage);
    bool configureView(host::Patcher& surfacePatcher, host::PatcherView& view, host::Box& jwebBox);
    bool setViewRect(double width, double height);
    void releaseView();
    void endGesture();

    // The resize gesture.
    void handleResize(std::int64_t width, std::int64_t height);
    void resizeTimerFired();

    host::HostClock& resizeTimer() { return *m_resizeTimer; }
    host::HostClock& persistTimer() { return *m_persistTimer; }

private:
    void handleRectChange();

    PopoutWindowPorts m_ports;
    PopoutWindowState m_state;
    std::unique_ptr<host::HostClock> m_resizeTimer;
    std::unique_ptr<host::HostClock> m_persistTimer;
};

}  // namespace tonquill
