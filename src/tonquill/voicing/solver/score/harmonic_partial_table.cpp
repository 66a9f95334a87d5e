#include "tonquill/voicing/solver/score/harmonic_partial_table.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace tonquill {

namespace {

constinit HarmonicPartialTables gTables;

// 12 * log2(k) for harmonics 1-11.
std::array<double, kHarmonicPartialCount> const& harmonicOffsets() {
    static std::array<double, kHarmonicPartialCount> const offsets = [] {
        std::array<double, kHarmonicPartialCount> values{};
        for (int k = 1; k <= kHarmonicPartialCount; ++k) values[k - 1] = 12.0 * std::log2(static_cast<double>(k));
        return values;
    }();
    return offsets;
}

// Rounding to six decimals makes harmonics an exact number of octaves apart land on one value.
double partialFrequency(double midi, int harmonic) {
    double const pitch = std::round((harmonicOffsets()[harmonic - 1] + midi) * 1000000.0) / 1000000.0;
    return 440.0 * std::pow(2.0, (pitch - 69.0) / 12.0);
}

void buildTables() {
    auto& t = gTables;
    for (auto& row : t.frequencies) std::fill(std::begin(row), std::end(row), 0.0);
    for (int m = 0; m < kHarmonicTableNotes; ++m) {
        for (int k = 1; k <= kHarmonicPartialCount; ++k) t.frequencies[m][k - 1] = partialFrequency(m, k);
    }

    for (auto const& row : t.frequencies) t.distinct.insert(t.distinct.end(), std::begin(row), std::end(row));
    std::sort(t.distinct.begin(), t.distinct.end());
    t.distinct.erase(std::unique(t.distinct.begin(), t.distinct.end()), t.distinct.end());
    t.pairTableUsable = true;
    for (std::size_t i = 1; i < t.distinct.size(); ++i) {
        if (t.distinct[i] - t.distinct[i - 1] < kHarmonicMergeTolerance) t.pairTableUsable = false;
    }
    for (int m = 0; m < kHarmonicTableNotes; ++m) {
        for (int k = 0; k < kHarmonicPartialCount; ++k) {
            auto const at = std::lower_bound(t.distinct.begin(), t.distinct.end(), t.frequencies[m][k]);
            t.distinctIndex[m][k] = static_cast<std::uint16_t>(at - t.distinct.begin());
        }
    }
    t.presenceWords = (t.distinct.size() + 63) / 64 + HarmonicPartialTables::kNoteMaskWords;
    for (int m = 0; m < kHarmonicTableNotes; ++m) {
        auto& mask = t.noteMasks[m];
        mask.firstWord = static_cast<std::uint32_t>(t.distinctIndex[m][0] / 64);
        for (int k = 0; k < kHarmonicPartialCount; ++k) {
            std::size_t const index = t.distinctIndex[m][k];
            std::size_t const word = index / 64 - mask.firstWord;
            if (word >= HarmonicPartialTables::kNoteMaskWords) {
                t.pairTableUsable = false;  // wider than a window: only the direct evaluation is safe
                continue;
            }
            mask.words[word] |= std::uint64_t{1} << (index % 64);
        }
    }

    // Each index's first partial (note and harmonic); every later one there must be the same
    // pitch class and frequency by the octave rule, and every pair the rule names must share an
    // index. Arrays on the stack: a heap block here would move every later one.
    auto const octaveOf = [](int m) { return m / 12; };
    std::array<std::int16_t, HarmonicPartialTables::kMostDistinct> firstNote;
    std::array<std::int16_t, HarmonicPartialTables::kMostDistinct> firstHarmonic;
    firstNote.fill(-1);
    bool lineUp = true;
    for (int m = 0; m < kHarmonicTableNotes; ++m) {
        for (int k = 1; k <= kHarmonicPartialCount; ++k) {
            std::size_t const index = t.distinctIndex[m][k - 1];
            if (k > 1 && index <= t.distinctIndex[m][k - 2]) lineUp = false;  // a note reaches an index once
            if (firstNote[index] < 0) {
                firstNote[index] = static_cast<std::int16_t>(m);
                firstHarmonic[index] = static_cast<std::int16_t>(k);
                continue;
            }
            int const n = firstNote[index];
            if (n % 12 != m % 12 || (k << octaveOf(m)) != (firstHarmonic[index] << octaveOf(n))) lineUp = false;
        }
    }
    for (int n = 0; n < kHarmonicTableNotes; ++n) {
        for (int octaves = -3; octaves <= 3; ++octaves) {
            int const m = n + 12 * octaves;
            if (octaves == 0 || m < 0 || m >= kHarmonicTableNotes) continue;
            std::uint32_t const shared = harmonicsSharedAcross(octaves);
            for (int k = 1; k <= kHarmonicPartialCount; ++k) {
                if (!((shared >> (k - 1)) & 1u)) continue;
                int const other = octaves > 0 ? k >> octaves : k << -octaves;  // m's harmonic there
                if (t.distinctIndex[n][k - 1] != t.distinctIndex[m][other - 1]) lineUp = false;
            }
        }
    }
    t.octavesLineUp = lineUp;
    for (int m = 0; m < kHarmonicTableNotes; ++m) {
        auto& mask = t.noteMasks[m];
        std::copy(std::begin(t.distinctIndex[m]), std::end(t.distinctIndex[m]), mask.indexes);
        mask.pitchClass = static_cast<std::uint8_t>(m % 12);
        mask.octave = static_cast<std::uint8_t>(octaveOf(m));
        mask.shareBit = lineUp ? 1u << (m % 12) : 1u;
    }

    t.pairStart.reserve(t.distinct.size() + 1);
    for (std::size_t i = 0; i < t.distinct.size(); ++i) {
        t.pairStart.push_back(static_cast<std::uint32_t>(t.pairWeights.size()));
        for (std::size_t j = i + 1; j < t.distinct.size(); ++j) {
            double const weight = harmonicPairCurve(t.distinct[i], t.distinct[j]);
            if (weight < 0.0) break;  // the curve only widens the gap for higher partners
            t.pairWeights.push_back(weight);
        }
    }
    t.pairStart.push_back(static_cast<std::uint32_t>(t.pairWeights.size()));
    for (std::size_t i = 0; i < t.distinct.size(); ++i) {
        t.farthest[i] = static_cast<std::uint32_t>(i + t.reach(i));
        // A row start below the first weight would leave the array: then only the direct evaluation.
        if (t.pairStart[i] < i) t.pairTableUsable = false;
        t.rowWeights[i] = t.pairWeights.data() + (t.pairStart[i] >= i ? t.pairStart[i] - i : 0);
    }
}

HarmonicPartialTables const& tables() {
    // A guarded local static: after the first call, one load and a branch (call_once costs far more).
    [[maybe_unused]] static bool const built = (buildTables(), true);
    return gTables;
}

}  // namespace

