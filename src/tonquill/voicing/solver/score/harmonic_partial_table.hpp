// The process-wide tables of harmonic partials (11 harmonics of every MIDI note, built once): their
// frequencies and amplitudes, and the dissonance weight of every close pair of distinct partial
// frequencies. Read by the roughness measure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tonquill {

inline constexpr int kHarmonicPartialCount = 11;
inline constexpr int kHarmonicTableNotes = 128;
// Partials closer than this count as one (their amplitudes add).
inline constexpr double kHarmonicMergeTolerance = 1e-9;

// Builds the tables once per process; later and concurrent calls wait for, then reuse, that build.
void buildHarmonicPartialTables();

// Frequency in Hz of harmonic k (1-11) of MIDI note m (0-127); builds the tables on first use.
// The pitch is rounded to six decimals first, so partials whole octaves apart are identical.
double harmonicPartialFrequency(int midi, int harmonic);

// The same formula without the table, for notes outside 0-127 (pitch kept finite for any int).
double harmonicPartialFrequencyUntabled(int midi, int harmonic);

// 1 / k.
double harmonicPartialAmplitude(int harmonic);

// The tables behind the functions above, for the roughness measure's inner loop.
struct HarmonicPartialTables {
    double frequencies[kHarmonicTableNotes][kHarmonicPartialCount] = {};
    // Index of each partial's frequency in `distinct`: equal frequencies share an index.
    std::uint16_t distinctIndex[kHarmonicTableNotes][kHarmonicPartialCount] = {};
    // The frequencies without repeats, ascending; they lie far more than the merge tolerance apart.
    std::vector<double> distinct;
    // Pair weights g^2 between distinct frequency i and i + offset, offsets 1 .. reach(i), stored at
    // pairWeights[pairStart[i] + offset - 1]: exactly the pairs within 1.2 critical bandwidths,
    // computed with the same arithmetic as a direct evaluation. pairStart has one extra entry.
    std::vector<std::uint32_t> pairStart;
    std::vector<double> pairWeights;
    // Per distinct frequency i, what a walk over its pairs reads: the highest index it pairs with
    // (i + reach(i)), and where its weights start less i places, so that index k's weight (i < k <=
    // farthest[i]) is rowWeights[i][k - 1]. Fixed arrays, so they take no heap block.
    static constexpr std::size_t kMostDistinct = std::size_t{kHarmonicTableNotes} * kHarmonicPartialCount;
    std::uint32_t farthest[kMostDistinct] = {};
    double const* rowWeights[kMostDistinct] = {};
    // Each note's partials as presence bits over the distinct indexes (bit i % 64 of word i / 64),
    // for the words firstWord .. firstWord + kNoteMaskWords - 1: a note's 11 partials span at most
    // five words. presenceWords is the size of a presence set that holds any note's window. Beside
    // them, what gathering a voicing's partials reads of the note: its indexes (as distinctIndex),
    // and, when `octavesLineUp`, its pitch class (as shareBit) and octave: then two notes share a
    // partial's index only as harmonicsSharedAcross says, and otherwise every shareBit is 1.
    static constexpr std::size_t kNoteMaskWords = 6;
    struct NoteMask {
        std::uint64_t words[kNoteMaskWords] = {};
        std::uint32_t firstWord = 0;
        std::uint32_t shareBit = 1;
        std::uint16_t indexes[kHarmonicPartialCount] = {};
        std::uint8_t pitchClass = 0;
        std::uint8_t octave = 0;
    };
    NoteMask noteMasks[kHarmonicTableNotes] = {};
    std::size_t presenceWords = 0;
    bool octavesLineUp = false;  // see NoteMask
    // True when no two distinct frequencies lie within the merge tolerance, so that merging is
    // grouping by index and the pair weights can stand in for a direct evaluation (and every note's
    // partials fit its presence window).
    bool pairTableUsable = false;

    std::size_t reach(std::size_t index) const { return pairStart[index + 1] - pairStart[index]; }
};

// The harmonics (bit k - 1 for harmonic k) of a note that another note `octaves` octaves above it
// (below it when negative) has too: harmonic k of the one and k' of the other meet when
// k = k' x 2^octaves. All of them at 0 octaves; none beyond three octaves, with 11 harmonics.
constexpr std::uint32_t harmonicsSharedAcross(int octaves) {
    std::uint32_t shared = 0;
    for (int k = 1; k <= kHarmonicPartialCount; ++k) {
        bool const lines = octaves >= 0 ? octaves <= 3 && k % (1 << octaves) == 0
                                        : octaves >= -3 && k * (1 << -octaves) <= kHarmonicPartialCount;
        if (lines) shared |= 1u << (k - 1);
    }
    return shared;
}

// Built once per process (with the frequency table).
HarmonicPartialTables const& harmonicPartialTables();

// The dissonance curve g^2 for two partial frequencies f_low <= f_high, or a negative value when they
// are more than 1.2 bandwidths apart.
double harmonicPairCurve(double lowFrequency, double highFrequency);

}  // namespace tonquill
