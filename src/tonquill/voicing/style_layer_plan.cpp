/*
 * Turns a chord quality and a style layer descriptor into a HarmonicPlan by placing chord tones
 * into the descriptor's lanes. Contract tone records are split into required and optional ones,
 * and root or third doublings are added when the descriptor asks for them. An exhaustive
 * backtracking search places every required tone in distinct lanes, maximising the sum of
 * scoreLaneTone. Optional tones are then added greedily, best pair first, until the tone target is
 * reached or nothing fits, and each filled lane becomes a PlanTone. Scratch keeps the working
 * buffers on the stack while they are small.
 */
#include "tonquill/voicing/style_layer_plan.hpp"

#include <algorithm>
#include <array>
#include <memory>

#include "tonquill/theory/pitch.hpp"
#include "tonquill/theory/voicing_semantic_contract.hpp"
#include "tonquill/voicing/template_plans.hpp"

namespace tonquill {
namespace {

// Scratch storage on the stack for the usual handful of lanes and tones, on the heap beyond;
// the search runs per chord voicing, so it must not allocate per step.
template <class T, std::size_t N>
class Scratch {
public:
    // Only the first size elements are filled. Past N the inline array still exists but goes
    // unused.
    explicit Scratch(std::size_t size, T fill = T{}) : m_size(size) {
        if (size > N) {
            m_heap = std::make_unique<T[]>(size);
            std::fill_n(m_heap.get(), size, fill);
        } else {
            std::fill_n(m_inline.begin(), size, fill);
        }
    }
    // Copying is deleted because span() may point into this object's own inline array.
    Scratch(Scratch const&) = delete;
    Scratch& operator=(Scratch const&) = delete;

