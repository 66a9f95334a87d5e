// Final order of rendered note lists and the legato merge of notes held across slot boundaries.
// Used by the phrase renderer.
#pragma once

#include <vector>

#include "tonquill/performance/rendered_phrase.hpp"

namespace tonquill {

// Sorts by start; notes whose starts lie within 0.0001 beat of a run's first note count as
// simultaneous and are ordered by pitch, then by duration (again in runs of 0.0001), then by
// velocity. Exact start and duration break the remaining ties, so the order is reproducible.
void sortRenderedNotes(std::vector<RenderedPerformanceNote>& notes);

// Ties same-pitch notes across the slot boundaries (ascending). At each boundary b, a note whose
// hit lies within 0.0001 of b (taken in list order) is absorbed by the same-pitch note that
// starts before b - 0.0001 and ends within 0.0001 of b (greatest start; the earliest in the list
// on equal starts): that note is lengthened to cover it and the absorbed note is removed.
// Indexed by hit start and by (pitch, end), so a big phrase costs O(n log n), not a list scan
// per boundary.
void mergeLegatoRenderedNotes(std::vector<RenderedPerformanceNote>& notes, std::vector<double> const& boundaries);

}  // namespace tonquill
