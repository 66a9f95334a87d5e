/*
 * Turns a chord quality's interval list into a voicing contract. Each distinct interval is classed
 * by roleOf, which tries an exact table of common simple and compound intervals and otherwise
 * falls back to the interval's pitch class. Tones come out ascending, and a root is added when the
 * quality lacks interval 0. Only the exact perfect fifth is optional, and the counts give required
 * tones plus at most one optional slot.
 */
#include "tonquill/theory/voicing_semantic_contract.hpp"

#include <algorithm>
#include <array>
#include <functional>
#include <optional>

#include "tonquill/theory/pitch.hpp"

namespace tonquill {
namespace {

// The role one interval plays: its named semantic and its tone category.
struct RoleEntry {
    ToneSemantic semantic;
    std::uint8_t category;
};

// The usual chord intervals, by exact interval.
std::optional<RoleEntry> roleByInterval(int interval) {
    // Exact matches cover 0, 2-11 and the tensions 13-15, 17, 18, 20 and 21. Intervals 1, 12, 16,
    // 19 and anything past 21 go to the pitch-class table.
    switch (interval) {
        case 0: return RoleEntry{ToneSemantic::root, kToneCategoryRoot};
        case 2: return RoleEntry{ToneSemantic::sus2, kToneCategoryThird};
        case 3: return RoleEntry{ToneSemantic::minor3, kToneCategoryThird};
        case 4: return RoleEntry{ToneSemantic::major3, kToneCategoryThird};
        case 5: return RoleEntry{ToneSemantic::sus4, kToneCategoryThird};
        case 6: return RoleEntry{ToneSemantic::flat5, kToneCategoryFifth};
        case 7: return RoleEntry{ToneSemantic::perfect5, kToneCategoryFifth};
        case 8: return RoleEntry{ToneSemantic::sharp5, kToneCategoryFifth};
        case 9: return RoleEntry{ToneSemantic::sixth, kToneCategorySeventh};
        case 10: return RoleEntry{ToneSemantic::flat7, kToneCategorySeventh};
        case 11: return RoleEntry{ToneSemantic::major7, kToneCategorySeventh};
        case 13: return RoleEntry{ToneSemantic::flat9, kToneCategoryTension};
        case 14: return RoleEntry{ToneSemantic::ninth, kToneCategoryTension};
        case 15: return RoleEntry{ToneSemantic::sharp9, kToneCategoryTension};
        case 17: return RoleEntry{ToneSemantic::eleventh, kToneCategoryTension};
        case 18: return RoleEntry{ToneSemantic::sharp11, kToneCategoryTension};
        case 20: return RoleEntry{ToneSemantic::flat13, kToneCategoryTension};
        case 21: return RoleEntry{ToneSemantic::thirteenth, kToneCategoryTension};
        default: return std::nullopt;
    }
}

// Any other interval is classed by its pitch class above the root.
constexpr std::array<RoleEntry, 12> kRoleByRemainder{{
    {ToneSemantic::root, kToneCategoryRoot},
    {ToneSemantic::perfect5, kToneCategoryFifth},
    {ToneSemantic::ninth, kToneCategoryTension},
    {ToneSemantic::minor3, kToneCategoryThird},
    {ToneSemantic::major3, kToneCategoryThird},
    {ToneSemantic::eleventh, kToneCategoryTension},
    {ToneSemantic::flat5, kToneCategoryFifth},
    {ToneSemantic::perfect5, kToneCategoryFifth},
    {ToneSemantic::sharp5, kToneCategoryFifth},
    {ToneSemantic::thirteenth, kToneCategoryTension},
    {ToneSemantic::flat7, kToneCategorySeventh},
    {ToneSemantic::major7, kToneCategorySeventh},
}};

RoleEntry roleOf(int interval) {
    if (auto entry = roleByInterval(interval)) return *entry;
    // For example, 12 and 24 read as root, 16 as major3 and 19 as perfect5. The array index relies
    // on pitchClassOfSemitones giving 0-11.
    return kRoleByRemainder[static_cast<std::size_t>(pitchClassOfSemitones(interval))];
}

}  // namespace

VoicingSemanticContract deriveVoicingSemanticContract(ChordQuality const& quality) {
    // Qualities from the catalogue are strictly ascending already; only others need a sorted copy.
    std::vector<int> sorted;
    // adjacent_find with >= finds the first pair that is not strictly increasing. An empty list,
    // or one with no repeats and no descents, is used in place without a copy.
    bool const ascending = std::adjacent_find(quality.intervals.begin(), quality.intervals.end(),
                                              std::greater_equal<>()) == quality.intervals.end();
    if (!ascending) {
        sorted = quality.intervals;
        std::sort(sorted.begin(), sorted.end());
        // Duplicates are dropped so each interval yields one tone; the binary_search below needs
        // this sorted order.
        sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    }
    std::vector<int> const& intervals = ascending ? quality.intervals : sorted;

    VoicingSemanticContract contract;
    bool const hasRoot = std::binary_search(intervals.begin(), intervals.end(), 0);
    contract.tones.reserve(intervals.size() + (hasRoot ? 0 : 1));
    if (!hasRoot) {
        // A quality without interval 0 still gets a required root. An empty interval list gives
        // just this root, with both counts equal to 1.
        contract.tones.push_back({0, ToneSemantic::root, kToneCategoryRoot, true});
        ++contract.requiredToneCount;
    }
    bool optionalPresent = false;
    for (int interval : intervals) {
        RoleEntry const role = roleOf(interval);
        // Only the exact 7 is optional; 19 also reads as perfect5 but stays required.
        bool const required = interval != 7;
        contract.tones.push_back({interval, role.semantic, role.category, required});
        if (required) {
            ++contract.requiredToneCount;
        } else {
            optionalPresent = true;
        }
    }
    // Optional fifths add one slot in total. For intervals 0, 4, 7, 10 the required count is 3 and
    // toneCount is 4.
    contract.toneCount = contract.requiredToneCount + (optionalPresent ? 1 : 0);
    return contract;
}

VoicingSemanticContract deriveVoicingSemanticContract(Chord const& chord) {
    // Only the chord's quality is read; its root and bass play no part.
    return deriveVoicingSemanticContract(chord.quality);
}

}  // namespace tonquill
