// The driver's standard streams: which of them were closed as it was started, and reading and
// writing them whole when whoever started it left one non-blocking.
#pragma once

#include <string_view>

namespace tonquill::run {

struct ClosedStreams {
    bool input = false;
    bool output = false;
    bool error = false;
};

// Opens /dev/null onto each of descriptors 0-2 that is closed, and says which were. Called first
// thing, before anything else is opened: a descriptor opened later (the watch's) would otherwise
// take one of those numbers and be mistaken for a standard stream.
ClosedStreams reopenClosedStandardStreams();

// Waits, without a deadline, until `descriptor` is ready for `events` (POLLIN, POLLOUT) or has
// an error or hang-up for the next read or write to report. A signal does not end the wait. False
// only when poll itself fails (errno says why).
bool waitUntilReady(int descriptor, short events);

// Writes all of `text`, waiting whenever a non-blocking `descriptor` is full. False, with the
// failing write's errno in `error`, when it cannot.
bool writeWhole(int descriptor, std::string_view text, int& error);

}  // namespace tonquill::run
