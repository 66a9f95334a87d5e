/*
 * Derives the interval list of every canonical quality symbol at compile time, then copies the
 * lists into a hash map on first use. Each symbol is read as its longest matching head followed by
 * a run of modifiers. Each modifier is matched longest-first and applied to a bitmask by clearing
 * its removes bits, then setting its adds bits. The two irregular rows skip this reading. Because
 * the derivation runs in a consteval context, a symbol the tables cannot read stops compilation
 * rather than failing at run time.
 */
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>
#include <vector>

#include "tonquill/theory/quality_tables.hpp"
#include "tonquill/theory/quality_tables_detail.hpp"

namespace tonquill {
namespace {

// Interval sets are bit masks while they are derived: bit n stands for n semitones above the root.
using IntervalMask = std::uint32_t;

// Worked example: {0, 4, 7} sets bits 0, 4 and 7, giving 1 + 16 + 128 = 145. Every semitone used
// here is at most 21, well inside the 32-bit mask.
constexpr IntervalMask maskOf(std::initializer_list<int> semitones) {
    IntervalMask mask = 0;
    for (int semitone : semitones) mask |= IntervalMask{1} << semitone;
    return mask;
}

// One starting interval set, chosen by matching text at the front of a symbol.
struct Head {
    std::string_view text;
    IntervalMask intervals;
};

// A symbol starts with its longest matching head; "" is the bare major triad.
constexpr Head kHeads[] = {
    {"", maskOf({0, 4, 7})},
    {"maj", maskOf({0, 4, 7})},
    {"m", maskOf({0, 3, 7})},
    {"dim", maskOf({0, 3, 6})},
    {"aug", maskOf({0, 4, 8})},
    {"5", maskOf({0, 7})},
    {"6", maskOf({0, 4, 7, 9})},
    {"69", maskOf({0, 4, 7, 9, 14})},
    {"m6", maskOf({0, 3, 7, 9})},
    {"m69", maskOf({0, 3, 7, 9, 14})},
    {"dim7", maskOf({0, 3, 6, 9})},
    // Seventh chords and their extensions; "13" skips the eleventh.
    {"7", maskOf({0, 4, 7, 10})},
    {"9", maskOf({0, 4, 7, 10, 14})},
    {"11", maskOf({0, 4, 7, 10, 14, 17})},
    {"13", maskOf({0, 4, 7, 10, 14, 21})},
    {"maj7", maskOf({0, 4, 7, 11})},
    {"maj9", maskOf({0, 4, 7, 11, 14})},
    {"maj11", maskOf({0, 4, 7, 11, 14, 17})},
    {"maj13", maskOf({0, 4, 7, 11, 14, 21})},
    {"m7", maskOf({0, 3, 7, 10})},
    {"m9", maskOf({0, 3, 7, 10, 14})},
    {"m11", maskOf({0, 3, 7, 10, 14, 17})},
    {"m13", maskOf({0, 3, 7, 10, 14, 21})},
    {"mM7", maskOf({0, 3, 7, 11})},
    {"mM9", maskOf({0, 3, 7, 11, 14})},
    {"mM11", maskOf({0, 3, 7, 11, 14, 17})},
    {"mM13", maskOf({0, 3, 7, 11, 14, 21})},
};

// One alteration, matched after the head. Its removes bits are cleared before its adds bits are
// set.
struct Modifier {
    std::string_view text;
    IntervalMask removes;  // taken out when present
    IntervalMask adds;
};

// Applied left to right after the head, longest match first at each point.
constexpr Modifier kModifiers[] = {
    {"b5", maskOf({7}), maskOf({6})},
    {"#5", maskOf({7}), maskOf({8})},
    {"no5", maskOf({7}), 0},
    {"b6", 0, maskOf({8})},
    {"sus2", maskOf({3, 4}), maskOf({2})},
    {"sus4", maskOf({3, 4}), maskOf({5})},
    {"b9", maskOf({14}), maskOf({13})},
    {"#9", maskOf({14}), maskOf({15})},
    {"add9", 0, maskOf({14})},
    {"11", 0, maskOf({17})},
    {"add11", 0, maskOf({17})},
    {"b11", 0, maskOf({16})},
    {"#11", 0, maskOf({18})},
    {"add#11", 0, maskOf({18})},
    {"b13", 0, maskOf({20})},
    {"add13", 0, maskOf({21})},
};

// Symbols whose intervals the head-and-modifier reading does not give.
constexpr Head kIrregularRows[] = {
    {"7alt", maskOf({0, 4, 8, 10, 13, 15})},  // "alt" is no modifier
    {"dim11", maskOf({0, 3, 6, 9, 17})},      // keeps the diminished seventh, has no ninth
};

// The whole vocabulary: no other text is a canonical quality.
constexpr std::string_view kSymbols[] = {
    // no head (17)
    "add#11", "add11", "add11#5", "add11b5", "add9", "add9#11", "add9#5", "add9#5#11", "add911",
    "add9b5", "sus2", "sus2#5", "sus2b5", "sus4", "sus4#5", "sus4b5", "sus4b9",
    // "maj" (1)
    "maj",
    // "m" (10)
    "m", "m#5", "madd#11", "madd11", "madd11b13", "madd9", "madd9#11", "madd911", "madd9b5", "mb6",
    // "dim" (5)
    "dim", "dim#5", "dim11", "dimadd9", "dimb9",
    // "aug" (1)
    "aug",
    // "5" (1)
    "5",
    // "6" (4)
    "6", "6#11", "6b9", "6b9#11",
    // "69" (2)
    "69", "69#11",
    // "m6" (8)
    "m6", "m6#11", "m611", "m6b11", "m6b9", "m6b9#11", "m6b9b11", "m6b9b11b13",
    // "m69" (2)
    "m69", "m69#11",
    // "7" (49)
    "7", "7#11", "7#11b13", "7#11no5", "7#5", "7#5#11", "7#5#9", "7#5#9#11", "7#5b9", "7#5b9#11",
    "7#5b9#9", "7#5b9#9#11", "7#9", "7#9#11", "7#9#11b13", "7#9b13", "7add13", "7add13#11",
    "7add13#5", "7add13#5#11", "7add13b5", "7alt", "7b13", "7b5", "7b5#9", "7b5#9b13", "7b5b13",
    "7b5b9", "7b5b9#9", "7b5b9#9b13", "7b5b9b13", "7b9", "7b9#11", "7b9#11b13", "7b9#9", "7b9#9#11",
    "7b9#9#11b13", "7b9#9b13", "7b9b13", "7b9sus4", "7b9sus4#5", "7b9sus4b5", "7no5", "7sus2",
    "7sus2#5", "7sus2b5", "7sus4", "7sus4#5", "7sus4b5",
    // "9" (11)
    "9", "9#11", "9#11b13", "9#5", "9#5#11", "9b13", "9b5", "9b5b13", "9sus4", "9sus4#5", "9sus4b5",
    // "11" (33)
    "11", "11#11", "11#5", "11#5#9", "11#5b9", "11#5b9#9", "11#9", "11#9b13", "11add13",
    "11add13#5", "11add13#5#9", "11add13#5b9", "11add13#5b9#9", "11add13#9", "11add13b5",
    "11add13b5#9", "11add13b5b9", "11add13b5b9#9", "11add13b9", "11add13b9#9", "11b13", "11b5",
    "11b5#9", "11b5#9b13", "11b5b13", "11b5b9", "11b5b9#9", "11b5b9#9b13", "11b5b9b13", "11b9",
    "11b9#9", "11b9#9b13", "11b9b13",
    // "13" (23)
    "13", "13#11", "13#5", "13#5#11", "13#5#9", "13#5#9#11", "13#5b9", "13#5b9#11", "13#5b9#9",
    "13#5b9#9#11", "13#9", "13#9#11", "13b5", "13b5#9", "13b5b9", "13b5b9#9", "13b9", "13b9#11",
    "13b9#9", "13b9#9#11", "13sus4", "13sus4#5", "13sus4b5",
    // "maj7" (29)
    "maj7", "maj7#11", "maj7#11b13", "maj7#5", "maj7#5#11", "maj7#5#9", "maj7#5#9#11", "maj7#5b9",
    "maj7#5b9#11", "maj7#9", "maj7#9#11", "maj7#9#11b13", "maj7#9b13", "maj7add13", "maj7add13#11",
    "maj7add13#5", "maj7add13#5#11", "maj7add13b5", "maj7b13", "maj7b5", "maj7b5#9", "maj7b5#9b13",
    "maj7b5b13", "maj7b5b9", "maj7b5b9b13", "maj7b9", "maj7b9#11", "maj7b9#11b13", "maj7b9b13",
    // "maj9" (8)
    "maj9", "maj9#11", "maj9#11b13", "maj9#5", "maj9#5#11", "maj9b13", "maj9b5", "maj9b5b13",
    // "maj11" (25)
    "maj11", "maj11#11", "maj11#5", "maj11#5#9", "maj11#5b9", "maj11#9", "maj11#9b13", "maj11add13",
    "maj11add13#5", "maj11add13#5#9", "maj11add13#5b9", "maj11add13#9", "maj11add13b5",
    "maj11add13b5#9", "maj11add13b5b9", "maj11add13b9", "maj11b13", "maj11b5", "maj11b5#9",
    "maj11b5#9b13", "maj11b5b13", "maj11b5b9", "maj11b5b9b13", "maj11b9", "maj11b9b13",
    // "maj13" (15)
    "maj13", "maj13#11", "maj13#5", "maj13#5#11", "maj13#5#9", "maj13#5#9#11", "maj13#5b9",
    "maj13#5b9#11", "maj13#9", "maj13#9#11", "maj13b5", "maj13b5#9", "maj13b5b9", "maj13b9",
    "maj13b9#11",
    // "m7" (47)
    "m7", "m7#11", "m7#11b13", "m7#5", "m7#5#11", "m7#5#9", "m7#5#9#11", "m7#5#9b11", "m7#5b11",
    "m7#5b9", "m7#5b9#11", "m7#5b9b11", "m7#9", "m7#9#11", "m7#9#11b13", "m7#9b11", "m7#9b11b13",
    "m7#9b13", "m7add13", "m7add13#11", "m7add13#5", "m7add13#5#11", "m7add13#5b11", "m7add13b11",
    "m7add13b5", "m7add13b5b11", "m7b11", "m7b11b13", "m7b13", "m7b5", "m7b5#9", "m7b5#9b11",
    "m7b5#9b11b13", "m7b5#9b13", "m7b5b11", "m7b5b11b13", "m7b5b13", "m7b5b9", "m7b5b9b11",
    "m7b5b9b11b13", "m7b5b9b13", "m7b9", "m7b9#11", "m7b9#11b13", "m7b9b11", "m7b9b11b13",
    "m7b9b13",
    // "m9" (13)
    "m9", "m9#11", "m9#11b13", "m9#5", "m9#5#11", "m9#5b11", "m9b11", "m9b11b13", "m9b13", "m9b5",
    "m9b5b11", "m9b5b11b13", "m9b5b13",
    // "m11" (24)
    "m11", "m11#5", "m11#5#9", "m11#5b9", "m11#9", "m11#9b13", "m11add13", "m11add13#5",
    "m11add13#5#9", "m11add13#5b9", "m11add13#9", "m11add13b5", "m11add13b5#9", "m11add13b5b9",
    "m11add13b9", "m11b13", "m11b5", "m11b5#9", "m11b5#9b13", "m11b5b13", "m11b5b9", "m11b5b9b13",
    "m11b9", "m11b9b13",
    // "m13" (24)
    "m13", "m13#11", "m13#5", "m13#5#11", "m13#5#9", "m13#5#9#11", "m13#5#9b11", "m13#5b11",
    "m13#5b9", "m13#5b9#11", "m13#5b9b11", "m13#9", "m13#9#11", "m13#9b11", "m13b11", "m13b5",
    "m13b5#9", "m13b5#9b11", "m13b5b11", "m13b5b9", "m13b5b9b11", "m13b9", "m13b9#11", "m13b9b11",
    // "mM7" (9)
    "mM7", "mM7#11", "mM7add13", "mM7add13#11", "mM7add13b5", "mM7b5", "mM7b5b9", "mM7b9",
    "mM7b9#11",
    // "mM9" (3)
    "mM9", "mM9#11", "mM9b5",
    // "mM11" (8)
    "mM11", "mM11add13", "mM11add13b5", "mM11add13b5b9", "mM11add13b9", "mM11b5", "mM11b5b9",
    "mM11b9",
    // "mM13" (6)
    "mM13", "mM13#11", "mM13b5", "mM13b5b9", "mM13b9", "mM13b9#11",
    // "dim7" (4)
    "dim7", "dim7b9", "dim7b911", "dim7b911b13",
};

constexpr std::size_t kSymbolCount = std::size(kSymbols);
// Pins the vocabulary size. Adding or removing a symbol means updating this count and the counts
// quoted in the headers.
static_assert(kSymbolCount == 382);

// A symbol the two tables above cannot read stops the build.
consteval IntervalMask deriveIntervals(std::string_view symbol) {
    // Irregular rows are checked before any parsing, so their masks are used exactly as written.
    for (auto const& row : kIrregularRows) {
        if (row.text == symbol) return row.intervals;
    }
    // The search starts from the empty head, so any symbol has a head. For example, "m69#11"
    // matches "", "m", "m6" and "m69" and takes "m69", while "6b9" only matches "" and "6".
    Head const* head = &kHeads[0];
    for (auto const& candidate : kHeads) {
        if (symbol.starts_with(candidate.text) && candidate.text.size() > head->text.size()) {
            head = &candidate;
        }
    }
    IntervalMask intervals = head->intervals;
    std::string_view rest = symbol.substr(head->text.size());
    // Worked example for "add911" with the empty head {0, 4, 7}. "add9" adds 14, then the
    // remaining "11" adds 17, giving {0, 4, 7, 14, 17}.
    while (!rest.empty()) {
        Modifier const* modifier = nullptr;
        for (auto const& candidate : kModifiers) {
            if (rest.starts_with(candidate.text) &&
                (modifier == nullptr || candidate.text.size() > modifier->text.size())) {
                modifier = &candidate;
            }
        }
        // Throwing inside a consteval evaluation is not a constant expression, so an unreadable
        // symbol turns into a compile error.
        if (modifier == nullptr) throw "quality symbol with an unknown modifier";
        // Worked example for "7sus4". {0, 4, 7, 10} loses bits 3 and 4, then gains 5, giving {0,
        // 5, 7, 10}. Clearing a bit that is not set has no effect.
        intervals = (intervals & ~modifier->removes) | modifier->adds;
        rest.remove_prefix(modifier->text.size());
    }
    return intervals;
}

consteval std::array<IntervalMask, kSymbolCount> deriveAllIntervals() {
    std::array<IntervalMask, kSymbolCount> masks{};
    // masks[i] always belongs to kSymbols[i]. buildCanonicalQualityTable relies on this index
    // pairing.
    for (std::size_t i = 0; i < kSymbolCount; ++i) masks[i] = deriveIntervals(kSymbols[i]);
    return masks;
}

// Worked out while compiling; the first use only copies them into the map.
constexpr auto kIntervalMasks = deriveAllIntervals();

// Bit 21 is the highest any head, modifier or irregular row sets, so scanning up to it reads every
// interval.
constexpr int kHighestInterval = 21;

std::vector<int> intervalList(IntervalMask mask) {
    std::vector<int> intervals;
    // The reserve is only a starting capacity. Symbols such as "7b9#9#11b13" already reach eight
    // intervals.
    intervals.reserve(8);
    for (int semitone = 0; semitone <= kHighestInterval; ++semitone) {
        // Scanning from bit 0 upward yields the intervals in ascending order.
        if ((mask >> semitone) & 1U) intervals.push_back(semitone);
    }
    return intervals;
}

}  // namespace

namespace detail {

// The span views the static array directly, so it stays valid for the whole program.
std::span<std::string_view const> canonicalQualitySymbols() { return kSymbols; }

CanonicalQualityTable buildCanonicalQualityTable() {
    CanonicalQualityTable table;
    table.reserve(kSymbolCount);
    for (std::size_t i = 0; i < kSymbolCount; ++i) {
        // The string_view key is copied into an owning std::string, and the list is rebuilt on
        // every call.
        table.emplace(kSymbols[i], intervalList(kIntervalMasks[i]));
    }
    return table;
}

}  // namespace detail

CanonicalQualityTable const& canonicalQualityTable() {
    // A function-local static is built once, even when first reached from several threads. Callers
    // only ever see this one instance.
    static CanonicalQualityTable const table = detail::buildCanonicalQualityTable();
    return table;
}

}  // namespace tonquill
