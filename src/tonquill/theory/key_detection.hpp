// Key detection over a chord list (36 scored candidates) and the quality-family classification.
// Called through Key::detect by the key request, the local generator and the document session.
#pragma once

#include <string_view>
#include <vector>

#include "tonquill/theory/chord.hpp"
#include "tonquill/theory/pitch.hpp"
#include "tonquill/theory/quality_family.hpp"

namespace tonquill {

struct KeyDetectionResult {
    Key key;
    double score = 0.0;
    double confidence = 0.0;  // 0-1, the lead over the runner-up
};

struct ScoredKeyCandidate {
    Key key;
    double score = 0.0;
};

// Best of the 36 candidate keys; an empty list gives C major, score 0, confidence 0.
// A negative, NaN or infinite weight silences its chord without removing it from the list.
KeyDetectionResult detectKeyDetailed(std::vector<WeightedChordLike> const& chords);

// The family of a quality text as written, without normalisation (the first rule that applies).
//
//   qualityFamilyOf("m7b5") == QualityFamily::HalfDiminished;  qualityFamilyOf("M7") == QualityFamily::Other
QualityFamily qualityFamilyOf(std::string_view quality);
// qualityFamilyOf as its code: 0 major, 1 minor, 2 dominant, 3 diminished, 4 half-diminished,
// 5 augmented, 6 suspended, 7 other.
int qualityFamilyCode(std::string_view quality);
bool isMajorSeventhFamilyQuality(std::string_view quality);
bool isHalfDiminishedQuality(std::string_view quality);
bool isDiminishedQualityText(std::string_view quality);
bool isAugmentedQualityText(std::string_view quality);

// Internal: reached by Tonquill's own code and tests only; not part of the public interface (docs/cpp.md).
namespace detail {
// Score of one candidate key against the list, as ranked by detectKeyDetailed.
ScoredKeyCandidate scoreKeyCandidate(std::vector<WeightedChordLike> const& chords, Key const& key);
}  // namespace detail

}  // namespace tonquill