    // Indexing goes through span() with no bounds check, so indices must stay below the size given
    // at construction.
    std::span<T> span() { return {m_heap ? m_heap.get() : m_inline.data(), m_size}; }
    T& operator[](std::size_t i) { return span()[i]; }

private:
    std::array<T, N> m_inline{};
    std::unique_ptr<T[]> m_heap;
    std::size_t m_size;
};

constexpr std::size_t kInline = 16;

struct LaneCandidate {
    std::size_t lane = 0;
    double score = 0.0;
};

bool accepts(StyleLayerSlot const& lane, std::uint8_t category) {
    return std::find(lane.categories.begin(), lane.categories.end(), category) !=
           lane.categories.end();
}

// A fixed bonus per category and lane that outweighs any semantic bonus: a root earns 500 only in
// Bass, a third 180 in GuidePrimary and a seventh 170 in GuideSecondary, so the search puts them
// there whenever it can.
double categoryBonus(bool tensionOnTop, StyleLaneRole lane, ChordToneRecord const& tone) {
    switch (tone.category) {
        case kToneCategoryRoot:
            if (lane == StyleLaneRole::Bass) return 500.0;
            // A root above 11 semitones, such as the doubling at 12, gets +20 in any lane but
            // Bass. A root within the octave costs 250 outside Bass.
            return tone.interval > 11 ? 20.0 : -250.0;
        case kToneCategoryThird:
            if (lane == StyleLaneRole::GuidePrimary) return 180.0;
            // A third or seventh on top is penalised rather than barred, so a Top lane that
            // accepts them can still take them.
            if (lane == StyleLaneRole::Top) return -40.0;
            return 0.0;
        case kToneCategorySeventh:
            if (lane == StyleLaneRole::GuideSecondary) return 170.0;
            if (lane == StyleLaneRole::Top) return -30.0;
            return 0.0;
        case kToneCategoryFifth:
            switch (lane) {
                case StyleLaneRole::SupportLow: return 85.0;
                case StyleLaneRole::Inner: return 55.0;
                case StyleLaneRole::Color: return 25.0;
                case StyleLaneRole::Top: return 15.0;
                case StyleLaneRole::Bass:
                case StyleLaneRole::GuidePrimary:
                case StyleLaneRole::GuideSecondary:
                case StyleLaneRole::Doubling: return 0.0;
            }
            return 0.0;
        case kToneCategoryTension:
            switch (lane) {
                // With tensionOnTop, a tension gets 150 on top, beating the 105 it would get in
                // Color.
                case StyleLaneRole::Top: return tensionOnTop ? 150.0 : 90.0;
                case StyleLaneRole::Color: return 105.0;
                case StyleLaneRole::SupportLow:
                    // In SupportLow, a tension whose pitch class is 2 gets 65; any other tension
                    // gets 20.
                    return pitchClassOfSemitones(tone.interval) == 2 ? 65.0 : 20.0;
                case StyleLaneRole::Bass:
                case StyleLaneRole::GuidePrimary:
                case StyleLaneRole::GuideSecondary:
                case StyleLaneRole::Inner:
                case StyleLaneRole::Doubling: return 0.0;
            }
            // Reached only for a lane value outside the named roles.
            return 0.0;
        default: return 0.0;
    }
}

// Stable insertion sort: the lists hold a few tones, and std::stable_sort may allocate.
template <class T, class Less>
void insertionSort(std::span<T> items, Less less) {
    // Shifting only while the value is strictly less keeps equal items in their input order, and
    // the callers rely on that for tie-breaks.
    for (std::size_t i = 1; i < items.size(); ++i) {
        T value = items[i];
        std::size_t j = i;
        for (; j > 0 && less(value, items[j - 1]); --j) items[j] = items[j - 1];
        items[j] = value;
    }
}

struct Cell {
    bool filled = false;
    ChordToneRecord tone;
};

PlanTone planToneFor(StyleLayerSlot const& lane, ChordToneRecord const& tone) {
    PlanTone result;
    result.lane = lane.lane;
    result.semantic = tone.semantic;
    result.semitone = placePlanSemitone(tone.interval, lane.octaveOffset);
    // required comes from the tone, not the lane, so doublings and other optional tones are marked
    // not required.
    result.required = tone.required;
    // Bass, SupportLow and Top lanes are anchored; Inner, Color and the guide lanes are not.
    result.anchored = lane.lane == StyleLaneRole::Bass || lane.lane == StyleLaneRole::SupportLow ||
                      lane.lane == StyleLaneRole::Top;
    return result;
}

}  // namespace

double scoreLaneTone(bool tensionOnTop, StyleLayerSlot const& lane, std::size_t laneIndex,
                     bool optionalLane, ChordToneRecord const& tone) {
    // The -0.5 per lane index only breaks ties toward earlier lanes; it is smaller than any
    // category or semantic step.
    double score = -0.5 * static_cast<double>(laneIndex);
    // An optional lane costs 35, so a tone lands there only when that still scores higher than its
    // other choices.
    if (optionalLane) score -= 35.0;
    score += categoryBonus(tensionOnTop, lane.lane, tone);
    auto const found = std::find(lane.semantics.begin(), lane.semantics.end(), tone.semantic);
    if (found != lane.semantics.end()) {
        // The first preferred semantic gives 80 and each later one 3 less. Example: a root in
        // anthem's Bass at index 0 scores 0 + 500 + 80 = 580.
        score += 80.0 - 3.0 * static_cast<double>(found - lane.semantics.begin());
    }
    if (tone.category == kToneCategoryTension && tensionOnTop && lane.lane == StyleLaneRole::Top) {
        // A higher tension scores more on top. Example: with tensionOnTop, a ninth with interval
        // 14 in anthem's Top lane (index 5) scores -2.5 + 150 + (80 - 12) + 14 = 229.5.
        score += static_cast<double>(tone.interval);
    }
    return score;
}

namespace detail {
namespace {

// A lane's score for a tone does not depend on the other tones, so each tone's candidate
// order (score descending, ties by lane index) is worked out once per search, not per node.
struct CandidateRows {
    std::span<LaneCandidate const> cells;  // row r at r * width
    std::span<std::size_t const> counts;   // candidates per row
    std::size_t width = 0;
};

// Depth-first over rows, one row per required tone. Each row tries its candidates in sorted order
// against every lane not yet taken.
void searchRows(CandidateRows const& rows, std::size_t row, std::size_t nextTone,
                std::span<bool> takenLanes, std::span<std::size_t> assignment, LaneSearchBest& best,
                double score) {
    // All tones are placed, so a full assignment exists. It is kept only if strictly better, so
    // among equal totals the first one reached stays.
    if (row >= rows.counts.size()) {
        best.found = true;
        if (score > best.score) {
            best.score = score;
            best.lanes.assign(assignment.begin(), assignment.end());
        }
        return;
    }
    // A row with no candidates ends every branch that reaches it, so a required tone that no lane
    // accepts leaves best.found false.
    auto const candidates = rows.cells.subspan(row * rows.width, rows.counts[row]);
    for (LaneCandidate const& candidate : candidates) {
        if (takenLanes[candidate.lane]) continue;
        takenLanes[candidate.lane] = true;
        assignment[nextTone] = candidate.lane;
        searchRows(rows, row + 1, nextTone + 1, takenLanes, assignment, best,
                   score + candidate.score);
        // Undone before the next candidate, so takenLanes and assignment are back to their input
        // state when the call returns.
        takenLanes[candidate.lane] = false;
        assignment[nextTone] = kUnassignedLane;
    }
}

}  // namespace

// Tones before nextTone count as already placed through takenLanes, assignment and score. Only the
// tones from nextTone on get candidate rows.
void searchLaneAssignment(StyleLayerDescriptor const& descriptor,
                          std::span<StyleLayerSlot const* const> lanes,
                          std::span<bool const> optionalLanes,
                          std::span<ChordToneRecord const> requiredTones, std::size_t nextTone,
                          std::span<bool> takenLanes, std::span<std::size_t> assignment,
                          LaneSearchBest& best, double score) {
    // When nextTone is past the end there are no rows, and the search records the incoming
    // assignment at once.
    std::size_t const rowCount =
        nextTone < requiredTones.size() ? requiredTones.size() - nextTone : 0;
    std::size_t const width = lanes.size();
    // Needs rowCount × width cells; for example, 4 required tones over 6 lanes use 24 of the 64
    // inline cells.
    Scratch<LaneCandidate, 64> cells(rowCount * width);
    Scratch<std::size_t, kInline> counts(rowCount);
    for (std::size_t r = 0; r < rowCount; ++r) {
        ChordToneRecord const& tone = requiredTones[nextTone + r];
        auto const row = cells.span().subspan(r * width, width);
        std::size_t count = 0;
        for (std::size_t i = 0; i < width; ++i) {
            if (!accepts(*lanes[i], tone.category)) continue;
            // Only lanes that accept the tone's category become candidates, packed at the front of
            // the row.
            row[count++] = {
                i, scoreLaneTone(descriptor.tensionOnTop, *lanes[i], i, optionalLanes[i], tone)};
        }
        // Collected in lane order, so a stable sort on the score alone breaks ties by lane index.
        insertionSort(row.first(count), [](LaneCandidate const& a, LaneCandidate const& b) {
            return a.score > b.score;
        });
        counts[r] = count;
    }
    CandidateRows const rows{cells.span(), counts.span(), width};
    searchRows(rows, 0, nextTone, takenLanes, assignment, best, score);
}

}  // namespace detail

std::optional<HarmonicPlan> buildStyleLayerPlan(StyleLayerDescriptor const& descriptor,
                                                Chord const& chord, VoicingStyle style) {
    // The brace initialisers below fill ChordToneRecord as interval, semantic, category and
    // required flag.
    auto const records = toneRecordsFromContract(deriveVoicingSemanticContract(chord.quality));

    // Room for every contract tone plus the two doublings in either list.
    Scratch<ChordToneRecord, kInline> requiredStore(records.size());
    Scratch<ChordToneRecord, kInline> optionalStore(records.size() + 2);
    std::size_t requiredCount = 0;
    std::size_t optionalCount = 0;
    for (auto const& record : records) {
        if (record.required) {
            requiredStore[requiredCount++] = record;
        } else {
            optionalStore[optionalCount++] = record;
        }
    }
    if (descriptor.doubleRootAbove) {
        // The root doubling sits at interval 12, which categoryBonus rewards with +20 outside Bass
        // instead of -250.
        optionalStore[optionalCount++] = {12, ToneSemantic::root, kToneCategoryRoot, false};
    }
    if (descriptor.doubleThirdAbove) {
        for (auto const& record : records) {
            // Only the first required third within the octave is doubled, one octave up; the loop
            // stops there.
            if (record.category == kToneCategoryThird && record.required && record.interval <= 11) {
                optionalStore[optionalCount++] = {record.interval + 12, record.semantic,
                                                  kToneCategoryThird, false};
                break;
            }
        }
    }

    auto const required = requiredStore.span().first(requiredCount);
    auto const optional = optionalStore.span().first(optionalCount);
    bool const tensionsDescending = descriptor.tensionOnTop;
    // Sorted by category, then interval, with tensions descending when tensionOnTop holds. This
    // order decides which of the equal-total assignments the search keeps, and best.lanes follows
    // it.
    insertionSort(required,
                  [tensionsDescending](ChordToneRecord const& a, ChordToneRecord const& b) {
                      if (a.category != b.category) return a.category < b.category;
                      // Highest tension first: it meets the top lane while that is still free.
                      if (a.category == kToneCategoryTension && tensionsDescending)
                          return a.interval > b.interval;
                      return a.interval < b.interval;
                  });
    // The greedy fill below keeps the first of equal-scoring pairs, so this
    // category-then-rising-interval order breaks its ties.
    insertionSort(optional, [](ChordToneRecord const& a, ChordToneRecord const& b) {
        if (a.category != b.category) return a.category < b.category;
        return a.interval < b.interval;
    });

    std::size_t const laneCount = descriptor.layers.size() + descriptor.optionalLayers.size();
    // Each lane holds one tone, so more required tones than lanes cannot all be placed.
    if (laneCount < requiredCount) return std::nullopt;
    Scratch<StyleLayerSlot const*, kInline> lanes(laneCount, nullptr);
    Scratch<bool, kInline> optionalLanes(laneCount, false);
    {
        std::size_t i = 0;
        // Lane indices run over layers first and optional layers after, flagged in optionalLanes.
        // Scoring and its -0.5 tie-break use this combined index.
        for (auto const& layer : descriptor.layers) lanes[i++] = &layer;
        for (auto const& layer : descriptor.optionalLayers) {
            optionalLanes[i] = true;
            lanes[i++] = &layer;
        }
    }

    Scratch<bool, kInline> taken(laneCount, false);
    Scratch<std::size_t, kInline> assignment(requiredCount, detail::kUnassignedLane);
    detail::LaneSearchBest best;
    detail::searchLaneAssignment(descriptor, lanes.span(), optionalLanes.span(), required, 0,
                                 taken.span(), assignment.span(), best, 0.0);
    // A found search always stores an assignment unless every total sat below the start score.
    if (!best.found || best.lanes.size() != requiredCount) return std::nullopt;

    Scratch<Cell, kInline> cells(laneCount);
    // best.lanes[t] is the lane for required[t]; the lanes are distinct, so no cell is written
    // twice.
    for (std::size_t t = 0; t < requiredCount; ++t) cells[best.lanes[t]] = {true, required[t]};
    std::size_t filled = requiredCount;

    // Example: anthem gives min 4, preferred 6, max 6, so 6; split gives 5. Required tones are all
    // kept even when they already reach this target, and then no optional tone is added.
    std::uint64_t const target =
        std::min(std::max(descriptor.minTones, descriptor.preferredTones), descriptor.maxTones);
    Scratch<bool, kInline> placed(optionalCount, false);
    // Each round scans every empty lane against every unplaced optional tone it accepts and takes
    // the single best pair, so higher-scoring pairs go in first.
    while (filled < target) {
        bool havePair = false;
        double bestScore = 0.0;
        std::size_t bestLane = 0;
        std::size_t bestTone = 0;
        for (std::size_t l = 0; l < laneCount; ++l) {
            if (cells[l].filled) continue;
            for (std::size_t t = 0; t < optionalCount; ++t) {
                if (placed[t] || !accepts(*lanes[l], optional[t].category)) continue;
                double const score = scoreLaneTone(descriptor.tensionOnTop, *lanes[l], l,
                                                   optionalLanes[l], optional[t]);
                // havePair makes the first legal pair the starting best even when its score is
                // negative. Later pairs replace it only when strictly higher, so ties fall to lane
                // order, then sorted tone order.
                if (!havePair || score > bestScore) {
                    havePair = true;
                    bestScore = score;
                    bestLane = l;
                    bestTone = t;
                }
            }
        }
        // Stops early when no empty lane accepts any remaining optional tone.
        if (!havePair) break;
        cells[bestLane] = {true, optional[bestTone]};
        placed[bestTone] = true;
        ++filled;
    }

    HarmonicPlan plan;
    // A null name becomes the empty string.
    plan.name = descriptor.name != nullptr ? descriptor.name : "";
    plan.style = style;
    plan.priority = descriptor.priority;
    plan.tensionOnTop = descriptor.tensionOnTop;
    plan.twoHanded = descriptor.twoHanded;
    plan.tones.reserve(filled);
    // Filled lanes are emitted in lane order; sortPlanTones then sets the final order.
    for (std::size_t l = 0; l < laneCount; ++l) {
        if (cells[l].filled) plan.tones.push_back(planToneFor(*lanes[l], cells[l].tone));
    }
    // Empty only when there were no required tones and no optional tone fit.
    if (plan.tones.empty()) return std::nullopt;
    sortPlanTones(plan.tones);
    return plan;
}

}  // namespace tonquill
