/*
 * Builds the lane stacks for the four layered plan kinds and hands them out by style. Each
 * descriptor is assembled fresh on every call from two helpers. slot() fills one lane with the
 * tone categories it accepts and the semantics it prefers, best first. descriptor() fixes the
 * shared flags and tone bounds. styleLayerDescriptors picks the builder from the layer field of
 * the style's definition, so the definition table alone decides which styles get a stack.
 * buildStyleLayerPlan then scores tones against these lanes.
 */
#include "tonquill/voicing/style_layer_descriptors.hpp"

#include <initializer_list>

#include "tonquill/voicing/style_definition.hpp"

namespace tonquill {
namespace {

using L = StyleLaneRole;
using S = ToneSemantic;

// Short local names for the contract tone categories held in lane category lists.
constexpr std::uint8_t kRoot = kToneCategoryRoot;
constexpr std::uint8_t kThird = kToneCategoryThird;
constexpr std::uint8_t kSeventh = kToneCategorySeventh;
constexpr std::uint8_t kFifth = kToneCategoryFifth;
constexpr std::uint8_t kTension = kToneCategoryTension;

// Spells out slot()'s last argument so that a required lane reads as such at the call site.
constexpr bool kReq = true;

// The order of semantics matters: scoreLaneTone gives 80 for the first entry and 3 less for each
// later position.
StyleLayerSlot slot(L lane, std::initializer_list<std::uint8_t> categories,
                    std::initializer_list<S> semantics, std::int32_t octaveOffset = 0,
                    bool required = false) {
    StyleLayerSlot result;
    result.lane = lane;
    result.categories = categories;
    result.semantics = semantics;
    result.octaveOffset = octaveOffset;
    result.required = required;
    return result;
}

// Every descriptor is two-handed, has tension on top and asks for 4 to 6 tones.
// buildStyleLayerPlan aims for min(max(4, preferredTones), 6) tones, so preferredTones 6 gives 6
// and 5 gives 5.
StyleLayerDescriptor descriptor(char const* name, double priority, std::uint64_t preferredTones,
                                bool doubleRootAbove, bool doubleThirdAbove) {
    StyleLayerDescriptor result;
    result.name = name;
    result.priority = priority;
    result.tensionOnTop = true;
    result.twoHanded = true;
    result.minTones = 4;
    result.preferredTones = preferredTones;
    result.maxTones = 6;
    result.doubleRootAbove = doubleRootAbove;
    result.doubleThirdAbove = doubleThirdAbove;
    return result;
}

// The guide lanes read the same in every descriptor.
StyleLayerSlot thirdLane() {
    // Required third lane. sus4 and sus2 sit third and fourth in the list, so they score 6 and 9
    // below a major third here.
    return slot(L::GuidePrimary, {kThird}, {S::major3, S::minor3, S::sus4, S::sus2}, 0, kReq);
}

StyleLayerSlot seventhLane() {
    // A sixth filed under the seventh category earns the semantic bonus in this lane.
    return slot(L::GuideSecondary, {kSeventh}, {S::flat7, S::major7, S::sixth});
}

StyleLayerDescriptor anthem() {
    // Priority 60 with six tones preferred; this is the only descriptor that asks for both the
    // root and the third doubled above.
    StyleLayerDescriptor d = descriptor("anthem", 60.0, 6, true, true);
    d.layers.reserve(6);
    // The bass sits one octave down (-12), whereas guideColor and kennyBarron keep theirs at
    // offset 0.
    d.layers.push_back(slot(L::Bass, {kRoot}, {S::root}, -12, kReq));
    d.layers.push_back(thirdLane());
    // Only anthem has an Inner lane, where categoryBonus gives a fifth 55.
    d.layers.push_back(slot(L::Inner, {kFifth, kTension},
                            {S::perfect5, S::flat5, S::sharp5, S::ninth, S::flat9, S::sharp9}));
    d.layers.push_back(seventhLane());
    d.layers.push_back(slot(L::Color, {kTension, kFifth},
                            {S::ninth, S::flat9, S::sharp9, S::eleventh, S::sharp11, S::thirteenth,
                             S::flat13, S::perfect5, S::flat5, S::sharp5}));
    // Only the anthem top may double the root or the third.
    d.layers.push_back(slot(L::Top, {kTension, kFifth, kRoot, kThird},
                            {S::thirteenth, S::flat13, S::eleventh, S::sharp11, S::ninth, S::flat9,
                             S::sharp9, S::perfect5, S::sharp5, S::flat5, S::root}));
    return d;
}

StyleLayerDescriptor split() {
    // Priority 59, five tones preferred and no doublings.
    StyleLayerDescriptor d = descriptor("split", 59.0, 5, false, false);
    d.layers.reserve(5);
    d.layers.push_back(slot(L::Bass, {kRoot}, {S::root}, -12, kReq));
    // Low support sits an octave down with the bass; planToneFor marks both lanes as anchored.
    d.layers.push_back(slot(L::SupportLow, {kFifth, kTension},
                            {S::perfect5, S::flat5, S::sharp5, S::ninth, S::flat9, S::sharp9},
                            -12));
    d.layers.push_back(thirdLane());
    d.layers.push_back(seventhLane());
    d.layers.push_back(slot(L::Top, {kTension, kFifth},
                            {S::thirteenth, S::flat13, S::eleventh, S::sharp11, S::ninth, S::flat9,
                             S::sharp9, S::perfect5, S::sharp5, S::flat5}));
    d.optionalLayers.reserve(1);
    // Placed after the five main lanes. Every tone loses 35 here in scoreLaneTone, so the fill
    // takes this lane only when no better free lane accepts a tone.
    d.optionalLayers.push_back(slot(L::Color, {kTension, kFifth},
                                    {S::eleventh, S::sharp11, S::thirteenth, S::flat13, S::ninth,
                                     S::flat9, S::sharp9, S::perfect5, S::sharp5, S::flat5}));
    return d;
}

StyleLayerDescriptor guideColor() {
    // Same priority and tone counts as split, but the bass stays at offset 0 and there is no low
    // support lane.
    StyleLayerDescriptor d = descriptor("guide-color", 59.0, 5, false, false);
    d.layers.reserve(5);
    d.layers.push_back(slot(L::Bass, {kRoot}, {S::root}, 0, kReq));
    d.layers.push_back(thirdLane());
    d.layers.push_back(seventhLane());
    d.layers.push_back(slot(L::Color, {kTension, kFifth},
                            {S::ninth, S::flat9, S::sharp9, S::eleventh, S::sharp11, S::thirteenth,
                             S::flat13, S::perfect5, S::flat5, S::sharp5}));
    d.layers.push_back(slot(L::Top, {kTension, kFifth},
                            {S::thirteenth, S::flat13, S::eleventh, S::sharp11, S::ninth, S::flat9,
                             S::sharp9, S::perfect5, S::flat5, S::sharp5}));
    d.optionalLayers.reserve(1);
    d.optionalLayers.push_back(slot(L::Color, {kTension, kFifth},
                                    {S::eleventh, S::sharp11, S::thirteenth, S::flat13, S::ninth,
                                     S::flat9, S::sharp9, S::perfect5, S::flat5, S::sharp5}));
    return d;
}

StyleLayerDescriptor kennyBarron() {
    // Priority 60, six tones and no doublings; the bass and the low support both stay at offset 0.
    StyleLayerDescriptor d = descriptor("kenny-barron", 60.0, 6, false, false);
    d.layers.reserve(6);
    d.layers.push_back(slot(L::Bass, {kRoot}, {S::root}, 0, kReq));
    // A ninth is the preferred low colour right after the fifth.
    d.layers.push_back(slot(L::SupportLow, {kFifth, kTension},
                            {S::perfect5, S::ninth, S::flat5, S::sharp5, S::flat9, S::sharp9}));
    d.layers.push_back(thirdLane());
    d.layers.push_back(seventhLane());
    // Lists flat9 and sharp9 after the eleventh and thirteenth families, so altered ninths score
    // lower in this Color lane than in the others.
    d.layers.push_back(slot(L::Color, {kTension, kFifth},
                            {S::ninth, S::eleventh, S::sharp11, S::thirteenth, S::flat13, S::flat9,
                             S::sharp9, S::perfect5, S::flat5, S::sharp5}));
    d.layers.push_back(slot(L::Top, {kTension, kFifth},
                            {S::thirteenth, S::flat13, S::eleventh, S::sharp11, S::ninth, S::flat9,
                             S::sharp9, S::perfect5, S::flat5, S::sharp5}));
    return d;
}

}  // namespace

std::vector<StyleLayerDescriptor> styleLayerDescriptors(VoicingStyle style) {
    std::vector<StyleLayerDescriptor> result;
    // Chooses by the definition's layer field, not by the style value, so an out-of-range style
    // goes through kOtherStyle's None.
    switch (styleDefinition(style).plans.layer) {
        // Closed and Shell, whose definitions name StyleLayer::None, get an empty vector.
        case StyleLayer::None: break;
        case StyleLayer::Anthem: result.push_back(anthem()); break;
        case StyleLayer::Split: result.push_back(split()); break;
        case StyleLayer::GuideColor: result.push_back(guideColor()); break;
        case StyleLayer::KennyBarron: result.push_back(kennyBarron()); break;
    }
    return result;
}

}  // namespace tonquill
