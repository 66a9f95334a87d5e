// Every list of a window's pitch-class set (one per doubling) placed by one run: over a free bass,
// or over every note of the fixed bass, skipping placements sure to find nothing. Shared by the
// files of a window's enumeration; not installed.
#pragma once

#include <cstdint>
#include <vector>

#include "tonquill/voicing/solver/base/options.hpp"
#include "tonquill/voicing/solver/enumerate/enumeration_scratch_detail.hpp"
#include "tonquill/voicing/solver/enumerate/multiset_walk_detail.hpp"
#include "tonquill/voicing/solver/enumerate/window_run_detail.hpp"

namespace tonquill::detail {

// One window's enumeration once its request is checked: the pitch-class set (sorted, without
// repeats), the request's bass rule, and the note counts the runs place, the fixed bass counted.
struct WindowWork {
    std::vector<int> const& set;
    VoicerPortOptions const& options;
    bool bassFixed = false;
    int firstPitchClass = 0;
    std::uint16_t requiredBassMask = 0;
    std::int64_t setSize = 0;
    std::int64_t smallest = 0;
    std::int64_t largest = 0;
    bool cutOffs = false;  // placements may cut off branches that complete nothing
};

// Whether the whole enumeration stays well within the step budget, by a generous count of the
// steps it can take: then the budget cannot run out, and placements may cut off branches that
// complete nothing.
bool fitsStepBudget(WindowWork const& w, Enumeration& run);

// Readies a run to place the window's lists: the thread's placer and the run cut off branches as
// `w.cutOffs` allows, and the walker of the lists works on the run's room and budget.
MultisetWalker readyToPlace(WindowWork const& w, Enumeration& run, EnumerationBuffers& buffers);

// Every list of the set placed by `run`, over a free bass or over the fixed bass's notes.
void enumerateInto(WindowWork const& w, Enumeration& run, MultisetWalker& walker, EnumerationBuffers& buffers);

}  // namespace tonquill::detail
