#include "tonquill/external/popout_geometry.hpp"

#include <gtest/gtest.h>

namespace tonquill {
namespace {

TEST(PopoutGeometry, ReportsSizesAtTheDesignSize) {
    EXPECT_EQ(reportedSize({834, 179}, {834, 179}), (WindowSize{834, 179}));
    EXPECT_EQ(reportedSize({834, 180}, {417, 90}), (WindowSize{1668, 358}));
    EXPECT_EQ(reportedSize({10, 10}, {0, 0}), (WindowSize{8340, 1790}));
    WindowScale const scale = scaleOf({834, 180}, {417, 90});
    EXPECT_EQ(scale.widthScale, 2.0);
    EXPECT_EQ(scale.heightScale, 2.0);
    EXPECT_EQ(axisScale(1000, 834), 1.1990);  // 1.19904... kept to four decimals
    EXPECT_TRUE(sameScale({1.0, 1.0}, {1.00005, 0.99995}));
    EXPECT_FALSE(sameScale({1.0, 1.0}, {1.0001, 1.0}));
}

TEST(PopoutGeometry, OpeningSizeFollowsTheSavedScale) {
    struct Case {
        std::optional<WindowScale> scale;
        WindowSize expected;
    };
    Case const cases[] = {
        {std::nullopt, {834, 179}},
        {WindowScale{1.0, 1.0}, {834, 179}},
        {WindowScale{1.0, 2.0}, {1668, 358}},   // width raised to the one that belongs to the height
        {WindowScale{2.5, 2.5}, {2085, 447}},   // round(447.5) = 448 lowered to floor(447.5)
        {WindowScale{1.0, 0.5}, {834, 179}},    // never below the source
        {WindowScale{100.0, 1.0}, {32767, 179}},
    };
    for (auto const& c : cases) {
        EXPECT_EQ(openingSize(c.scale, {834, 179}), c.expected);
    }
}

TEST(PopoutGeometry, ResizeCorrectionRounding) {
    struct Case {
        WindowSize wanted;
        WindowSize start;
        bool proportional;
        WindowSize expected;
    };
    WindowSize const source{834, 179};
    Case const cases[] = {
        {{900, 179}, {834, 179}, false, {900, 179}},    // right edge: width only
        {{700, 179}, {834, 179}, false, {834, 179}},    // not narrower than the height allows
        {{834, 200}, {834, 179}, true, {932, 200}},     // 931.8 rounds up; ceil(931.84) agrees
        {{834, 900}, {834, 179}, true, {2085, 447}},    // stops at 2.5x, height lowered to floor
        {{800, 170}, {834, 179}, true, {834, 179}},     // below 1x returns to the source
        {{1000, 179}, {900, 179}, false, {1000, 179}},
        {{900, 250}, {900, 179}, true, {1257, 250}},    // r = 250/179 of the start width 900
        {{40000, 179}, {834, 179}, false, {32767, 179}},
    };
    for (auto const& c : cases) {
        EXPECT_EQ(correctedResizeSize(c.wanted, c.start, source, c.proportional), c.expected)
            << c.wanted.width << "x" << c.wanted.height;
    }
}

}  // namespace
}  // namespace tonquill
