// The placement of a set: every list of a window's pitch-class set (one per doubling) placed by
// one run, over a free bass or over every note of the fixed bass, skipping placements sure to find
// nothing. Shared by the files of a window's enumeration; not installed.
#pragma once

#include "tonquill/voicing/solver/enumerate/enumeration_scratch_detail.hpp"
#include "tonquill/voicing/solver/enumerate/multiset_walker_detail.hpp"
#include "tonquill/voicing/solver/enumerate/window_run_detail.hpp"

namespace tonquill::detail {

// Whether the whole enumeration stays well within the step budget, by a generous count of the
// steps it can take: then the budget cannot run out, and placements may cut off branches that
// complete nothing.
bool fitsStepBudget(CheckedRequest const& checked, WindowRun& run);

// Readies a run to place the window's lists: the thread's placer and the run cut off branches as
// `checked.cutOffs` allows, and the walker of the lists works on the run's room and budget.
MultisetWalker readyToPlace(CheckedRequest const& checked, WindowRun& run, EnumerationBuffers& buffers);

// Every list of the set placed by `run`, over a free bass or over the fixed bass's notes.
void placeSet(CheckedRequest const& checked, WindowRun& run, MultisetWalker& walker, EnumerationBuffers& buffers);

}  // namespace tonquill::detail
