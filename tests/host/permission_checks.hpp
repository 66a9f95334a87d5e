// Makes file permissions bite for the calling thread even when the tests run as root: drops the
// capabilities that override them while the guard lives. Used by the read-only folder tests.
#pragma once

#include <unistd.h>

#ifdef __linux__
#include <linux/capability.h>
#include <sys/syscall.h>
#endif

namespace tonquill::testing {

class PermissionChecksEnforced {
public:
    PermissionChecksEnforced() {
#ifdef __linux__
        if (::geteuid() != 0) return;
        if (::syscall(SYS_capget, &m_header, m_saved) != 0) return;
        __user_cap_data_struct lowered[2] = {m_saved[0], m_saved[1]};
        lowered[0].effective &= ~((1U << CAP_DAC_OVERRIDE) | (1U << CAP_DAC_READ_SEARCH) | (1U << CAP_FOWNER));
        m_lowered = ::syscall(SYS_capset, &m_header, lowered) == 0;
#endif
    }
    ~PermissionChecksEnforced() {
#ifdef __linux__
        if (m_lowered) ::syscall(SYS_capset, &m_header, m_saved);
#endif
    }
    PermissionChecksEnforced(PermissionChecksEnforced const&) = delete;
    PermissionChecksEnforced& operator=(PermissionChecksEnforced const&) = delete;

    // False when the process could bypass permissions anyway (root without the capability drop).
    bool active() const { return ::geteuid() != 0 || m_lowered; }

private:
#ifdef __linux__
    __user_cap_header_struct m_header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct m_saved[2]{};
#endif
    bool m_lowered = false;
};

}  // namespace tonquill::testing
