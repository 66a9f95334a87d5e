/*
 * Keeps an object's messages as name and handler pairs in registration order. find scans linearly
 * and returns the first match, so a name added twice keeps its first handler.
 */
#include "tonquill/platform/object_class.hpp"

namespace tonquill::host {

void MessageTable::add(std::string name, MessageHandler handler) {
    m_entries.emplace_back(std::move(name), std::move(handler));
}

MessageHandler const* MessageTable::find(std::string const& name) const {
    for (auto const& [entryName, handler] : m_entries) {
        if (entryName == name) {
            // The pointer points into the vector, so a later add that grows it invalidates the
            // pointer.
            return &handler;
        }
    }
    return nullptr;
}

std::vector<std::string> MessageTable::names() const {
    std::vector<std::string> result;
    result.reserve(m_entries.size());
    for (auto const& entry : m_entries) {
        result.push_back(entry.first);
    }
    return result;
}

}  // namespace tonquill::host
