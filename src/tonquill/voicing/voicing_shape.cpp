/*
 * Derives a voicing shape, the ascending semitone offsets above the root that a style plays, from
 * a style and a chord's intervals, choosing by the shape kind of the style's row: the intervals
 * themselves, a shell of root, third and seventh, or the offsets of the first plan the style
 * builds, with a two-hand anthem spread when no plan exists. A per-thread memo caches shapes by
 * style and intervals and lends out spans into its own storage, which later calls on the same
 * thread may overwrite. The voice policy is read from the same style table.
 */
#include "tonquill/voicing/voicing_shape.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <stdexcept>

#include "tonquill/theory/chord.hpp"
#include "tonquill/voicing/harmonic_plan.hpp"
#include "tonquill/voicing/plan_selection.hpp"
#include "tonquill/voicing/style_definition.hpp"

namespace tonquill {
namespace {

bool has(std::vector<int> const& values, int value) {
    return std::find(values.begin(), values.end(), value) != values.end();
}

void appendUnique(std::vector<int>& values, int value) {
    if (!has(values, value)) values.push_back(value);
}

void sortUnique(std::vector<int>& values) {
    std::sort(values.begin(), values.end());
    values.erase(std::unique(values.begin(), values.end()), values.end());
}

// Returns the first of `choices` found, in the order given rather than the lowest; for intervals
// {0, 3, 4, 10} and choices {5, 4, 3, 2} it gives 4.
std::optional<int> firstPresent(std::vector<int> const& intervals, std::initializer_list<int> choices) {
    for (int choice : choices) {
        if (has(intervals, choice)) return choice;
    }
    return std::nullopt;
}

std::vector<int> closedShape(std::vector<int> const& intervals) {
    // Empty intervals give {0}, so a closed shape never comes back empty.
    if (intervals.empty()) return {0};
    std::vector<int> shape = intervals;
    sortUnique(shape);
    return shape;
}

// Root, third or suspension, seventh; a sixth chord keeps its sixth and one tension. Never a fifth.
std::vector<int> shellShape(std::vector<int> const& intervals) {
    std::vector<int> shape{0};
    if (auto third = firstPresent(intervals, {5, 4, 3, 2})) shape.push_back(*third);
    if (auto seventh = firstPresent(intervals, {11, 10})) {
        shape.push_back(*seventh);
    } else if (has(intervals, 9)) {
        // No seventh but a sixth: the sixth plus the first ninth found, so {0, 4, 7, 9, 14} gives
        // {0, 4, 9, 14}.
        shape.push_back(9);
        if (auto ninth = firstPresent(intervals, {14, 13, 15})) shape.push_back(*ninth);
    } else if (auto tension = firstPresent(intervals, {14, 13, 15, 17, 18, 21, 20})) {
        shape.push_back(*tension);
    }
    sortUnique(shape);
    return shape;
}

// A two-hand spread with the root an octave down, for anthem chords no plan can voice.
std::vector<int> anthemFallbackShape(std::vector<int> intervals) {
    std::sort(intervals.begin(), intervals.end());
    std::optional<int> const third = firstPresent(intervals, {4, 3, 5, 2});
    std::optional<int> const fifth = firstPresent(intervals, {7, 6, 8});

    // For {0, 4, 7, 11, 14} the root goes to -12 and the tones follow as they are; intervals above
    // 14 drop an octave, so 17 lands on 5.
    std::vector<int> shape{-12};
    for (int interval : intervals) {
        if (interval == 0) continue;
        appendUnique(shape, interval <= 14 ? interval : interval - 12);
    }
    std::vector<int> doublings{0, 12};
    if (third) doublings.push_back(*third + 12);
    if (fifth) doublings.push_back(*fifth + 12);
    // Doublings stop once six offsets are held; the example above takes only 0, giving {-12, 0, 4,
    // 7, 11, 14}.
    for (int doubling : doublings) {
        if (shape.size() > 5) break;
        appendUnique(shape, doubling);
    }
    std::sort(shape.begin(), shape.end());

    // Thin to six: drop a fifth, then the middle root, then the upper root, then from the top.
    while (shape.size() >= 7) {
        std::optional<int> victim = firstPresent(shape, {7, 6, 8, 0, 12});
        if (victim) {
            shape.erase(std::find(shape.begin(), shape.end(), *victim));
        } else {
            // No fifth or root left to drop: the shape is sorted, so cutting to six removes the
            // highest offsets.
            shape.resize(6);
        }
    }
    shape.erase(std::unique(shape.begin(), shape.end()), shape.end());
    return shape;
}

// A three-note chord inside the octave gets its root again above the shape.
void addRootAboveTriad(std::vector<int>& shape, std::vector<int> const& intervals) {
    std::vector<int> distinct = intervals;
    sortUnique(distinct);
    bool const insideOctave = std::all_of(distinct.begin(), distinct.end(),
                                          [](int interval) { return interval >= 0 && interval <= 11; });
    if (!insideOctave || distinct.size() != 3 || !has(distinct, 0)) return;
    // The root goes to the next multiple of 12 above the highest offset (highest 7 gives 12,
    // highest 12 gives 24); an empty shape or one wholly below zero gets 0.
    int root = 0;
    if (!shape.empty()) {
        int const highest = *std::max_element(shape.begin(), shape.end());
        if (highest >= 0) root = (highest / 12 + 1) * 12;
    }
    appendUnique(shape, root);
}


std::vector<int> shapeFromPlans(StyleDefinition const& definition, VoicingStyle style,
                                std::vector<int> const& intervals) {
    // A chord on root 0 with an unnamed quality, so the plan depends only on the style and the
    // intervals.
    Chord const chord{0, ChordQuality{"", intervals}, std::nullopt, ""};
    std::optional<HarmonicPlan> const plan = buildFirstStylePlan(chord, style);
    if (!plan) {
        // Only a row that allows the anthem fallback gets a shape without a plan; every other plan
        // style throws.
        if (definition.shape == StyleShape::PlansOrAnthemFallback) return anthemFallbackShape(intervals);
        throw std::runtime_error(kNoDescriptorPlanMessage);
    }
    std::vector<int> shape = planShape(*plan);
    if (definition.rootAboveTriad) addRootAboveTriad(shape, intervals);
    sortUnique(shape);
    return shape;
}

// Style shapes by style and intervals, kept by the thread across requests: a shape depends on
// nothing else, progressions and documents repeat few qualities, and a shape is costly to derive.
// Fixed slots, so the memo adds nothing to the heap a progression's solve then holds.
class ShapeMemo {
public:
    // One memo per thread, so lookups take no lock and a span is only ever read on the thread that
    // got it.
    static ShapeMemo& ofThread() {
        thread_local ShapeMemo memo;
        return memo;
    }

