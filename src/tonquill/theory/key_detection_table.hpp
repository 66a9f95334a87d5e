// Constant weight tables of the key scorer (chord-tone weights, degree-sequence log-likelihoods).
// Read only by key_detection.cpp; the data lives in key_detection_table.cpp.
#pragma once

#include <array>

namespace tonquill::detail {

// Indexed [mode family: 0 major, 1 minor][scale degree 0-7, 0 = outside the scale].
using DegreeRowByMode = std::array<std::array<double, 8>, 2>;
// Indexed [mode family][scale degree 0-7][family code or next degree 0-7].
using DegreeMatrixByMode = std::array<std::array<std::array<double, 8>, 8>, 2>;

// By chord interval modulo 12.
extern std::array<double, 12> const kChordToneWeights;
extern DegreeRowByMode const kStartDegreeLogWeights;
extern DegreeRowByMode const kEndDegreeLogWeights;
extern DegreeRowByMode const kDegreeLogWeights;
extern DegreeMatrixByMode const kDegreeFamilyLogWeights;
extern DegreeMatrixByMode const kDegreeTransitionLogWeights;

}  // namespace tonquill::detail
