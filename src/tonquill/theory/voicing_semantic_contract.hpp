// The voicing semantic contract: every distinct interval of a quality as a tone with its role,
// category and required flag. Derived here from the quality alone; read by the voicing engine.
#pragma once

#include <cstdint>
#include <vector>

#include "tonquill/theory/chord.hpp"
#include "tonquill/theory/chord_quality.hpp"

namespace tonquill {

enum class ToneSemantic : std::uint8_t {
    root = 0,
    sus2 = 1,
    minor3 = 2,
    major3 = 3,
    sus4 = 4,
    flat5 = 5,
    perfect5 = 6,
    sharp5 = 7,
    sixth = 8,
    flat7 = 9,
    major7 = 10,
    flat9 = 11,
    ninth = 12,
    sharp9 = 13,
    eleventh = 14,
    sharp11 = 15,
    flat13 = 16,
    thirteenth = 17,
};

// Tone categories of the contract.
inline constexpr std::uint8_t kToneCategoryRoot = 0;
inline constexpr std::uint8_t kToneCategoryThird = 1;    // third or suspension
inline constexpr std::uint8_t kToneCategorySeventh = 2;  // sixth or seventh
inline constexpr std::uint8_t kToneCategoryFifth = 3;
inline constexpr std::uint8_t kToneCategoryTension = 4;

struct SemanticTone {
    std::int32_t interval = 0;  // semitones above the root
    ToneSemantic semantic = ToneSemantic::root;
    std::uint8_t category = kToneCategoryRoot;
    bool required = true;  // false only for the perfect fifth (interval 7)
    friend bool operator==(SemanticTone const&, SemanticTone const&) = default;
};

struct VoicingSemanticContract {
    std::vector<SemanticTone> tones;  // ascending by interval; an inserted root stands first
    std::uint64_t requiredToneCount = 0;
    std::uint64_t toneCount = 0;  // requiredToneCount, plus one when the perfect fifth is present
    friend bool operator==(VoicingSemanticContract const&, VoicingSemanticContract const&) = default;
};

// Pure function of the quality's intervals; a chord's slash bass plays no part.
VoicingSemanticContract deriveVoicingSemanticContract(ChordQuality const& quality);
VoicingSemanticContract deriveVoicingSemanticContract(Chord const& chord);

}  // namespace tonquill
