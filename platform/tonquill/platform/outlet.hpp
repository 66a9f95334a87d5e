// The object's outlet: sends one message (selector and atoms) to whatever the patch connects.
// Used by the host object's reply framing; built by HostServices::makeOutlet.
#pragma once

#include <string>

#include "tonquill/platform/atom.hpp"

namespace tonquill::host {

class Outlet {
public:
    virtual ~Outlet() = default;

    // Delivers at once on the calling thread (any thread), in call order.
    virtual void send(std::string const& selector, Atoms const& atoms) = 0;
};

}  // namespace tonquill::host
