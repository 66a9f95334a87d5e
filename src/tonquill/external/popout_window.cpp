/*
 * Drives a host pop-out view that holds the jwebBox: opening configures the view through the open
 * transaction, and each state query measures the visible canvas, fits the jwebBox to it, reads it
 * back and reports the size to the page. A new size becomes a scale against the source size, is
 * marked dirty and arms the persist clock. The delayed save runs under a claimed transaction id
 * and clears the dirty flag only when the settings read back match. All state sits in one
 * PopoutWindowState shared with the open transaction, and the Applying guard marks the object's
 * own view edits so notify ignores their rect notifications.
 */
#include "tonquill/external/popout_window.hpp"

#include <atomic>
#include <cmath>
#include <stdexcept>
#include <utility>

#include "tonquill/external/popout_host_steps.hpp"
#include "tonquill/external/popout_open_transaction.hpp"

namespace tonquill {

namespace {

// Shared by every PopoutWindow in the process. The pre-increment in persistGeometry makes the
// first id "external-window-geometry-1", and each save attempt gets a new number.
std::atomic<std::uint64_t> geometryTransactionCounter{0};

// Marks the object's own view changes for as long as it lives.
class Applying {
public:
    // The destructor sets the flag to false rather than restoring an earlier value. In
    // setViewRect, the guard that configureView holds therefore ends before the second guard
    // starts.
    explicit Applying(PopoutWindowState& state) : m_state(state) { m_state.applying = true; }
    ~Applying() { m_state.applying = false; }
    Applying(Applying const&) = delete;
    Applying& operator=(Applying const&) = delete;

private:
    PopoutWindowState& m_state;
};

// Holds a persistence transaction id while a save runs.
class ClaimedTransaction {
public:
    // Releases the id only if this holder claimed it. An id that is already pending is never
    // released here, so its current owner keeps it.
    ClaimedTransaction(PopoutWindowPorts const& ports, std::string id) : m_ports(ports), m_id(std::move(id)) {
        m_claimed = m_ports.claimTransaction(m_id);
    }
    ~ClaimedTransaction() {
        if (m_claimed) {
            m_ports.releaseTransaction(m_id);
        }
    }
    ClaimedTransaction(ClaimedTransaction const&) = delete;
    ClaimedTransaction& operator=(ClaimedTransaction const&) = delete;
    bool claimed() const { return m_claimed; }

private:
    PopoutWindowPorts const& m_ports;
    std::string m_id;
    bool m_claimed = false;
};

}  // namespace

// Rejects NaN, infinite, zero and negative sizes. A canvas of width 0 or height NaN gives nothing,
// and callers treat that as unreadable geometry.
std::optional<host::Rect> readExternalWindowCanvasRect(host::PatcherView const* view) {
    if (!view) {
        return std::nullopt;
    }
    auto const rect = view->visibleCanvasRect();
    if (!rect || !std::isfinite(rect->width) || !std::isfinite(rect->height) || rect->width <= 0.0 || rect->height <= 0.0) {
        return std::nullopt;
    }
    return rect;
}

// Both lambdas capture this. m_ports is declared before the clocks, so m_ports.host is already set
// when they are built.
PopoutWindow::PopoutWindow(PopoutWindowPorts ports)
    : m_ports(std::move(ports)),
      m_resizeTimer(m_ports.host->makeClock(host::ClockThread::main, [this] { resizeTimerFired(); })),
      m_persistTimer(m_ports.host->makeClock(host::ClockThread::main, [this] { persistGeometry(true); })) {}

// Unsets both clocks first, so neither callback, which refers to this object, stays scheduled
// beyond it.
PopoutWindow::~PopoutWindow() {
    m_resizeTimer->unset();
    m_persistTimer->unset();
}

bool PopoutWindow::syncSurface(std::optional<WindowSize>* out) {
    if (!m_state.jwebBox || !m_state.view) {
        return false;
    }
    auto const canvas = readExternalWindowCanvasRect(m_state.view);
    if (!canvas) {
        return false;
    }
    WindowSize const size{roundToInteger(canvas->width), roundToInteger(canvas->height)};
    auto const width = static_cast<double>(size.width);
    auto const height = static_cast<double>(size.height);
    if (!m_state.jwebBox->setRect({0.0, 0.0, width, height})) {
        return false;
    }
    auto const readBack = m_state.jwebBox->rectForView(*m_state.view);
    if (!readBack || std::abs(readBack->width - width) > 1.0 || std::abs(readBack->height - height) > 1.0) {
        return false;
    }
    m_state.size = size;
    if (out) {
        *out = size;
    }
    return true;
}

// An unchanged scale re-arms the save only while the scale is still dirty, so a failed earlier
// save gets another try. A new scale is stored, marked dirty and always arms the save.
void PopoutWindow::updateScale(WindowSize size) {
    WindowScale const next = scaleOf(size, m_state.source());
    if (m_state.scale && sameScale(*m_state.scale, next)) {
        if (m_state.geometryDirty) {
            m_persistTimer->delay(popoutGeometrySaveDelayMs);
        }
        return;
    }
    m_state.scale = next;
    m_state.geometryDirty = true;
    m_persistTimer->delay(popoutGeometrySaveDelayMs);
}

// Only active sizes go through reportedSize against the source size. An inactive report sends the
// given size as is.
void PopoutWindow::sendState(bool active, WindowSize size) {
    if (active) {
        size = reportedSize(size, m_state.source());
    }
    m_ports.sendToPage("external_window_state", {{"active", active}, {"width", size.width}, {"height", size.height}});
}

void PopoutWindow::sendError(std::string const& code, std::string const& message) {
    m_ports.sendToPage("host_error", {{"code", code}, {"error", message}});
}

// The checks run in this order. While a gesture runs, the last verified size is reported without
// touching the surface. If the rounded canvas equals the stored size, no resync happens. Otherwise
// the surface is resynced and the scale updated before the report.
void PopoutWindow::syncState() {
    if (!m_state.active) {
        sendInactiveState();
        return;
    }
    auto const canvas = readExternalWindowCanvasRect(m_state.view);
    if (!canvas) {
        sendError("external_window_geometry_unavailable", "Could not read the Tonquill pop-out window geometry");
        return;
    }
    if (m_state.size && m_state.gestureStart) {
        sendState(true, *m_state.size);
        return;
    }
    if (m_state.size && WindowSize{roundToInteger(canvas->width), roundToInteger(canvas->height)} == *m_state.size) {
        sendState(true, *m_state.size);
        return;
    }
    std::optional<WindowSize> synced;
    if (!syncSurface(&synced)) {
        sendError("external_window_surface_sync_failed", "Could not synchronize the Tonquill pop-out content");
        return;
    }
    updateScale(*synced);
    sendState(true, *synced);
}

// Drops the gesture but keeps the size, chrome and configured state. Contrast finishResize, which
// also commits the scale, and resetResizeState, which forgets everything.
void PopoutWindow::endGesture() {
    m_resizeTimer->unset();
    m_state.gestureStart.reset();
    m_state.gestureProportional.reset();
}

// Clearing configured and the chrome values makes the next setViewRect configure the view again
// and measure its chrome again.
void PopoutWindow::resetResizeState() {
    m_resizeTimer->unset();
    m_state.gestureStart.reset();
    m_state.gestureProportional.reset();
    m_state.size.reset();
    m_state.configured = false;
    m_state.chromeKnown = false;
    m_state.chromeWidth = 0.0;
    m_state.chromeHeight = 0.0;
}

// With no gesture running, this only stops the resize clock. Otherwise it commits the scale of the
// last verified size, which arms the delayed save.
void PopoutWindow::finishResize() {
    m_resizeTimer->unset();
    if (!m_state.gestureStart) {
        return;
    }
    m_state.gestureStart.reset();
    m_state.gestureProportional.reset();
    if (m_state.size) {
        updateScale(*m_state.size);
    }
}

// Unsetting the clock first means an explicit call cancels any pending delayed save. Any
// std::exception, including a parse failure, is caught below and leaves geometryDirty true. With
// notifyPage false, failures are silent.
void PopoutWindow::persistGeometry(bool notifyPage) {
    m_persistTimer->unset();
    if (!m_state.geometryDirty || !m_state.scale) {
        return;
    }
    try {
        nlohmann::json const geometry{{"widthScale", m_state.scale->widthScale}, {"heightScale", m_state.scale->heightScale}};
        std::string const id = "external-window-geometry-" + std::to_string(++geometryTransactionCounter);
        // The claim is released when this scope ends, on both the success path and each throw
        // path.
        ClaimedTransaction const transaction(m_ports, id);
        if (!transaction.claimed()) {
            throw std::runtime_error("External window geometry transaction ID is already pending");
        }
        auto const result = m_ports.setSetting("externalWindowGeometry", geometry.dump());
        if (!result.ok) {
            throw std::runtime_error(result.message);
        }
        auto const settings = nlohmann::json::parse(result.settingsJson);
        // The stored value must equal the written JSON exactly. Any other shape, a missing key or
        // a changed value counts as a failed save.
        if (!settings.is_object() || !settings.contains("externalWindowGeometry") ||
            settings.at("externalWindowGeometry") != geometry) {
            throw std::runtime_error("External window geometry persistence readback did not match");
        }
        m_state.geometryDirty = false;
        if (notifyPage) {
            m_ports.sendToPage("user_settings", {{"settings", settings}});
        }
    } catch (std::exception const& error) {
        if (notifyPage) {
            sendError("external_window_geometry_persistence_failed", error.what());
        }
    }
}

// Runs once until resetResizeState clears configured. The && chain stops at the first failed step
// and leaves configured false, so the next call tries every step again; settings already applied
// stay as they are. The Applying guard keeps the resulting attribute notifications from being
// handled as user resizes.
bool PopoutWindow::configureView(host::Patcher& surfacePatcher, host::PatcherView& view, host::Box&) {
    if (m_state.configured) {
        return true;
    }
    Applying const applying(m_state);
    bool const configured = surfacePatcher.setTitle("Tonquill") && view.setPresentation(true) && view.setLocked(true) &&
                            view.setZoomFactor(1.0) && view.presentation() && view.locked() &&
                            std::abs(view.zoomFactor() - 1.0) <= 0.0001;
    if (!configured) {
        return false;
    }
    // Only asked for: the host may ignore either.
    view.windowMessage(surfacePatcher, {host::Atom::symbol("flags"), host::Atom::symbol("float")});
    view.windowMessage(surfacePatcher, {host::Atom::symbol("exec")});
    m_state.configured = true;
    return true;
}

// Width and height are canvas sizes, and the known chrome is added to reach the outer rect. On the
// first call the chrome is 0: asking for 800×600 sets the rect to 800×600. If the canvas then
// reads 800×578, the 22 gap exceeds 0.5, so the height becomes 622 and chromeHeight is recorded as
// 622−600=22. Later calls set 800×622 directly.
bool PopoutWindow::setViewRect(double width, double height) {
    if (!m_state.surfacePatcher || !m_state.view || !m_state.jwebBox) {
        return false;
    }
    if (!configureView(*m_state.surfacePatcher, *m_state.view, *m_state.jwebBox)) {
        return false;
    }
    Applying const applying(m_state);
    auto& view = *m_state.view;
    auto rect = view.rect();
    if (!rect) {
        return false;
    }
    rect->width = width + m_state.chromeWidth;
    rect->height = height + m_state.chromeHeight;
    if (!view.setRect(*rect)) {
        return false;
    }
    if (!m_state.chromeKnown) {
        auto const canvas = readExternalWindowCanvasRect(&view);
        if (!canvas) {
            return false;
        }
        if (std::abs(canvas->width - width) > 0.5 || std::abs(canvas->height - height) > 0.5) {
            rect->width += width - canvas->width;
            rect->height += height - canvas->height;
            if (!view.setRect(*rect)) {
                return false;
            }
        }
        auto const measuredRect = view.rect();
        auto const measuredCanvas = readExternalWindowCanvasRect(&view);
        if (!measuredRect || !measuredCanvas) {
            return false;
        }
        m_state.chromeWidth = std::max(measuredRect->width - measuredCanvas->width, 0.0);
        m_state.chromeHeight = std::max(measuredRect->height - measuredCanvas->height, 0.0);
        m_state.chromeKnown = true;
    }
    return true;
}

// The handles are forgotten before freeView, so the state never points at a freed view.
// resetResizeState then forces a fresh configure on the next view.
void PopoutWindow::releaseView() {
    endGesture();
    if (auto* const view = m_state.view) {
        m_ports.host->patchers().detach(*m_ports.self, *view);
        m_state.forgetHandles();
        m_ports.host->patchers().freeView(*view);
    } else {
        m_state.forgetHandles();
    }
    resetResizeState();
}

// The open transaction runs only from the inactive state. If it fails, the page gets an error and
// an inactive report. An already active window just reports its state again.
void PopoutWindow::opened() {
    if (!m_state.active) {
        PatcherExternalWindowHostApi api(*this);
        if (!host::openExternalWindowTransaction(api).ok) {
            sendError("external_window_configuration_failed", "Could not configure the Tonquill pop-out window");
            sendInactiveState();
            return;
        }
        m_state.active = true;
    }
    syncState();
}

// The gesture's scale is committed and saved before the view is hidden. If hiding fails, the
// window stays active and the page gets an error and then the current state.
void PopoutWindow::close() {
    if (!m_state.active) {
        syncState();
        return;
    }
    finishResize();
    persistGeometry(true);
    if (m_state.view && !m_state.view->setVisible(false)) {
        if (m_state.active) {
            sendError("external_window_close_failed", "Could not close the Tonquill pop-out window");
            syncState();
        }
        return;
    }
    if (m_state.active) {
        // The view stays attached and hidden: the next opening reuses it.
        m_state.active = false;
        sendInactiveState();
    }
}

// Commits and saves like close, but never hides the view. It only marks the window inactive and
// reports that.
void PopoutWindow::closedByPage() {
    if (!m_state.active) {
        return;
    }
    finishResize();
    persistGeometry(true);
    m_state.active = false;
    sendInactiveState();
}

// atoms[2] must be this window's own view. Other senders, short lists and notifications that
// arrive with no view held are ignored.
void PopoutWindow::notify(host::Atoms const& atoms) {
    if (atoms.size() < 3 || !m_state.view || atoms[2].kind() != host::Atom::Kind::object ||
        atoms[2].objectValue() != m_state.view) {
        return;
    }
    std::string const message = host::atomText(atoms[1]);
    if (message == "free") {
        // The host frees the view itself: let go of it without freeing it again.
        auto* const view = m_state.view;
        endGesture();
        // The geometry is saved while the handles are still held, then the view is detached and
        // forgotten. freeView is not called, because the host frees the view itself.
        persistGeometry(true);
        m_ports.host->patchers().detach(*m_ports.self, *view);
        m_state.forgetHandles();
        resetResizeState();
        m_state.active = false;
        sendInactiveState();
        return;
    }
    // Only "rect" changes are handled, and only while active and not inside an Applying guard.
    if (message == "attr_modified" && m_state.active && !m_state.applying && atoms.size() >= 4 &&
        atoms[3].kind() == host::Atom::Kind::object && atoms[3].objectValue()) {
        if (atoms[3].objectValue()->name() == "rect") {
            handleRectChange();
        }
    }
}

// Each step has its own catch-all, so a throw while saving cannot skip the release of the view.
// The page is not told about the save.
void PopoutWindow::shutdown() {
    m_resizeTimer->unset();
    m_persistTimer->unset();
    m_state.gestureStart.reset();
    m_state.gestureProportional.reset();
    try {
        persistGeometry(false);
    } catch (...) {
    }
    try {
        releaseView();
    } catch (...) {
    }
}

}  // namespace tonquill
