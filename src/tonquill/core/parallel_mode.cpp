/*
 * Moves one chord between the two modes of a tonic, working on pitch classes. A root found in the
 * old key's scale shifts by the difference between the two scales on its degree, unless the
 * subtonic rule keeps it, and its quality is rebuilt for that degree. A slash bass first follows
 * the chord-tone role it had in the original chord; failing that, it shifts like a root. The moved
 * chord is then spelled in the analysis key and turned into its Roman numeral.
 */
#include "tonquill/core/parallel_mode.hpp"

#include <cstddef>

#include "tonquill/core/parallel_mode_quality.hpp"
#include "tonquill/core/parallel_mode_roles.hpp"
#include "tonquill/theory/pitch.hpp"
#include "tonquill/theory/roman_rendering.hpp"

namespace tonquill {

namespace {

// Index 0-6 of a pitch class in the key's scale, or -1.
int scaleIndex(Key const& key, PitchClass pc) {
    // The distance above the tonic goes through pitchClassOfSemitones so that it can be compared
    // with the scale's intervals.
    int const relative = pitchClassOfSemitones(pc - key.tonic);
    auto const& scale = key.scaleIntervals();
    for (std::size_t k = 0; k < scale.size(); ++k) {
        if (scale[k] == relative) return static_cast<int>(k);
    }
    return -1;
}

// The pitch class moved by the difference of the two scales on degree index k.
PitchClass moveByScaleStep(PitchClass pc, ParallelModeContext const& context, int k) {
    auto const index = static_cast<std::size_t>(k);
    // For C minor to C major on degree 3, the intervals differ by one semitone, so Eb moves to E.
    // On degree 1 the step is 0.
    int const step = context.newKey.scaleIntervals()[index] - context.oldKey.scaleIntervals()[index];
    return static_cast<PitchClass>(pitchClassOfSemitones(pc + step));
}

}  // namespace

std::optional<std::string> transformChordToParallelMode(ParallelModeContext const& context, Chord const& chord,
                                                        PitchClass& root, std::string& quality,
                                                        std::optional<PitchClass>& bass) {
    std::optional<ChordToneRole> bassRole;
    // The role is taken from the chord before root and quality change: G under Eb is the third.
    if (chord.bass) bassRole = chordToneRoleOfPitchClass(chord, *chord.bass);

    int const k = scaleIndex(context.oldKey, root);
    // A root outside the old scale keeps both its root and its quality; only its bass may still
    // move.
    if (k >= 0) {
        int const degree = k + 1;
        auto const parsed = ChordQuality::fromSymbol(quality);
        // A quality text with no known parse never counts as kept, so its root moves.
        bool const keep = parsed && keepsSubtonicChord(*parsed, context.oldKey.mode, context.oldKey.minorScaleType,
                                                       context.newKey.mode, degree);
        if (!keep) root = moveByScaleStep(root, context, k);
        // The quality is rebuilt even when the root is kept, and rebuildParallelQuality returns a
        // kept subtonic chord unchanged.
        quality = rebuildParallelQuality(quality, context.oldKey, context.newKey, degree);
    }

    if (bass) {
        std::optional<PitchClass> roleBass;
        if (bassRole) roleBass = pitchClassOfChordToneRole(root, quality, *bassRole);
        // A bass that was a chord tone becomes the same tone of the moved chord: Eb/G becomes E
        // minor, whose third is G, so the bass stays G.
        if (roleBass) {
            bass = roleBass;
        } else if (int const j = scaleIndex(context.oldKey, *bass); j >= 0) {
            bass = moveByScaleStep(*bass, context, j);
        }
    }

    // The bass is left out of the spelling, so the numeral has no slash part. When this returns
    // none, root, quality and bass have already been changed.
    auto const spelled = spellChordSymbolInKey(context.analysisKey, root, quality, std::nullopt, true, std::nullopt);
    if (!spelled) return std::nullopt;
    return deriveRomanNumeralForSymbol(*spelled, context.analysisKey);
}

}  // namespace tonquill
