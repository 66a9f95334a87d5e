// Trigger compile and transport entry points of the object: they hand over to the object's
// compile client and transport router.
#include "tonquill/external/tonquill_ext.hpp"

namespace tonquill {

// Every hook captures this, so the hooks are valid only while the object lives.
TriggerCompileHooks tonquill_ext::triggerCompileHooks() {
    TriggerCompileHooks hooks;
    hooks.currentRevision = [this] { return m_session->current(); };
    // The bool and out-parameter result becomes an optional: nullopt when settings are loaded, the
    // error text otherwise.
    hooks.ensureUserSettingsLoaded = [this]() -> std::optional<std::string> {
        std::string error;
        if (ensureUserSettingsLoaded(error)) return std::nullopt;
        return error;
    };
    // This dereferences the cached settings, so settings must already be loaded, as through the
    // hook above.
    hooks.userSettingsJson = [this]() -> nlohmann::json const& { return *m_userSettingsJson; };
    hooks.sendToBridge = [this](std::string const& type, nlohmann::json const& payload) { sendToBridge(type, payload); };
    hooks.afterInstall = [] { flushPerfLog(); };
    return hooks;
}

void tonquill_ext::requestTriggerCompile(ResolvedRevisionPtr& revision) {
    // The revision is in-out: an empty pointer is filled with the session's current revision
    // before the compile is requested.
    if (!revision) revision = m_session->current();
    m_triggerCompile.requestCompile(revision);
}

void tonquill_ext::detachTriggerCompile() { m_triggerCompile.detach(); }

void tonquill_ext::handleTriggerTransport(std::string const& type, std::string const& payloadText) {
    m_triggerTransport.handle(type, payloadText);
}

}  // namespace tonquill
