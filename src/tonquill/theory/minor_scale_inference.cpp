/*
 * Decides, for a minor key, whether its chords point to the melodic minor scale by matching each
 * chord's quality text against fixed lists for each scale degree. degreeOf places a chord's root
 * on a degree of the key, or on the melodic minor's raised sixth or seventh. evidenceFor gives
 * that degree's two lists and their point values. inferMinorScaleType sums the points for each
 * side over the whole chord list.
 */
#include "tonquill/theory/minor_scale_inference.hpp"

#include <algorithm>
#include <array>
#include <string_view>

#include "tonquill/theory/diatonic_chords.hpp"

namespace tonquill {
namespace {

// Points are added once per chord whose quality text is in the matching list; both lists are
// checked on their own, so one chord could score for either side.
struct DegreeEvidence {
    std::vector<std::string_view> melodicTexts;
    int melodicPoints;
    std::vector<std::string_view> naturalTexts;
    int naturalPoints;
};

// By degree 1-7; degrees 3 and 5 say nothing. Texts match whole and byte for byte.
DegreeEvidence const& evidenceFor(int degree) {
    static std::array<DegreeEvidence, 7> const table{{
        {{"mM7", "mM9", "mMaj7", "mMaj9"}, 3, {"m", "m7", "m6", "m69", "madd9"}, 1},
        {{"m", "m7", "m9", "m11"}, 2, {"dim", "m7b5"}, 2},
        {{}, 0, {}, 0},
        {{"7", "9", "11", "13", "7sus4"}, 2, {"m", "m7", "m9", "m11"}, 2},
        {{}, 0, {}, 0},
        {{"dim", "m7b5"}, 2, {"", "6", "69", "maj7", "add9"}, 2},
        {{"dim", "m7b5"}, 2, {"", "7", "maj7"}, 1},
    }};
    return table[static_cast<std::size_t>(degree - 1)];
}

bool listed(std::vector<std::string_view> const& texts, std::string_view text) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// The root's degree in the key's own scale; failing that, the raised sixth or seventh.
int degreeOf(Key const& key, PitchClass root) {
    for (int degree = 1; degree <= 7; ++degree) {
        if (key.diatonicChord(degree, false).root == root) return degree;
    }
    Key melodic = key;
    melodic.minorScaleType = MinorScaleType::Melodic;
    for (int degree : {6, 7}) {
        if (melodic.diatonicChord(degree, false).root == root) return degree;
    }
    // A root on neither scale gets 0, which the caller skips, so evidenceFor only ever sees
    // degrees 1-7.
    return 0;
}

}  // namespace

MinorScaleType inferMinorScaleType(Key const& key, std::vector<ChordLike> const& chords,
                                   MinorScaleType requested) {
    if (key.mode != Mode::Minor) return key.minorScaleType;
    if (chords.empty()) return requested;
    long long melodicEvidence = 0;
    long long naturalEvidence = 0;
    for (ChordLike const& chord : chords) {
        int const degree = degreeOf(key, chord.root);
        if (degree == 0) continue;
        DegreeEvidence const& evidence = evidenceFor(degree);
        if (listed(evidence.melodicTexts, chord.quality)) melodicEvidence += evidence.melodicPoints;
        if (listed(evidence.naturalTexts, chord.quality)) naturalEvidence += evidence.naturalPoints;
    }
    // Ties go to requested. A degree-1 "mM7" adds 3 melodic points and a degree-4 "m" adds 2
    // natural points, so 3 > 2 gives Melodic; one more degree-4 "m" makes it 3 against 4 and
    // returns requested.
    return melodicEvidence > naturalEvidence ? MinorScaleType::Melodic : requested;
}

}  // namespace tonquill
