// Pop-out window entry points of the object. The pop-out window replaces these bodies; until
// then its messages are accepted and do nothing.
#include "tonquill/external/tonquill_ext.hpp"

namespace tonquill {

void tonquill_ext::externalWindowOpened() {}
void tonquill_ext::getExternalWindowState() {}
void tonquill_ext::closeExternalWindow() {}
void tonquill_ext::externalWindowClosed() {}
void tonquill_ext::notify(host::Atoms const& /*atoms*/) {}
void tonquill_ext::persistExternalWindowGeometry(bool /*notifyPage*/) {}
void tonquill_ext::releaseExternalWindowView() {}

}  // namespace tonquill
