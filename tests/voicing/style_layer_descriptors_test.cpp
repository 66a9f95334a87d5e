/*
 * Pins down the layer descriptors that the two-handed styles expose: how many each style returns,
 * their header settings, their ordered lane stacks and each lane's ranked tone semantics. Closed,
 * Shell and an out-of-range value get none, and each layered style gets exactly one. Each stack
 * gives every lane its accepted tone categories, its octave offset and whether it is required. A
 * last check shows that each call hands back an independent value.
 */
#include "tonquill/voicing/style_layer_descriptors.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string_view>
#include <vector>

namespace tonquill {
namespace {

using L = StyleLaneRole;
using S = ToneSemantic;

// Short aliases keep the expected category lists compact; they are compared byte for byte against
// StyleLayerSlot::categories.
constexpr std::uint8_t kRoot = kToneCategoryRoot;
constexpr std::uint8_t kThird = kToneCategoryThird;
constexpr std::uint8_t kSeventh = kToneCategorySeventh;
constexpr std::uint8_t kFifth = kToneCategoryFifth;
constexpr std::uint8_t kTension = kToneCategoryTension;

// Fetches the single descriptor a layered style should have. A wrong count is recorded as a
// failure, but a default descriptor is still returned so the caller never reads from an empty
// vector.
StyleLayerDescriptor only(VoicingStyle style) {
    auto descriptors = styleLayerDescriptors(style);
    EXPECT_EQ(descriptors.size(), 1u);
    return descriptors.empty() ? StyleLayerDescriptor{} : descriptors.front();
}

// Styles without a layered voicing give an empty list rather than a default descriptor, and so
// does the raw value 9, which lies outside the styles.
TEST(StyleLayerDescriptorsTest, ClosedShellAndUnknownStylesHaveNone) {
    EXPECT_TRUE(styleLayerDescriptors(VoicingStyle::Closed).empty());
    EXPECT_TRUE(styleLayerDescriptors(VoicingStyle::Shell).empty());
    EXPECT_TRUE(styleLayerDescriptors(static_cast<VoicingStyle>(9)).empty());
}

// Split and GuideColor aim for five tones over five regular lanes plus one optional lane. Anthem
// and KennyBarron aim for six over six regular lanes with none optional. Only Anthem doubles both
// root and third above.
TEST(StyleLayerDescriptorsTest, HeaderFields) {
    struct Case {
        VoicingStyle style;
        double priority;
        std::uint64_t preferredTones;
        bool doubleRootAbove;
        bool doubleThirdAbove;
        std::size_t layers;
        std::size_t optionalLayers;
    };
    Case const cases[] = {
        {VoicingStyle::Anthem, 60.0, 6, true, true, 6, 0},
        {VoicingStyle::Split, 59.0, 5, false, false, 5, 1},
        {VoicingStyle::GuideColor, 59.0, 5, false, false, 5, 1},
        {VoicingStyle::KennyBarron, 60.0, 6, false, false, 6, 0},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(voicingStyleId(c.style));
        StyleLayerDescriptor const d = only(c.style);
        ASSERT_NE(d.name, nullptr);
        // Each descriptor is named after its style.
        EXPECT_EQ(std::string_view(d.name), voicingStyleId(c.style));
        EXPECT_DOUBLE_EQ(d.priority, c.priority);
        // These checks are shared by every layered style: tension on top, two hands, and a range
        // of four to six tones.
        EXPECT_TRUE(d.tensionOnTop);
        EXPECT_TRUE(d.twoHanded);
        EXPECT_EQ(d.minTones, 4u);
        EXPECT_EQ(d.preferredTones, c.preferredTones);
        EXPECT_EQ(d.maxTones, 6u);
        EXPECT_EQ(d.doubleRootAbove, c.doubleRootAbove);
        EXPECT_EQ(d.doubleThirdAbove, c.doubleThirdAbove);
        EXPECT_EQ(d.layers.size(), c.layers);
        EXPECT_EQ(d.optionalLayers.size(), c.optionalLayers);
    }
}

// Holds only the slot fields that LaneStacks compares; the semantics lists are checked separately
// in SemanticPreferences.
struct SlotShape {
    L lane;
    std::vector<std::uint8_t> categories;
    int octaveOffset;
    bool required;
};

// Compares slot by slot in order, so lane order is part of what is pinned down. The size assertion
// returns before any out-of-range index is read.
void expectSlots(std::vector<StyleLayerSlot> const& slots, std::vector<SlotShape> const& expected) {
    ASSERT_EQ(slots.size(), expected.size());
    for (std::size_t i = 0; i < slots.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(slots[i].lane, expected[i].lane);
        EXPECT_EQ(slots[i].categories, expected[i].categories);
        EXPECT_EQ(slots[i].octaveOffset, expected[i].octaveOffset);
        EXPECT_EQ(slots[i].required, expected[i].required);
    }
}

// An octaveOffset of -12 puts Anthem's bass and Split's bass and support-low lanes an octave down,
// while GuideColor and KennyBarron keep every lane at 0. In all four stacks only bass and
// guide-primary are required.
TEST(StyleLayerDescriptorsTest, LaneStacks) {
    {
        SCOPED_TRACE("anthem");
        expectSlots(only(VoicingStyle::Anthem).layers,
                    {{L::Bass, {kRoot}, -12, true},
                     {L::GuidePrimary, {kThird}, 0, true},
                     {L::Inner, {kFifth, kTension}, 0, false},
                     {L::GuideSecondary, {kSeventh}, 0, false},
                     {L::Color, {kTension, kFifth}, 0, false},
                     {L::Top, {kTension, kFifth, kRoot, kThird}, 0, false}});
    }
    {
        SCOPED_TRACE("split");
        StyleLayerDescriptor const d = only(VoicingStyle::Split);
        expectSlots(d.layers, {{L::Bass, {kRoot}, -12, true},
                               {L::SupportLow, {kFifth, kTension}, -12, false},
                               {L::GuidePrimary, {kThird}, 0, true},
                               {L::GuideSecondary, {kSeventh}, 0, false},
                               {L::Top, {kTension, kFifth}, 0, false}});
        // The optional colour lane sits apart from the five regular lanes and has the same shape
        // as the regular colour lanes.
        expectSlots(d.optionalLayers, {{L::Color, {kTension, kFifth}, 0, false}});
    }
    {
        SCOPED_TRACE("guide-color");
        StyleLayerDescriptor const d = only(VoicingStyle::GuideColor);
        expectSlots(d.layers, {{L::Bass, {kRoot}, 0, true},
                               {L::GuidePrimary, {kThird}, 0, true},
                               {L::GuideSecondary, {kSeventh}, 0, false},
                               {L::Color, {kTension, kFifth}, 0, false},
                               {L::Top, {kTension, kFifth}, 0, false}});
        expectSlots(d.optionalLayers, {{L::Color, {kTension, kFifth}, 0, false}});
    }
    {
        SCOPED_TRACE("kenny-barron");
        expectSlots(only(VoicingStyle::KennyBarron).layers,
                    {{L::Bass, {kRoot}, 0, true},
                     {L::SupportLow, {kFifth, kTension}, 0, false},
                     {L::GuidePrimary, {kThird}, 0, true},
                     {L::GuideSecondary, {kSeventh}, 0, false},
                     {L::Color, {kTension, kFifth}, 0, false},
                     {L::Top, {kTension, kFifth}, 0, false}});
    }
}

// Returns the first slot with the given lane role, and records a failure if no slot has it.
StyleLayerSlot const& laneOf(std::vector<StyleLayerSlot> const& slots, L lane) {
    auto const it = std::find_if(slots.begin(), slots.end(),
                                 [lane](StyleLayerSlot const& s) { return s.lane == lane; });
    EXPECT_NE(it, slots.end());
    return *it;
}

// Bass, guide-primary and guide-secondary rank the same semantics in every layered style. Inner,
// support-low, colour and top differ from style to style, often only where a flat or sharp variant
// falls.
TEST(StyleLayerDescriptorsTest, SemanticPreferences) {
    using Semantics = std::vector<S>;
    Semantics const guideThird{S::major3, S::minor3, S::sus4, S::sus2};
    Semantics const guideSeventh{S::flat7, S::major7, S::sixth};
    // The two top rankings differ only in the order of flat5 and sharp5 at the end: Anthem and
    // Split use the sharp-first order, GuideColor and KennyBarron the flat-first one.
    Semantics const topFlatFirst{S::thirteenth, S::flat13, S::eleventh, S::sharp11, S::ninth,
                                 S::flat9,      S::sharp9, S::perfect5, S::flat5,   S::sharp5};
    Semantics const topSharpFirst{S::thirteenth, S::flat13, S::eleventh, S::sharp11, S::ninth,
                                  S::flat9,      S::sharp9, S::perfect5, S::sharp5,  S::flat5};
    Semantics const colorNinthsFirst{S::ninth,      S::flat9,  S::sharp9,   S::eleventh, S::sharp11,
                                     S::thirteenth, S::flat13, S::perfect5, S::flat5,    S::sharp5};
    Semantics const lowFifthFirst{S::perfect5, S::flat5, S::sharp5, S::ninth, S::flat9, S::sharp9};

    for (VoicingStyle style : {VoicingStyle::Anthem, VoicingStyle::Split, VoicingStyle::GuideColor,
                               VoicingStyle::KennyBarron}) {
        SCOPED_TRACE(voicingStyleId(style));
        StyleLayerDescriptor const d = only(style);
        EXPECT_EQ(laneOf(d.layers, L::Bass).semantics, Semantics{S::root});
        EXPECT_EQ(laneOf(d.layers, L::GuidePrimary).semantics, guideThird);
        EXPECT_EQ(laneOf(d.layers, L::GuideSecondary).semantics, guideSeventh);
    }

    StyleLayerDescriptor const anthem = only(VoicingStyle::Anthem);
    // Anthem's top lane also accepts roots, matching kRoot in its stack, so root is ranked last
    // after the sharp-first tensions.
    Semantics anthemTop = topSharpFirst;
    anthemTop.push_back(S::root);
    EXPECT_EQ(laneOf(anthem.layers, L::Top).semantics, anthemTop);
    EXPECT_EQ(laneOf(anthem.layers, L::Inner).semantics, lowFifthFirst);
    EXPECT_EQ(laneOf(anthem.layers, L::Color).semantics, colorNinthsFirst);

    StyleLayerDescriptor const split = only(VoicingStyle::Split);
    EXPECT_EQ(laneOf(split.layers, L::SupportLow).semantics, lowFifthFirst);
    EXPECT_EQ(laneOf(split.layers, L::Top).semantics, topSharpFirst);
    // Both optional lanes rank elevenths and thirteenths ahead of ninths, unlike the ninths-first
    // colour lanes, and the two differ only in their flat5/sharp5 order.
    EXPECT_EQ(split.optionalLayers.front().semantics,
              (Semantics{S::eleventh, S::sharp11, S::thirteenth, S::flat13, S::ninth, S::flat9,
                         S::sharp9, S::perfect5, S::sharp5, S::flat5}));

    StyleLayerDescriptor const guide = only(VoicingStyle::GuideColor);
    EXPECT_EQ(laneOf(guide.layers, L::Color).semantics, colorNinthsFirst);
    EXPECT_EQ(laneOf(guide.layers, L::Top).semantics, topFlatFirst);
    EXPECT_EQ(guide.optionalLayers.front().semantics,
              (Semantics{S::eleventh, S::sharp11, S::thirteenth, S::flat13, S::ninth, S::flat9,
                         S::sharp9, S::perfect5, S::flat5, S::sharp5}));

    StyleLayerDescriptor const kenny = only(VoicingStyle::KennyBarron);
    // KennyBarron ranks the ninth right after the perfect fifth in support-low. In its colour
    // lane, flat9 and sharp9 come after the elevenths and thirteenths.
    EXPECT_EQ(laneOf(kenny.layers, L::SupportLow).semantics,
              (Semantics{S::perfect5, S::ninth, S::flat5, S::sharp5, S::flat9, S::sharp9}));
    EXPECT_EQ(laneOf(kenny.layers, L::Color).semantics,
              (Semantics{S::ninth, S::eleventh, S::sharp11, S::thirteenth, S::flat13, S::flat9,
                         S::sharp9, S::perfect5, S::flat5, S::sharp5}));
    EXPECT_EQ(laneOf(kenny.layers, L::Top).semantics, topFlatFirst);
}

// Clearing one returned descriptor's layers must not change the next call's result, so callers may
// modify what they get back.
TEST(StyleLayerDescriptorsTest, EachCallBuildsFreshEqualValues) {
    auto first = styleLayerDescriptors(VoicingStyle::Split);
    first.front().layers.clear();
    auto const second = styleLayerDescriptors(VoicingStyle::Split);
    EXPECT_EQ(second.front().layers.size(), 5u);
}

}  // namespace
}  // namespace tonquill
