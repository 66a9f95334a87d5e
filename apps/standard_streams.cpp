#include "standard_streams.hpp"

#include <fcntl.h>
#include <unistd.h>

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

}  // namespace tonquill::run
