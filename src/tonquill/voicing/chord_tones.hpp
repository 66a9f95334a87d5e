// Chord-tone roles for the plan builders: lane roles, contract tone records and the
// chord-tone analysis (third, fifth, seventh, colours, chord-wide flags) of a quality.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "tonquill/theory/chord.hpp"
#include "tonquill/theory/voicing_semantic_contract.hpp"

namespace tonquill {

enum class StyleLaneRole : std::uint32_t {
    Bass = 0,
    SupportLow = 1,
    GuidePrimary = 2,
    GuideSecondary = 3,
    Inner = 4,
    Color = 5,
    Top = 6,
    Doubling = 7,
};

struct ChordToneRecord {
    std::int32_t interval = 0;
    ToneSemantic semantic = ToneSemantic::root;
    std::uint8_t category = 0;  // 0 root, 1 third/sus, 2 sixth/seventh, 3 fifth, 4 tension
    bool required = false;
    friend bool operator==(ChordToneRecord const&, ChordToneRecord const&) = default;
};

struct AnalyzedTone {
    std::int32_t interval = 0;
    ToneSemantic semantic = ToneSemantic::root;
    bool avoid = false;
    bool color = false;
    bool guide = false;
    bool upper = false;
    friend bool operator==(AnalyzedTone const&, AnalyzedTone const&) = default;
};

struct ChordToneAnalysis {
    std::vector<AnalyzedTone> tones;
    std::optional<int> thirdOrSuspension;
    std::optional<int> third;
    std::optional<int> seventh;
    std::optional<int> sixth;
    std::optional<int> fifth;
    std::vector<int> colorIntervals;
    bool suspended = false;
    bool altered = false;
    bool dominant = false;
    bool sparse = false;
};

std::string_view toneSemanticId(ToneSemantic semantic);
// The analysis's role of an interval: usual intervals by value, others only as ninth, eleventh or
// thirteenth by signed remainder, everything else a fifth (differs from the semantic contract).
ToneSemantic analyzedToneSemantic(std::int32_t interval);
bool isGuideSemantic(ToneSemantic semantic);
bool isColorSemantic(ToneSemantic semantic);
std::string_view styleLaneRoleId(StyleLaneRole lane);
std::vector<ChordToneRecord> toneRecordsFromContract(VoicingSemanticContract const& contract);
// The first required record of a category, or null.
ChordToneRecord const* firstRequiredTone(std::vector<ChordToneRecord> const& records,
                                         std::uint8_t category);
ChordToneAnalysis analyzeChordTones(ChordQuality const& quality, std::string_view symbol);
ChordToneAnalysis analyzeChordTones(Chord const& chord);

}  // namespace tonquill
