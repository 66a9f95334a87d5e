// Trigger compile and transport entry points of the object. The compile worker and the
// transport router replace these bodies; until then a compile request only raises the
// generation and withdraws older results, and transport messages are not answered.
#include "external/tonquill_ext.hpp"

namespace tonquill {

void tonquill_ext::requestTriggerCompile(ResolvedRevisionPtr& revision) {
    if (!revision) revision = m_session->current();
    ++m_triggerGeneration;
    detachTriggerCompile();
}

void tonquill_ext::detachTriggerCompile() {
    std::lock_guard lock(m_triggerCompileMailbox->mutex);
    m_triggerCompileMailbox->result.reset();
}

void tonquill_ext::installTriggerCompileResult() {
    std::lock_guard lock(m_triggerCompileMailbox->mutex);
    m_triggerCompileMailbox->result.reset();
}

void tonquill_ext::handleTriggerTransport(std::string const& /*type*/, std::string const& /*payloadText*/) {}

}  // namespace tonquill
