#include "tonquill/generation/corpus/chord_tone_letters.hpp"

#include <algorithm>
#include <cstdlib>

#include "tonquill/theory/pitch.hpp"

namespace tonquill {

namespace {

// Letter steps of the intervals as the quality table writes them (0-23 semitones): compound
// intervals name their extension (13 is the flat ninth, 18 the sharp eleventh).
int letterStepOfInterval(int interval, ChordQuality const& quality) {
    auto const has = [&](int i) {
        return std::find(quality.intervals.begin(), quality.intervals.end(), i) != quality.intervals.end();
    };
    switch (interval % 24) {
        case 0: case 12: return 0;
        case 1: case 2: case 13: case 14: case 15: return 1;
        case 3: case 4: case 16: return 2;
        case 5: case 17: case 18: return 3;
        case 6: case 7: case 8: case 19: return 4;
        // A sixth, unless it stands for the diminished seventh (a flat fifth and no seventh above it).
        case 9: return has(6) && !has(7) && !has(10) && !has(11) ? 6 : 5;
        case 20: case 21: return 5;
        default: return 6;
    }
}

}  // namespace

std::optional<int> chordToneLetterStep(ChordQuality const& quality, int semitones) {
    for (int const interval : quality.intervals) {
        if (pitchClassOfSemitones(interval) == pitchClassOfSemitones(semitones)) return letterStepOfInterval(interval, quality);
    }
    return std::nullopt;
}

int alterationOnDegree(Key const& key, PitchClass pc, int degree) {
    return pitchClassOfSemitones(pc - key.tonic - key.scaleIntervals()[static_cast<std::size_t>(degree)] + 6) - 6;
}

std::optional<FunctionalDegreePlacement> chordToneBassPlacement(ChordLike const& chord, RomanAnalysisKey const& key,
                                                                std::optional<bool> preferFlats) {
    if (!chord.bass || *chord.bass == chord.root) return std::nullopt;
    auto const quality = ChordQuality::fromSymbol(chord.quality);
    if (!quality) return std::nullopt;
    auto const step = chordToneLetterStep(*quality, *chord.bass - chord.root);
    if (!step || *step == 0) return std::nullopt;
    auto const root = placePitchClassInKey(key, chord.root, preferFlats);
    if (!root) return std::nullopt;
    int const bassDegree = (root->degree + *step) % 7;
    // Two semitones off the scale on that letter (B/F𝄪) reads worse than the usual spelling.
    if (std::abs(alterationOnDegree(key.key, *chord.bass, bassDegree)) >= 2) return std::nullopt;
    return FunctionalDegreePlacement{root->degree, bassDegree, true};
}

}  // namespace tonquill
