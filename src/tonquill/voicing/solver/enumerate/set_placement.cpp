#include "tonquill/voicing/solver/enumerate/set_placement_detail.hpp"

#include <algorithm>
#include <cstddef>
#include <limits>

#include "tonquill/voicing/solver/enumerate/step_limit_detail.hpp"
#include "tonquill/voicing/solver/enumerate/window_run_inline.hpp"

namespace tonquill::detail {

namespace {

// C(n, k) as a double (large values only need to compare as large).
double binomial(std::int64_t n, std::int64_t k) {
    if (k < 0 || k > n) return 0.0;
    double value = 1.0;
    for (std::int64_t i = 1; i <= k; ++i) value = value * static_cast<double>(n - k + i) / static_cast<double>(i);
    return value;
}

// More steps than any placement of `notes` pitch classes on `bases` grid notes each can take
// without cut-offs: its setup plus, per depth, every option of every node above.
double placementStepCeiling(std::int64_t notes, std::int64_t bases) {
    double total = static_cast<double>(notes) * static_cast<double>(bases + 1);
    double level = 1.0;
    for (std::int64_t i = 0; i < notes; ++i) {
        level *= static_cast<double>(bases);
        total += level;
    }
    return total;
}

// Every list of the set (one per doubling) placed with a free bass.
void placeSetOverFreeBass(CheckedRequest const& checked, WindowRun& run, MultisetWalker& walker) {
    std::uint16_t const requiredBassMask = checked.request.requiredBassMask;
    if (!checked.request.options.allowDoubling) {
        run.placeListOverFreeBass(checked.set, requiredBassMask);
        return;
    }
    for (std::int64_t n = checked.smallest; n <= checked.largest && !run.stopped(); ++n) {
        walker.walk(checked.set, static_cast<std::size_t>(n - checked.setSize), [&](std::vector<int> const& list) {
            run.placeListOverFreeBass(list, requiredBassMask);
            return !run.stopped();
        });
    }
}

// Every list of the upper classes placed over every note of the fixed bass.
void placeSetOverFixedBass(CheckedRequest const& checked, WindowRun& run, MultisetWalker& walker,
                           EnumerationBuffers& buffers) {
    std::vector<int> const& set = checked.set;
    int const firstPitchClass = checked.request.firstPitchClass;
    bool const allowDoubling = checked.request.options.allowDoubling;
    std::vector<int>& upper = buffers.upper;
    upper.assign(set.begin(), set.end());
    upper.erase(std::find(upper.begin(), upper.end(), firstPitchClass));
    std::vector<std::int64_t>& basses = buffers.basses;
    run.bassNotes(firstPitchClass, basses);
    std::vector<std::uint16_t>& reachable = buffers.reachable;
    reachable.clear();
    for (std::int64_t bass : basses) reachable.push_back(run.classesAboveBass(bass));
    // One bass per grid octave at most: the bits of every window fit here (made on first use).
    BitsAbove bits[kBitBasses];
    bool made[kBitBasses] = {};
    bool const bitWalk = run.bitWalk() && basses.size() <= kBitBasses;
    // Many lists (doublings) repay counting each bass's room once: placements sure to find
    // nothing are then skipped. An uncounted walk without a bound spends nothing past the
    // setup on a placement that finds nothing, so skipping one changes nothing else. (Sets
    // of more than 12 classes, only possible off 0-11, are left as they are.)
    bool const skipHopeless =
        checked.cutOffs && allowDoubling && checked.largest > checked.setSize && set.size() <= 12;
    // Every entry read is written first: the rooms only grow, unset.
    std::vector<RoomAbove>& rooms = buffers.rooms;
    if (skipHopeless) {
        std::uint8_t notes[12] = {};  // per index of the set: the most any window above a bass holds
        if (rooms.size() < basses.size()) rooms.resize(basses.size());
        for (std::size_t b = 0; b < basses.size(); ++b) run.roomAbove(basses[b], rooms[b], notes);
        // A class doubled past what the window above every bass holds (the upper classes
        // already take one note) leaves every placement of the list sure to find nothing:
        // the walk need not make those lists, unless a bound may come to cut placements.
        // Only lists with two doublings or more are many enough to repay the limit.
        if (!run.mayStream() && checked.largest - checked.setSize >= 2) {
            std::int64_t most[12];
            for (std::size_t i = 0; i < set.size(); ++i) {
                int const pc = set[i];
                most[i] = pc < 0 || pc >= 12 ? std::numeric_limits<std::int64_t>::max()
                          : pc == firstPitchClass ? notes[i]
                                                  : notes[i] - 1;
            }
            walker.limit(most);
        }
    }
    // kHopeless: placements sure to find nothing are skipped (see skipHopeless).
    auto placeListOverEveryBass = [&]<bool kHopeless>(std::vector<int> const& list) {
        // Classes outside 0-11 are never ruled out here.
        std::uint16_t needed = 0;
        std::uint8_t repeats[12] = {};
        bool offClasses = false;
        for (int pc : list) {
            if (pc >= 0 && pc < 12) {
                needed |= static_cast<std::uint16_t>(1u << pc);
                if constexpr (kHopeless) ++repeats[pc];
            } else {
                offClasses = true;
            }
        }
        for (std::size_t b = 0; b < basses.size(); ++b) {
            if (run.stopped()) return false;
            if (!list.empty() && (needed & ~reachable[b]) != 0) {
                run.skipPlacement(list);
                continue;
            }
            if constexpr (kHopeless) {
                if (!list.empty() && !run.bounded() &&
                    run.holdsNothing(rooms[b], needed, repeats, offClasses, basses[b])) {
                    run.skipPlacement(list);
                    continue;
                }
            }
            BitsAbove const* walked = nullptr;
            if (bitWalk) {
                if (!made[b]) run.bitsAbove(basses[b], bits[b]);
                made[b] = true;
                if (bits[b].fits) walked = &bits[b];
            }
            run.placeListAboveBass(list, basses[b], walked);
        }
        return !run.stopped();
    };
    auto placeDoubled = [&]<bool kHopeless>() {
        for (std::int64_t n = checked.smallest; n <= checked.largest && !run.stopped(); ++n) {
            walker.walk(upper, static_cast<std::size_t>(n - checked.setSize), [&](std::vector<int> const& list) {
                return placeListOverEveryBass.template operator()<kHopeless>(list);
            });
        }
    };
    if (!allowDoubling) {
        placeListOverEveryBass.template operator()<false>(upper);
    } else if (skipHopeless) {
        placeDoubled.template operator()<true>();
    } else {
        placeDoubled.template operator()<false>();
    }
}

}  // namespace

bool fitsStepBudget(CheckedRequest const& checked, WindowRun& run) {
    VoicerPortOptions const& options = checked.request.options;
    auto const basesCount = static_cast<std::int64_t>(run.bases().size());
    double const basses = checked.request.bassFixed ? static_cast<double>(basesCount) : 1.0;
    std::int64_t const fixedNote = checked.request.bassFixed ? 1 : 0;
    double steps = 0.0;
    if (!options.allowDoubling) {
        steps = basses * placementStepCeiling(checked.setSize - fixedNote, basesCount);
    } else {
        for (std::int64_t n = checked.smallest; n <= checked.largest; ++n) {
            std::int64_t const r = n - checked.setSize;
            steps += binomial(checked.setSize + r, r) +
                     binomial(checked.setSize + r - 1, r) * basses * placementStepCeiling(n - fixedNote, basesCount);
        }
    }
    return steps < static_cast<double>(placementStepLimit()) / 2;
}

MultisetWalker readyToPlace(CheckedRequest const& checked, WindowRun& run, EnumerationBuffers& buffers) {
    threadEnumerationScratch().placer.allowCutOffs(checked.cutOffs);
    run.allowBitWalk(checked.cutOffs);
    return MultisetWalker(checked.set, run.room(), run.budget(), buffers);
}

void placeSet(CheckedRequest const& checked, WindowRun& run, MultisetWalker& walker, EnumerationBuffers& buffers) {
    if (checked.request.bassFixed) {
        placeSetOverFixedBass(checked, run, walker, buffers);
    } else {
        placeSetOverFreeBass(checked, run, walker);
    }
}

}  // namespace tonquill::detail
