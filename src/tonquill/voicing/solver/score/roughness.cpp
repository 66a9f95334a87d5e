#include "tonquill/voicing/solver/score/roughness.hpp"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <utility>
#include <vector>

#include "tonquill/voicing/solver/score/harmonic_partial_table.hpp"
#include "tonquill/voicing/solver/vector/compiler.hpp"
#include "tonquill/voicing/solver/vector/paired_sums.hpp"

namespace tonquill {

namespace {

struct Partial {
    double frequency = 0.0;
    double amplitude = 0.0;
};

// Reused between calls so a computation allocates only while the lists still grow.
struct RoughnessScratch {
    std::vector<Partial> partials;
    std::vector<Partial> merged;
    std::vector<double> amplitudeByIndex;  // per distinct table frequency; read only where present
    std::vector<std::uint64_t> presentBits;  // one bit per index, for an ordered walk; 0 between calls
    std::vector<std::uint32_t> present;    // distinct indexes touched by the current voicing, ascending
};

// 1 / k for harmonics 1-11, as the partial amplitudes are defined.
constexpr double kPartialAmplitude[kHarmonicPartialCount] = {1.0 / 1,  1.0 / 2, 1.0 / 3, 1.0 / 4,  1.0 / 5, 1.0 / 6,
                                                             1.0 / 7,  1.0 / 8, 1.0 / 9, 1.0 / 10, 1.0 / 11};

// The harmonics (bit k - 1 for harmonic k) a note shares with earlier notes of its pitch class,
// by where those lie: bit j of the index for one j - 3 octaves away (-3 .. 3).
struct ReachedHarmonics {
    std::uint16_t of[128] = {};
};

constexpr ReachedHarmonics kReachedHarmonics = [] {
    ReachedHarmonics r;
    for (unsigned near = 0; near < 128; ++near) {
        std::uint32_t reached = 0;
        for (int j = 0; j < 7; ++j) {
            if ((near >> j) & 1u) reached |= harmonicsSharedAcross(j - 3);
        }
        r.of[near] = static_cast<std::uint16_t>(reached);
    }
    return r;
}();

RoughnessScratch& threadScratch() {
    thread_local RoughnessScratch scratch;
    return scratch;
}

bool allTabled(std::vector<int> const& voicing) {
    return std::all_of(voicing.begin(), voicing.end(), [](int m) { return m >= 0 && m < kHarmonicTableNotes; });
}

using detail::NoteRoughnessTables;

constinit NoteRoughnessTables gNoteTables;

double pairWeight(HarmonicPartialTables const& table, std::size_t i, std::size_t j) {
    if (i == j) return 0.0;
    if (i > j) std::swap(i, j);
    std::size_t const offset = j - i;
    if (offset > table.reach(i)) return 0.0;
    return table.pairWeights[table.pairStart[i] + offset - 1];
}

void buildNoteTables() {
    HarmonicPartialTables const& table = harmonicPartialTables();
    auto& t = gNoteTables;
    auto const amplitude = [](int k) { return 1.0 / static_cast<double>(k + 1); };
    for (int m = 0; m < kHarmonicTableNotes; ++m) {
        double numerator = 0.0;
        double energy = 0.0;
        for (int k = 0; k < kHarmonicPartialCount; ++k) {
            energy += amplitude(k) * amplitude(k);
            for (int l = k + 1; l < kHarmonicPartialCount; ++l) {
                numerator += pairWeight(table, table.distinctIndex[m][k], table.distinctIndex[m][l]) * amplitude(k) *
                             amplitude(l);
            }
        }
        t.selfNumerator[m] = numerator;
        t.selfEnergy[m] = energy;
    }

    // Per note m, what its partials weigh at every distinct frequency: `field` the curve-weighted
    // amplitudes of its partials near it, `present` its own amplitude there. A pair sum with note n
    // then reads those at n's partials: 128 x 11 reads per note instead of 128 x 121 pair weights.
    std::size_t const size = table.distinct.size();
    std::size_t widestReach = 0;
    for (std::size_t i = 0; i < size; ++i) widestReach = std::max(widestReach, table.reach(i));
    std::vector<double> field(size);
    std::vector<double> present(size);
    for (int m = 0; m < kHarmonicTableNotes; ++m) {
        std::fill(field.begin(), field.end(), 0.0);
        std::fill(present.begin(), present.end(), 0.0);
        for (int k = 0; k < kHarmonicPartialCount; ++k) {
            std::size_t const i = table.distinctIndex[m][k];
            present[i] += amplitude(k);
            std::size_t const low = i > widestReach ? i - widestReach : 0;
            std::size_t const high = std::min(size - 1, i + table.reach(i));
            for (std::size_t j = low; j <= high; ++j) field[j] += pairWeight(table, i, j) * amplitude(k);
        }
        for (int n = 0; n < kHarmonicTableNotes; ++n) {
            double numerator = 0.0;
            double energy = 0.0;
            for (int l = 0; l < kHarmonicPartialCount; ++l) {
                std::size_t const j = table.distinctIndex[n][l];
                numerator += field[j] * amplitude(l);
                energy += present[j] * amplitude(l);
            }
            t.crossNumerator[m][n] = numerator;
            t.crossEnergy[m][n] = energy;
        }
    }
}

NoteRoughnessTables const& noteTables() {
    // A guarded local static: after the first call, one load and a branch (call_once costs far more).
    [[maybe_unused]] static bool const built = (buildNoteTables(), true);
    return gNoteTables;
}

// The note tables again, laid out for the floor's paired sums (paired_sums.hpp): each entry's
// numerator and energy side by side (the pair energy already doubled, an exact scaling), so one read
// and one add take both.
using Share = detail::PairedShare;
using FloorShares = detail::PairedShareTable<kHarmonicTableNotes>;

constinit FloorShares gFloorShares = {};

// Set once the shares are built; null before, and for good when the pair table is unusable.
constinit std::atomic<FloorShares const*> gFloorSharesBuilt{nullptr};

FloorShares const* buildFloorShares() {
    NoteRoughnessTables const* const t = detail::noteRoughnessTables();
    if (!t) return nullptr;
    for (int m = 0; m < kHarmonicTableNotes; ++m) {
        gFloorShares.self[m] = Share{t->selfNumerator[m], t->selfEnergy[m]};
        gFloorShares.rowOf[m] = gFloorShares.pair[m];
        for (int n = 0; n < kHarmonicTableNotes; ++n) {
            gFloorShares.pair[m][n] = Share{t->crossNumerator[m][n], 2.0 * t->crossEnergy[m][n]};
        }
    }
    gFloorSharesBuilt.store(&gFloorShares, std::memory_order_release);
    return &gFloorShares;
}

template <detail::KernelForm Form>
double floorInForm(std::vector<int> const& voicing);

// Out of line, so that the solver's many floors after the first pay one load and a branch.
template <detail::KernelForm Form>
TONQUILL_NOINLINE double floorOnFirstUse(std::vector<int> const& voicing) {
    static FloorShares const* const shares = buildFloorShares();
    return shares != nullptr ? floorInForm<Form>(voicing) : 0.0;
}

// Numerator over energy, less the margin: sums of a few hundred non-negative terms agree to about
// 1e-13 relative in any order.
double floorOfSums(detail::PairedSums sum) {
    double const numerator = sum.first;
    double const energy = sum.second;
    if (!(energy > 0.0)) return 0.0;
    double const floor = numerator / energy * (1.0 - 1e-9);
    return floor > 0.0 ? floor : 0.0;
}

// The floor of `size` notes (`Size` of them when not 0: the usual sizes run straight through) in
// the paired sums' form `Form`, fixed here: a form read at run time inside would have the compiler
// load the shares of both forms ahead of the branch, and spill them. The order of the sums is free
// within the margin, but kept one order for every size and form. Every note is checked before any
// is read.
template <std::size_t Size, detail::KernelForm Form>
TONQUILL_NOINLINE double floorOfNotes(int const* notes, std::size_t runSize, FloorShares const& t) {
    std::size_t const size = Size != 0 ? Size : runSize;
    unsigned outside = 0;
    TONQUILL_UNROLL(16)
    for (std::size_t a = 0; a < size; ++a) outside |= static_cast<unsigned>(notes[a]);  // negative ones too
    if (outside >= static_cast<unsigned>(kHarmonicTableNotes)) return 0.0;
    return floorOfSums(detail::sumPairedShares(Form, notes, size, t));
}

template <detail::KernelForm Form>
double floorInForm(std::vector<int> const& voicing) {
    std::size_t const size = voicing.size();
    if (size < 2) return 0.0;
    FloorShares const* const shares = gFloorSharesBuilt.load(std::memory_order_acquire);
    if (shares == nullptr) [[unlikely]] return floorOnFirstUse<Form>(voicing);
    int const* const notes = voicing.data();
    switch (size) {
        case 2: return floorOfNotes<2, Form>(notes, size, *shares);
        case 3: return floorOfNotes<3, Form>(notes, size, *shares);
        case 4: return floorOfNotes<4, Form>(notes, size, *shares);
        case 5: return floorOfNotes<5, Form>(notes, size, *shares);
        case 6: return floorOfNotes<6, Form>(notes, size, *shares);
        case 7: return floorOfNotes<7, Form>(notes, size, *shares);
        case 8: return floorOfNotes<8, Form>(notes, size, *shares);
        default: return floorOfNotes<0, Form>(notes, size, *shares);
    }
}

}  // namespace

RoughnessFloor roughnessFloorIn(detail::KernelForm form) {
    // The paired sums have no wide form.
    if constexpr (detail::kVectorFormsBuilt) {
        if (form == detail::KernelForm::Narrow) return &floorInForm<detail::KernelForm::Narrow>;
    }
    return &floorInForm<detail::KernelForm::Scalar>;
}

double voicingRoughnessFloor(std::vector<int> const& voicing) {
    return roughnessFloorIn(detail::kernelForm(SolverKernel::RoughnessShares))(voicing);
}

namespace detail {

NoteRoughnessTables const* noteRoughnessTables() {
    return harmonicPartialTables().pairTableUsable ? &noteTables() : nullptr;
}

double roughnessFromPartials(std::vector<int> const& voicing) {
    auto& scratch = threadScratch();
    auto& partials = scratch.partials;
    auto& merged = scratch.merged;
    partials.clear();
    merged.clear();

    for (int midi : voicing) {
        for (int k = 1; k <= kHarmonicPartialCount; ++k) {
            double const frequency = (midi >= 0 && midi < kHarmonicTableNotes) ? harmonicPartialFrequency(midi, k)
                                                                               : harmonicPartialFrequencyUntabled(midi, k);
            partials.push_back({frequency, harmonicPartialAmplitude(k)});
        }
    }
    std::sort(partials.begin(), partials.end(),
              [](Partial const& a, Partial const& b) { return a.frequency < b.frequency; });

    for (auto const& partial : partials) {
        if (merged.empty() || std::fabs(merged.back().frequency - partial.frequency) >= kHarmonicMergeTolerance) {
            merged.push_back(partial);
        } else {
            merged.back().amplitude += partial.amplitude;
        }
    }
    if (merged.size() < 2) return -1.0;

    double energy = 0.0;
    for (auto const& partial : merged) energy += partial.amplitude * partial.amplitude;
    if (energy == 0.0) return -1.0;

    double roughness = 0.0;
    for (std::size_t i = 0; i < merged.size(); ++i) {
        for (std::size_t j = i + 1; j < merged.size(); ++j) {
            double const weight = harmonicPairCurve(merged[i].frequency, merged[j].frequency);
            if (weight < 0.0) break;  // every later partial is farther away
            roughness += weight * merged[i].amplitude * merged[j].amplitude;
        }
    }
    return roughness / energy;
}

// Distinct table frequencies lie far apart, so merging is grouping by index, and every pair's
// curve value is in the table: no transcendental call per pair. The present indexes are gathered
// in ascending order into one packed row, their summed amplitudes kept by index; the arithmetic
// and its order are those of a walk over the sparse rows.
double roughnessFromPairTable(std::vector<int> const& voicing) {
    HarmonicPartialTables const& table = harmonicPartialTables();
    if (!table.pairTableUsable || !allTabled(voicing)) return roughnessFromPartials(voicing);
    if (voicing.empty()) return -1.0;
    auto& scratch = threadScratch();
    auto& amplitudeByIndex = scratch.amplitudeByIndex;
    auto& bits = scratch.presentBits;
    auto& present = scratch.present;
    if (amplitudeByIndex.empty()) {
        amplitudeByIndex.assign(table.distinct.size(), 0.0);
        bits.assign(table.presenceWords, 0);
    }
    // Distinct indexes never repeat, so there are never more present partials than table entries;
    // one slot more for the end mark of the pair walk.
    std::size_t const most = std::min(voicing.size() * kHarmonicPartialCount, table.distinct.size()) + 1;
    if (present.size() < most) present.resize(most);

    // Amplitudes add per index in note order, as the merge of equal frequencies defines; an index
    // is read only when present, so what earlier voicings left elsewhere never matters. A note no
    // earlier one shares a partial with starts each of its sums (0 + x is x); otherwise the octaves
    // of the earlier notes of its class name the partials it adds to.
    std::uint64_t* const presence = bits.data();
    double* const amplitude = amplitudeByIndex.data();
    int lowest = kHarmonicTableNotes;
    int highest = -1;
    std::uint32_t shared = 0;
    std::uint32_t octavesOf[12];  // per pitch class in `shared`, the octaves of its notes so far
    for (int midi : voicing) {
        HarmonicPartialTables::NoteMask const& mask = table.noteMasks[midi];
        std::uint16_t const* const indexes = mask.indexes;
        std::uint64_t* const window = presence + mask.firstWord;
        std::uint32_t& octaves = octavesOf[mask.pitchClass];
        if ((shared & mask.shareBit) == 0) {
            for (int k = 0; k < kHarmonicPartialCount; ++k) amplitude[indexes[k]] = kPartialAmplitude[k];
            octaves = 1u << mask.octave;
        } else if (table.octavesLineUp) {
            std::uint32_t const reached = kReachedHarmonics.of[((octaves << 3) >> mask.octave) & 0x7fu];
            octaves |= 1u << mask.octave;
            for (int k = 0; k < kHarmonicPartialCount; ++k) {
                std::uint32_t const index = indexes[k];
                amplitude[index] = (reached >> k) & 1u ? amplitude[index] + kPartialAmplitude[k] : kPartialAmplitude[k];
            }
        } else {
            for (int k = 0; k < kHarmonicPartialCount; ++k) {
                std::uint32_t const index = indexes[k];
                bool const reached = (presence[index / 64] >> (index % 64)) & 1u;
                amplitude[index] = reached ? amplitude[index] + kPartialAmplitude[k] : kPartialAmplitude[k];
            }
        }
        shared |= mask.shareBit;
        for (std::size_t w = 0; w < HarmonicPartialTables::kNoteMaskWords; ++w) window[w] |= mask.words[w];
        lowest = std::min(lowest, midi);
        highest = std::max(highest, midi);
    }
    // Ascending frequency order without sorting: walk the set bits of the touched words (a
    // note's window starts no lower than a lower note's).
    std::size_t const firstWord = table.noteMasks[lowest].firstWord;
    std::size_t const endWord = table.noteMasks[highest].firstWord + HarmonicPartialTables::kNoteMaskWords;
    std::size_t count = 0;
    std::uint32_t* const at = present.data();
    for (std::size_t word = firstWord; word < endWord; ++word) {
        // 32-bit arithmetic: the index widens for free where it addresses memory.
        auto const base = static_cast<std::uint32_t>(word * 64);
        for (std::uint64_t w = presence[word]; w != 0; w &= w - 1) {
            at[count++] = base + static_cast<std::uint32_t>(std::countr_zero(w));
        }
        presence[word] = 0;
    }
    if (count < 2) return -1.0;

    // Past the last partial, an index above every reach ends each walk.
    at[count] = std::numeric_limits<std::uint32_t>::max();
    std::uint32_t const* const farthestOf = table.farthest;
    double const* const* const rowWeights = table.rowWeights;
    // The energy chain runs beside the pair chain (each in its own order): both are latency-bound
    // additions, so interleaved they overlap instead of running one after the other.
    double energy = 0.0;
    double roughness = 0.0;
    auto const walk = [&](auto twoEndMarks) {
        std::uint32_t const* const end = at + count;
        for (std::uint32_t const* p = at; p != end; ++p) {
            std::uint32_t const i = *p;
            std::uint32_t const farthest = farthestOf[i];
            double const* const weightsOf = rowWeights[i];  // index k's weight at k - 1
            auto const weightOf = [weightsOf](std::uint32_t k) { return weightsOf[static_cast<std::ptrdiff_t>(k) - 1]; };
            double const ai = amplitude[i];
            energy += ai * ai;
            std::uint32_t const* b = p + 1;
            std::uint32_t k0 = b[0];
            if constexpr (decltype(twoEndMarks)::value) {
                // Two terms a round while the second is in reach (the indexes ascend, so the
                // first is too); each is still added in turn.
                std::uint32_t k1 = b[1];
                while (k1 <= farthest) {
                    roughness += weightOf(k0) * ai * amplitude[k0];
                    roughness += weightOf(k1) * ai * amplitude[k1];
                    b += 2;
                    k0 = b[0];
                    k1 = b[1];
                }
                if (k0 <= farthest) roughness += weightOf(k0) * ai * amplitude[k0];
            } else {
                for (; k0 <= farthest; k0 = *++b) roughness += weightOf(k0) * ai * amplitude[k0];
            }
        }
    };
    // A second end mark fits unless every partial of the voicing is its own (the rows are sized
    // as ever, so that the heap sees the same requests).
    if (count + 1 < present.size()) {
        at[count + 1] = std::numeric_limits<std::uint32_t>::max();
        walk(std::true_type{});
    } else {
        walk(std::false_type{});
    }
    if (energy == 0.0) return -1.0;
    return roughness / energy;
}

}  // namespace detail

double voicingRoughness(std::vector<int> const& voicing, VoicerPortCacheState& caches) {
    if (voicing.size() < 2) return 0.0;
    std::uint32_t hash = 0;
    if (double const* cached = caches.roughness.get(voicing, hash)) return *cached;

    double const roughness = detail::roughnessFromPairTable(voicing);
    if (roughness < 0.0) return 0.0;  // too few partials or no energy: not worth caching
    // Nothing touched the cache since the miss, so the entry goes in without a second search.
    if (caches.roughness.capacity() != 0) caches.roughness.insertMissing(voicing, hash, roughness);
    return roughness;
}

}  // namespace tonquill
