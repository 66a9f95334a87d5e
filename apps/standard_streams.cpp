#include "standard_streams.hpp"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace tonquill::run {

ClosedStreams reopenClosedStandardStreams() {
    bool closed[3] = {};
    // In order: open() takes the lowest free number, so each lands on the one it fills.
    for (int descriptor = 0; descriptor < 3; ++descriptor) {
        if (::fcntl(descriptor, F_GETFD) != -1) continue;
        closed[descriptor] = true;
        int const null = ::open("/dev/null", descriptor == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        if (null != -1 && null != descriptor) {
            ::dup2(null, descriptor);
            ::close(null);
        }
    }
    return {closed[0], closed[1], closed[2]};
}

bool waitUntilReady(int descriptor, short events) {
    for (;;) {
        pollfd ready{descriptor, events, 0};
        int const polled = ::poll(&ready, 1, -1);
        if (polled < 0 && errno == EINTR) continue;
        return polled > 0;
    }
}

bool writeWhole(int descriptor, std::string_view text, int& error) {
    while (!text.empty()) {
        ssize_t const written = ::write(descriptor, text.data(), text.size());
        if (written > 0) {
            text.remove_prefix(static_cast<std::size_t>(written));
            continue;
        }
        if (written == 0) errno = EIO;  // a device that takes nothing would be retried for ever
        if (errno == EINTR) continue;
        // The flag is on the open file, shared with whoever started the driver: waited on, not changed.
        if ((errno == EAGAIN || errno == EWOULDBLOCK) && waitUntilReady(descriptor, POLLOUT)) continue;
        error = errno;
        return false;
    }
    return true;
}

}  // namespace tonquill::run
