// The base of everything the host hands out as an object handle: boxes, patchers, views and
// the objects it builds from registered classes. Used by atoms, the patcher calls and the host.
#pragma once

#include <optional>
#include <string>

namespace tonquill::host {

class HostObject {
public:
    virtual ~HostObject() = default;

    // The host's class name of the object ("jpatcher", "tonquill", ...); the text of an
    // object atom.
    virtual std::string className() const = 0;

    // The object's answer to "getname": notification data of an attribute change names the
    // attribute ("rect"). Objects without a name give nothing.
    virtual std::optional<std::string> name() const { return std::nullopt; }

protected:
    HostObject() = default;
    HostObject(HostObject const&) = default;
    HostObject& operator=(HostObject const&) = default;
};

}  // namespace tonquill::host
