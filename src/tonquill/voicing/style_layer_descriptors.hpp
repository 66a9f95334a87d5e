// Style layer descriptors: a style as a stack of lanes, each accepting some tone categories
// and preferring some tone roles. Read by plan selection and the style layer planner.
#pragma once

#include <cstdint>
#include <vector>

#include "tonquill/theory/voicing_semantic_contract.hpp"
#include "tonquill/voicing/chord_tones.hpp"
#include "tonquill/voicing/voicing_style.hpp"

namespace tonquill {

struct StyleLayerSlot {
    StyleLaneRole lane = StyleLaneRole::Bass;
    std::vector<std::uint8_t> categories;  // contract categories that may fill the lane
    std::vector<ToneSemantic> semantics;   // preferred roles, best first
    std::int32_t octaveOffset = 0;
    bool required = false;  // carried along; the planner does not consult it
};

struct StyleLayerDescriptor {
    char const* name = "";  // the name of the plan built from it
    double priority = 0.0;
    bool tensionOnTop = false;
    bool twoHanded = false;
    std::uint64_t minTones = 0;
    std::uint64_t preferredTones = 0;
    std::uint64_t maxTones = 0;
    bool doubleRootAbove = false;
    bool doubleThirdAbove = false;
    std::vector<StyleLayerSlot> layers;
    std::vector<StyleLayerSlot> optionalLayers;  // appended after layers, scored lower
};

// One descriptor each for anthem, split, guide-color and kenny-barron; none for other styles.
std::vector<StyleLayerDescriptor> styleLayerDescriptors(VoicingStyle style);

}  // namespace tonquill
