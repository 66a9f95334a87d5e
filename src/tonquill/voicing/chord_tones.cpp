/*
 * Turns chord qualities and semantic contracts into the tone roles that the plan builders read.
 * analyzeChordTones sorts a quality's intervals and removes duplicates. It names each interval
 * with analyzedToneSemantic and tags it as guide, colour, avoid or upper. It then fills the lowest
 * third, fifth, seventh and sixth slots and sets the chord-wide flags. toneRecordsFromContract
 * copies a derived contract into records, and firstRequiredTone searches those records by
 * category. The range checks in this file read a ToneSemantic value as its position in
 * kToneSemanticIds.
 */
#include "tonquill/voicing/chord_tones.hpp"

#include <algorithm>
#include <array>

namespace tonquill {
namespace {

// toneSemanticId indexes this table by ToneSemantic value. Read through it, 1–4 are sus2 to sus4,
// 5–7 the fifths, 8 the sixth, 9–10 the sevenths and 11–17 the tensions.
constexpr std::array<std::string_view, 18> kToneSemanticIds{
    "root",   "sus2",  "minor3", "major3", "sus4",  "flat5",    "perfect5", "sharp5",  "sixth",
    "flat7",  "major7", "flat9", "ninth",  "sharp9", "eleventh", "sharp11", "flat13", "thirteenth"};

// Indexed by StyleLaneRole value, in the enum's order from Bass 0 to Doubling 7.
constexpr std::array<std::string_view, 8> kLaneIds{
    "bass", "support-low", "guide-primary", "guide-secondary", "inner", "color", "top", "doubling"};

int semanticValue(ToneSemantic semantic) { return static_cast<int>(semantic); }

bool contains(std::vector<int> const& sorted, int value) {
    return std::binary_search(sorted.begin(), sorted.end(), value);
}

}  // namespace

// The analysis names intervals outside the usual set differently from the contract: only
// ninths, elevenths and thirteenths by remainder, everything else a fifth.
ToneSemantic analyzedToneSemantic(std::int32_t interval) {
    switch (interval) {
        case 0: return ToneSemantic::root;
        case 2: return ToneSemantic::sus2;
        case 3: return ToneSemantic::minor3;
        case 4: return ToneSemantic::major3;
        case 5: return ToneSemantic::sus4;
        case 6: return ToneSemantic::flat5;
        case 7: return ToneSemantic::perfect5;
        case 8: return ToneSemantic::sharp5;
        case 9: return ToneSemantic::sixth;
        case 10: return ToneSemantic::flat7;
        case 11: return ToneSemantic::major7;
        case 13: return ToneSemantic::flat9;
        case 14: return ToneSemantic::ninth;
        case 15: return ToneSemantic::sharp9;
        case 17: return ToneSemantic::eleventh;
        case 18: return ToneSemantic::sharp11;
        case 20: return ToneSemantic::flat13;
        case 21: return ToneSemantic::thirteenth;
        default: break;
    }
    // Remainder keeps the sign of the interval, so negative intervals all read as fifths.
    switch (interval % 12) {
        // For example, 26 gives remainder 2, a ninth. 24 gives 0 and 19 gives 7, and both read as
        // fifths, as does the octave 12.
        case 2: return ToneSemantic::ninth;
        case 9: return ToneSemantic::thirteenth;
        case 5: return ToneSemantic::eleventh;
        default: return ToneSemantic::perfect5;
    }
}

std::string_view toneSemanticId(ToneSemantic semantic) {
    int const value = semanticValue(semantic);
    // Value 0 and any value outside the table both yield the root's id.
    if (value < 1 || value > 17) return kToneSemanticIds[0];
    return kToneSemanticIds[static_cast<std::size_t>(value)];
}

bool isGuideSemantic(ToneSemantic semantic) {
    int const value = semanticValue(semantic);
    // Guides are sus2 through sus4 plus sixth, flat7 and major7. Root and the fifths are neither
    // guide nor colour.
    return (value >= 1 && value <= 4) || (value >= 8 && value <= 10);
}

bool isColorSemantic(ToneSemantic semantic) {
    int const value = semanticValue(semantic);
    // Colour covers every tension from flat9 to thirteenth.
    return value >= 11 && value <= 17;
}

std::string_view styleLaneRoleId(StyleLaneRole lane) {
    auto const index = static_cast<std::uint32_t>(lane);
    // A lane value past the table reads as "inner" instead of indexing out of range.
    return index < kLaneIds.size() ? kLaneIds[index] : kLaneIds[4];
}

std::vector<ChordToneRecord> toneRecordsFromContract(VoicingSemanticContract const& contract) {
    std::vector<ChordToneRecord> records;
    records.reserve(contract.tones.size());
    for (SemanticTone const& tone : contract.tones) {
        int const value = semanticValue(tone.semantic);
        // A semantic outside the table becomes root. Interval, category and required flag are
        // copied unchanged, one record per contract tone, in contract order.
        ToneSemantic const semantic = (value >= 1 && value <= 17) ? tone.semantic : ToneSemantic::root;
        records.push_back({tone.interval, semantic, tone.category, tone.required});
    }
    return records;
}

ChordToneRecord const* firstRequiredTone(std::vector<ChordToneRecord> const& records,
                                         std::uint8_t category) {
    for (auto const& record : records) {
        // The returned pointer points into records, so it stays usable only while that vector
        // lives and is not resized.
        if (record.category == category && record.required) return &record;
    }
    return nullptr;
}

ChordToneAnalysis analyzeChordTones(ChordQuality const& quality, std::string_view symbol) {
    std::vector<int> intervals = quality.intervals;
    // Because the intervals are sorted and unique, contains can use binary search, and each fill
    // below keeps the lowest interval of its role.
    std::sort(intervals.begin(), intervals.end());
    intervals.erase(std::unique(intervals.begin(), intervals.end()), intervals.end());
    bool const hasMajorThird = contains(intervals, 4);

    ChordToneAnalysis analysis;
    analysis.tones.reserve(intervals.size());
    for (int interval : intervals) {
        AnalyzedTone tone;
        tone.interval = interval;
        tone.semantic = analyzedToneSemantic(interval);
        // An eleventh is marked avoid only over a major third: {0,4,7,17} marks it, {0,3,7,17}
        // does not.
        tone.avoid = interval == 17 && hasMajorThird;
        tone.color = isColorSemantic(tone.semantic);
        tone.guide = isGuideSemantic(tone.semantic);
        // Upper covers tones from the sixth (9) up plus every colour, so a fifth written at 19 is
        // upper but not colour.
        tone.upper = interval >= 9 || tone.color;
        analysis.tones.push_back(tone);
    }

    auto fill = [](std::optional<int>& slot, int interval) {
        if (!slot) slot = interval;
    };
    for (AnalyzedTone const& tone : analysis.tones) {
        int const value = semanticValue(tone.semantic);
        // sus2 and sus4 fill only thirdOrSuspension, while minor and major thirds fill both. So
        // {0,5,7} gives thirdOrSuspension 5 and no third.
        if (value >= 1 && value <= 4) {
            fill(analysis.thirdOrSuspension, tone.interval);
            if (tone.semantic == ToneSemantic::minor3 || tone.semantic == ToneSemantic::major3) {
                fill(analysis.third, tone.interval);
            }
        } else if (value >= 5 && value <= 7) {
            fill(analysis.fifth, tone.interval);
        } else if (value == 9 || value == 10) {
            fill(analysis.seventh, tone.interval);
        } else if (value == 8) {
            fill(analysis.sixth, tone.interval);
        }
        if (tone.color) analysis.colorIntervals.push_back(tone.interval);
    }
    std::sort(analysis.colorIntervals.begin(), analysis.colorIntervals.end());
    analysis.colorIntervals.erase(
        std::unique(analysis.colorIntervals.begin(), analysis.colorIntervals.end()),
        analysis.colorIntervals.end());

    analysis.suspended = contains(intervals, 2) || contains(intervals, 5);
    // A sharp fifth at 8, any altered tension, or "alt" anywhere in the symbol marks the chord
    // altered, even when the intervals hold no altered tone.
    analysis.altered = contains(intervals, 13) || contains(intervals, 15) || contains(intervals, 18) ||
                       contains(intervals, 20) || contains(intervals, 8) ||
                       symbol.find("alt") != std::string_view::npos;
    analysis.dominant = contains(intervals, 10) && hasMajorThird;
    // Worked example: {0,4,7,10,14} gives third 4, fifth 7, seventh 10, colours {14}, dominant
    // true and sparse false, since sparse needs fewer than four distinct intervals.
    analysis.sparse = intervals.size() < 4;
    return analysis;
}

ChordToneAnalysis analyzeChordTones(Chord const& chord) {
    // The "alt" test uses the quality's own symbol.
    return analyzeChordTones(chord.quality, chord.quality.symbol);
}

}  // namespace tonquill