void buildHarmonicPartialTables() { tables(); }

double harmonicPartialFrequency(int midi, int harmonic) {
    if (midi < 0 || midi >= kHarmonicTableNotes || harmonic < 1 || harmonic > kHarmonicPartialCount) {
        return harmonicPartialFrequencyUntabled(midi, harmonic);
    }
    return tables().frequencies[midi][harmonic - 1];
}

double harmonicPartialFrequencyUntabled(int midi, int harmonic) {
    // Far outside the MIDI range the pitch is held at +-1024 semitones so frequencies stay finite
    // and normal; such notes are never heard, they only must not break the arithmetic.
    double const pitch = std::clamp(static_cast<double>(midi), -1024.0, 1024.0);
    return partialFrequency(pitch, std::clamp(harmonic, 1, kHarmonicPartialCount));
}

double harmonicPartialAmplitude(int harmonic) {
    return 1.0 / static_cast<double>(std::clamp(harmonic, 1, kHarmonicPartialCount));
}

HarmonicPartialTables const& harmonicPartialTables() { return tables(); }

double harmonicPairCurve(double lowFrequency, double highFrequency) {
    double const bandwidth = 1.72 * std::exp(0.65 * std::log((lowFrequency + highFrequency) * 0.5));
    double const x = (highFrequency - lowFrequency) / bandwidth;
    if (x > 1.2) return -1.0;
    double const y = 4.0 * x;
    double const g = y * std::exp(1.0 - y);
    return g * g;
}

}  // namespace tonquill
