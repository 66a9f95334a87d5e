// The pitch-class measures suggestion scores are summed from (root motion, voice leading, colours, ...).
// Called by the suggestion scorer and the per-request context cache.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "tonquill/theory/chord.hpp"
#include "tonquill/theory/quality_family.hpp"

namespace tonquill {

// (root + interval) mod 12 per interval, each pitch class once, in interval order.
std::vector<PitchClass> chordPitchClassList(Chord const& chord);
// By (to - from) mod 12: 0 -> 0.1, 2 -> 0.15, 5 -> 0.3, 7 -> 0.25, 10 -> 0.15, else 0.
double rootMotionScore(PitchClass from, PitchClass to);
// Guide tones of a moving into b; 0 when the chords share more than three quarters of their tones.
double voiceLeadingBonus(Chord const& a, Chord const& b);
// Weighted common, semitone and whole-tone moves from a's tones to b's, at most 0.08.
double toneMotionScore(Chord const& a, Chord const& b, double wCommon, double wSemitone, double wWhole);
// w scaled down as a's tones lie further from b's on average and as the sizes differ.
double voiceProximityScore(Chord const& a, Chord const& b, double w);
double commonToneScore(Chord const& a, Chord const& b, double w, double cap);
// The family of a target's quality text as the scorer reads it: Major, Minor, Dominant for a
// seventh, extended or suspended text, Other.
QualityFamily targetQualityFamily(std::string_view text);
// The family of a quality symbol of a short list: Major, Minor, Dominant or Other.
QualityFamily listedQualityFamily(std::string_view symbol);
// The class number of a family read by the two above: 0 major, 1 minor, 2 dominant, 3 other.
int suggestionFamilyClass(QualityFamily family);
// suggestionFamilyClass of targetQualityFamily: 0 major, 1 minor, 2 seventh/extended/suspended, 3 other.
int qualityFamilyClass(std::string_view text);
// suggestionFamilyClass of listedQualityFamily: 0 major, 1 minor, 2 dominant, 3 other.
int qualityListClass(std::string_view symbol);
// The intervals without 0, 4, 7, 10 (and without 5 next to a major third).
std::vector<int> colorIntervals(Chord const& chord);
std::optional<PitchClass> firstPresentTone(Chord const& chord, std::vector<int> const& intervals);
bool hasSemitoneNeighbour(PitchClass x, std::vector<PitchClass> const& list);
bool hasStepNeighbour(PitchClass x, std::vector<PitchClass> const& list);

}  // namespace tonquill
