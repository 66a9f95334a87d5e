// The ten host steps of opening the pop-out window, run against the patcher world, and their
// rollback. Built on the stack by PopoutWindow::opened for one attempt.
#pragma once

#include <cstdint>
#include <optional>

#include "tonquill/external/popout_geometry.hpp"
#include "tonquill/external/popout_open_transaction.hpp"
#include "tonquill/platform/patcher.hpp"

namespace tonquill {

class PopoutWindow;

inline constexpr char const* popoutSurfaceBoxName = "tq_jweb_surface";
inline constexpr char const* popoutJwebBoxName = "tq_jweb";

class PatcherExternalWindowHostApi final : public host::ExternalWindowHostApi {
public:
    explicit PatcherExternalWindowHostApi(PopoutWindow& owner);  // saves the state to restore

    bool findSurface() override;
    bool measureSource() override;
    bool loadPersistedGeometry() override;
    bool createView() override;
    bool attachView() override;
    bool configureWindow() override;
    bool showView() override;
    bool applyGeometry() override;
    bool syncSurface() override;
    bool verifyGeometry() override;
    void rollback() override;

    WindowSize target() const { return m_target; }

private:
    PopoutWindow& m_owner;
    host::Patcher* m_devicePatcher = nullptr;
    host::Box* m_surfaceBox = nullptr;
    host::Patcher* m_surfacePatcher = nullptr;
    host::Box* m_jwebBox = nullptr;
    std::optional<WindowScale> m_savedScale;
    bool m_savedDirty = false;
    WindowSize m_savedSource;
    WindowSize m_measured;
    WindowSize m_target{popoutDesignWidth, popoutDesignHeight};
    bool m_reusedView = false;
};

}  // namespace tonquill
