// The rules that decide whether a chord-corpus follower may replace one inner chord of a template.
// Called by the local generator once per follower of an attempted position.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "tonquill/generation/local/genre.hpp"
#include "tonquill/theory/pitch.hpp"

namespace tonquill {

// What the rules see of one position of the working progression.
struct SubstitutionFollowerContext {
    std::vector<std::string> const& working;   // the progression as it now stands
    std::size_t position = 1;                  // an inner position: both neighbours exist
    std::vector<std::string> const& baseline;  // the chosen template's tokens before substitution
    Mode mode = Mode::Major;                   // of the generation key
    GenreRules rules = GenreRules::Plain;      // the genre's own rules (genre.hpp)
    // Dark & Exotic only: the template's vocabulary (may be null), mode family and subcategory.
    std::unordered_set<std::string> const* vocabulary = nullptr;
    std::string const* modeFamily = nullptr;
    std::string const* subcategory = nullptr;
    // Light & Dreamy only: the template mode's pitch classes above the tonic (bit n for n
    // semitones); 0 checks nothing. Followers are read in a key of this mode and minor scale.
    std::uint16_t modeTones = 0;
    MinorScaleType minorScaleType = MinorScaleType::Natural;
};

// The pitch classes of a Light & Dreamy mode family ("Dorian", "Lydian", "Mixolydian"), bit n for
// n semitones above the tonic; 0 for a family without a fixed scale.
std::uint16_t modeFamilyTones(std::string const& modeFamily, std::string const& subcategory);

// True when the follower passes every rule. On rejection *reason (when given) holds the text of
// the Dark & Exotic vocabulary or trial rule that refused it, and stays empty for the shared and
// genre rules (the Light & Dreamy mode rule among them).
bool evaluateSubstitutionFollower(std::string const& follower, SubstitutionFollowerContext const& context,
                                  std::string* reason);

}  // namespace tonquill