    // Valid until the thread's next call.
    std::span<int const> of(VoicingStyle style, std::vector<int> const& intervals) {
        for (std::size_t k = 0; k < m_used; ++k) {
            Entry const& entry = m_entries[k];
            // Each entry keeps its intervals followed by its shape in one array; the key is the
            // first intervalCount values.
            std::span<int const> const stored(entry.values.data(), entry.intervalCount + entry.shapeCount);
            if (entry.style == style && std::ranges::equal(stored.first(entry.intervalCount), intervals)) {
                return stored.subspan(entry.intervalCount);
            }
        }
        std::vector<int> shape = deriveVoicingShape(style, intervals);
        // Longer than any chord quality's: only lent out.
        if (intervals.size() + shape.size() > kMaxValues) {
            // Only one oversized shape is kept at a time: the next one replaces it, and a span
            // lent from it then sees the new values.
            m_unkept = std::move(shape);
            return m_unkept;
        }
        // Past the last slot the memo starts over.
        if (m_used == kMaxEntries) m_used = 0;
        Entry& entry = m_entries[m_used++];
        entry.style = style;
        entry.intervalCount = static_cast<std::uint8_t>(intervals.size());
        entry.shapeCount = static_cast<std::uint8_t>(shape.size());
        // The shape is copied straight after the intervals, starting where the first copy ended.
        std::ranges::copy(shape, std::ranges::copy(intervals, entry.values.begin()).out);
        return std::span<int const>(entry.values.data() + entry.intervalCount, entry.shapeCount);
    }

    void clear() {
        // Only the count is reset; old slot contents stay but are never matched, since lookups
        // stop at m_used.
        m_used = 0;
        m_unkept = {};
    }
    std::size_t size() const { return m_used; }

private:
    static constexpr std::size_t kMaxEntries = 16;
    static constexpr std::size_t kMaxValues = 28;
    struct Entry {
        VoicingStyle style{};
        std::uint8_t intervalCount = 0;
        std::uint8_t shapeCount = 0;
        std::array<int, kMaxValues> values{};
    };
    std::array<Entry, kMaxEntries> m_entries{};
    std::size_t m_used = 0;
    std::vector<int> m_unkept;
};

}  // namespace

std::vector<int> deriveVoicingShape(VoicingStyle style, std::vector<int> const& intervals) {
    StyleDefinition const& definition = styleDefinition(style);
    switch (definition.shape) {
        case StyleShape::ClosedStack: return closedShape(intervals);
        case StyleShape::ShellStack: return shellShape(intervals);
        case StyleShape::Plans:
        case StyleShape::PlansOrAnthemFallback: return shapeFromPlans(definition, style, intervals);
    }
    // Reached only for a shape kind outside the enumerators, since every case above returns.
    throw std::runtime_error(kNoDescriptorPlanMessage);
}

std::span<int const> memoizedVoicingShape(VoicingStyle style, std::vector<int> const& intervals) {
    return ShapeMemo::ofThread().of(style, intervals);
}

void clearVoicingShapeMemo() { ShapeMemo::ofThread().clear(); }

std::size_t voicingShapeMemoSize() { return ShapeMemo::ofThread().size(); }

StyleVoicePolicy styleVoicePolicy(VoicingStyle style) { return styleDefinition(style).policy; }

}  // namespace tonquill
