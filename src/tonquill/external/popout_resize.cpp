/*
 * Handles user resizes of the pop-out window: each change is corrected to an allowed size, synced
 * to the surface and reported to the page. The first change of a gesture records its start size
 * and whether it is proportional, and starts a poll. The poll repeats while the left mouse button
 * is held and ends the gesture once it is released.
 */
#include <algorithm>
#include <cmath>

#include "tonquill/external/popout_window.hpp"

namespace tonquill {

void PopoutWindow::handleRectChange() {
    auto const canvas = readExternalWindowCanvasRect(m_state.view);
    if (!canvas) {
        sendError("external_window_geometry_unavailable", "Could not read the Tonquill pop-out window geometry");
        return;
    }
    handleResize(roundToInteger(canvas->width), roundToInteger(canvas->height));
}

void PopoutWindow::handleResize(std::int64_t width, std::int64_t height) {
    if (!m_state.active || !m_state.view || !m_state.size) {
        sendError("external_window_geometry_unverified", "The Tonquill pop-out window has no verified geometry");
        return;
    }
    WindowSize const wanted{width, height};
    // A size equal to the verified one needs no correction and no state report.
    if (wanted == *m_state.size) {
        return;
    }
    if (!m_state.gestureStart) {
        auto const frame = m_state.view->rect();
        if (!frame) {
            sendError("external_window_geometry_unavailable", "Could not classify the Tonquill pop-out resize gesture");
            return;
        }
        auto const mouse = m_ports.host->mousePositionGlobal();
        double const edge = std::min(std::abs(mouse.y - frame->y), std::abs(mouse.y - (frame->y + frame->height)));
        m_state.gestureStart = *m_state.size;
        // Fixed for the whole gesture.
        m_state.gestureProportional = edge <= popoutEdgeDistance || height != m_state.gestureStart->height;
        m_resizeTimer->delay(popoutResizePollMs);
    }
    WindowSize const corrected =
        correctedResizeSize(wanted, *m_state.gestureStart, m_state.source(), m_state.gestureProportional.value_or(false));
    if (corrected != wanted &&
        !setViewRect(static_cast<double>(corrected.width), static_cast<double>(corrected.height))) {
        sendError("external_window_resize_failed", "Could not apply the Tonquill pop-out window geometry");
        return;
    }
    std::optional<WindowSize> synced;
    if (!syncSurface(&synced)) {
        sendError("external_window_surface_sync_failed", "Could not synchronize the Tonquill pop-out content");
        return;
    }
    // The page is told the size the sync produced, not the corrected size.
    sendState(true, *synced);
}

void PopoutWindow::resizeTimerFired() {
    if (!m_state.gestureStart) {
        return;
    }
    if (m_ports.host->leftMouseButtonDown()) {
        m_resizeTimer->delay(popoutResizePollMs);
        return;
    }
    finishResize();
}

}  // namespace tonquill
