// The attempt test under the temperature and the identity rules of "Modal Colors: Dark & Exotic".
// Called by the local generator once per inner position and by the substitution follower rules.
#pragma once

#include <string>
#include <vector>

#include "tonquill/theory/pitch.hpp"

namespace tonquill::local_generation_policy {

// u is a uniform value in [0, 1]: false for t <= 0 (or NaN), true for t >= 1, else u < t.
bool shouldAttemptSubstitution(float temperature, float u);

// Whether a Dark & Exotic trial keeps the template's character: its shape, its Phrygian identity
// (by mode family or subcategory), its tonic, its degree diversity, no new tonic-bII loop or
// density, and its inferred mode. On false *reason (when given) names the first broken rule;
// on true it is emptied.
//   acceptsDarkExoticTrial({"i","bII","i","iv"}, {"i","iv","i","iv"}, "", "Phrygian", Mode::Minor, &why)
//   -> false, why == "would lose Phrygian identity"
bool acceptsDarkExoticTrial(std::vector<std::string> const& baseline, std::vector<std::string> const& trial,
                            std::string const& modeFamily, std::string const& subcategory, Mode mode,
                            std::string* reason);

}  // namespace tonquill::local_generation_policy
