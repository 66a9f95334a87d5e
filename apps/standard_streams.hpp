// The driver's standard streams as it was started: which of them were closed.
#pragma once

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

}  // namespace tonquill::run
