/*
 * Runs the host side of opening the pop-out window against the device patcher. It finds the
 * surface box and its jweb box, measures the surface on screen, loads the saved scale to choose a
 * target size, then creates, attaches, configures and shows a view, sets its rect, syncs the
 * surface and checks the result. Steps pass results on through members and the owner's state, so
 * each relies on the ones before it. The constructor snapshots scale, dirty flag and source for
 * rollback.
 */
#include "tonquill/external/popout_host_steps.hpp"

#include <cmath>

#include <nlohmann/json.hpp>

#include "tonquill/external/popout_window.hpp"

namespace tonquill {

PatcherExternalWindowHostApi::PatcherExternalWindowHostApi(PopoutWindow& owner)
    : m_owner(owner),
      m_savedScale(owner.state().scale),
      m_savedDirty(owner.state().geometryDirty),
      m_savedSource(owner.state().source()) {}

bool PatcherExternalWindowHostApi::findSurface() {
    auto const& ports = m_owner.ports();
    m_devicePatcher = ports.host->patchers().patcherOf(*ports.self);
    if (!m_devicePatcher) {
        m_surfaceBox = nullptr;
        m_surfacePatcher = nullptr;
        m_jwebBox = nullptr;
        return false;
    }
    m_surfaceBox = m_devicePatcher->namedBox(popoutSurfaceBoxName);
    // Only a box whose object is a patcher counts as the surface; any other object leaves the
    // handles null and the step fails.
    m_surfacePatcher = m_surfaceBox ? dynamic_cast<host::Patcher*>(m_surfaceBox->boxObject()) : nullptr;
    m_jwebBox = m_surfacePatcher ? m_surfacePatcher->namedBox(popoutJwebBoxName) : nullptr;
    return m_surfaceBox && m_surfacePatcher && m_jwebBox;
}

bool PatcherExternalWindowHostApi::measureSource() {
    if (!m_devicePatcher || !m_surfaceBox) {
        return false;
    }
    std::optional<WindowSize> measured;
    // Among visible views whose box has a nonzero on-screen size, a locked view in presentation
    // wins at once; otherwise the first such view is used.
    for (auto* view = m_devicePatcher->firstView(); view; view = view->nextView()) {
        if (!view->visible()) {
            continue;
        }
        auto const box = m_surfaceBox->rectForView(*view);
        if (!box) {
            continue;
        }
        auto const topLeft = view->canvasToScreen({box->x, box->y});
        auto const bottomRight = view->canvasToScreen({box->x + box->width, box->y + box->height});
        WindowSize const size{roundToInteger(std::abs(bottomRight.x - topLeft.x)),
                              roundToInteger(std::abs(bottomRight.y - topLeft.y))};
        if (size.width == 0 || size.height == 0) {
            continue;
        }
        if (view->locked() && view->presentation()) {
            measured = size;  // what the user sees in the device
            break;
        }
        if (!measured) {
            measured = size;
        }
    }
    if (!measured || measured->width < 1 || measured->height < 1) {
        return false;
    }
    m_measured = *measured;
    // Written into the owner's state so the later geometry steps see the measured source; rollback
    // restores the snapshot.
    m_owner.state().sourceWidth = m_measured.width;
    m_owner.state().sourceHeight = m_measured.height;
    return true;
}

bool PatcherExternalWindowHostApi::loadPersistedGeometry() {
    auto const result = m_owner.ports().loadSettings();
    if (!result.ok) {
        return false;
    }
    // parse and at throw on bad JSON or a missing key, which the transaction treats as this step
    // failing.
    auto const settings = nlohmann::json::parse(result.settingsJson);
    auto const& stored = settings.at("externalWindowGeometry");
    auto& state = m_owner.state();
    // A null entry means no saved scale, so openingSize opens at the measured source size.
    if (stored.is_null()) {
        state.scale.reset();
    } else {
        state.scale = WindowScale{stored.at("widthScale").get<double>(), stored.at("heightScale").get<double>()};
    }
    state.geometryDirty = false;
    m_target = openingSize(state.scale, m_measured);
    return true;
}

bool PatcherExternalWindowHostApi::createView() {
    auto& state = m_owner.state();
    // An existing view is reused and attachView then does nothing; the step succeeds only if its
    // patcher and jweb box are still recorded.
    if (state.view) {
        m_reusedView = true;
        return state.surfacePatcher && state.jwebBox;
    }
    auto* const view = m_surfacePatcher->makeView();
    if (!view) {
        return false;
    }
    state.surfacePatcher = m_surfacePatcher;
    state.view = view;
    state.jwebBox = m_jwebBox;
    return true;
}

bool PatcherExternalWindowHostApi::attachView() {
    if (m_reusedView) {
        return true;
    }
    auto const& ports = m_owner.ports();
    auto& state = m_owner.state();
    if (ports.host->patchers().attach(*ports.self, *state.view)) {
        return true;
    }
    // On a failed attach the new view is hidden and its handles forgotten before it is freed, so
    // the state never points at a freed view.
    auto* const view = state.view;
    view->setVisible(false);
    state.forgetHandles();
    ports.host->patchers().freeView(*view);
    return false;
}

bool PatcherExternalWindowHostApi::configureWindow() {
    m_owner.resetResizeState();
    auto& state = m_owner.state();
    return m_owner.configureView(*state.surfacePatcher, *state.view, *state.jwebBox);
}

bool PatcherExternalWindowHostApi::showView() {
    auto& state = m_owner.state();
    state.applying = true;
    bool const shown = state.view->setVisible(true);
    state.applying = false;
    return shown && state.view->visible();
}

bool PatcherExternalWindowHostApi::applyGeometry() {
    return m_owner.setViewRect(static_cast<double>(m_target.width), static_cast<double>(m_target.height));
}

bool PatcherExternalWindowHostApi::syncSurface() { return m_owner.syncSurface(nullptr); }

bool PatcherExternalWindowHostApi::verifyGeometry() {
    auto const canvas = readExternalWindowCanvasRect(m_owner.state().view);
    // Allows one unit per side, so a canvas 1667.6 wide passes for a target of 1668.
    return canvas && std::abs(canvas->width - static_cast<double>(m_target.width)) <= 1.0 &&
           std::abs(canvas->height - static_cast<double>(m_target.height)) <= 1.0;
}

void PatcherExternalWindowHostApi::rollback() {
    auto& state = m_owner.state();
    // If any teardown call throws, the handles are forgotten and the resize state reset instead;
    // the saved values below are restored either way.
    try {
        m_owner.endGesture();
        m_owner.persistTimer().unset();
        if (state.view) {
            state.view->setVisible(false);
        }
        m_owner.releaseView();
    } catch (...) {
        state.forgetHandles();
        m_owner.resetResizeState();
    }
    state.scale = m_savedScale;
    state.geometryDirty = m_savedDirty;
    state.sourceWidth = m_savedSource.width;
    state.sourceHeight = m_savedSource.height;
    state.active = false;
    state.applying = false;
}

}  // namespace tonquill
