#include "tonquill/performance/trigger_event_order.hpp"

#include <algorithm>

namespace tonquill {

namespace {

constexpr double kEpsilon = 0.0001;

// End of the run that starts at `first`: the following events within kEpsilon of the run's
// earliest beat. On a beat-sorted buffer that is the first event's beat; after a run has been
// reordered the running minimum finds the same run again, so sort and merge agree on runs.
std::size_t runEnd(TriggerBeatEvent const* events, std::size_t first, std::size_t count) {
    double earliest = events[first].beat;
    std::size_t end = first + 1;
    while (end < count && events[end].beat - earliest <= kEpsilon) {
        earliest = std::min(earliest, events[end].beat);
        ++end;
    }
    return end;
}

bool simultaneousOrder(TriggerBeatEvent const& a, TriggerBeatEvent const& b) {
    if (a.noteOn != b.noteOn) return !a.noteOn;
    if (a.pitch != b.pitch) return a.pitch < b.pitch;
    return a.token < b.token;
}

}  // namespace

void sortTriggerEvents(TriggerBeatEvent* events, std::size_t count) noexcept {
    if (count < 2) return;
    std::sort(events, events + count, [](auto const& a, auto const& b) { return a.beat < b.beat; });
    for (std::size_t first = 0; first < count;) {
        std::size_t const end = runEnd(events, first, count);
        if (end - first > 1) std::sort(events + first, events + end, simultaneousOrder);
        first = end;
    }
}

void mergeTriggerLegatoContinuations(TriggerBeatEvent* events, std::size_t& count) noexcept {
    bool anyConsumed = false;
    for (std::size_t first = 0; first < count;) {
        std::size_t const end = runEnd(events, first, count);
        // Sorted runs hold their note-offs first, by pitch, then their note-ons by pitch: the
        // first unconsumed note-off of a pitch is the next one of that pitch's note-off block.
        std::size_t off = first;
        std::size_t on = first;
        while (on < end && !events[on].noteOn) ++on;
        for (; on < end; ++on) {
            std::uint8_t const pitch = events[on].pitch;
            while (off < end && !events[off].noteOn && events[off].pitch < pitch) ++off;
            if (off < end && !events[off].noteOn && events[off].pitch == pitch) {
                events[off].token = 0;  // consumed
                events[on].continuation = true;
                anyConsumed = true;
                ++off;
            }
        }
        first = end;
    }
    if (!anyConsumed) return;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (events[i].token != 0) events[kept++] = events[i];
    }
    count = kept;
}

}  // namespace tonquill
