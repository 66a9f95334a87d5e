// One feature's coefficient read by its name instead of a bare index. Used by the scorer and the
// solver wherever a single coefficient enters a term.
#pragma once

#include <cstddef>

#include "tonquill/voicing/solver/scoring.hpp"

namespace tonquill {

//   coefficient(scorer.coefficients(), VoicerPortFeature::Roughness)  // the same value as c[7]
constexpr double coefficient(VoicerPortCoefficients const& c, VoicerPortFeature feature) {
    return c[static_cast<std::size_t>(feature)];
}

}  // namespace tonquill
