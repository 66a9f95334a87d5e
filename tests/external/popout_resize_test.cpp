/*
 * Checks how PopoutWindow treats a user's drag of its window. Each resize is classified by the
 * mouse position against the window frame, held between 1x and 2.5x of the 834×179 source size,
 * and corrected with one setRect call when it falls outside. The scale is taken only when the
 * mouse button is released, which a 16 ms resize timer detects, or when the window closes.
 * Geometry that cannot be verified or read ends in an error reply to the page, with no gesture
 * started.
 */
#include "popout_test_support.hpp"

namespace tonquill::testing {
namespace {

using host::PatcherCall;

class PopoutResize : public PopoutFixture {
protected:
    // Opens the window at the source size with the mouse held at a point of the screen.
    host::StandInView& openWithMouseAt(double y) {
        popout->opened();
        auto& view = *openView();
        host.setMouse(true, {view.storedRect().x + 300.0, y});
        // Drops the replies from opening so each test sees only those its drag causes.
        replies.clear();
        return view;
    }
};

// The expected sizes follow the 1x–2.5x limits of 834×179. A width of 700 is raised to 834. A
// bottom-edge drag to 200 high keeps the aspect: 834·200/179 ≈ 931.8, giving 932. A drag to
// 2400×600 caps at 2085×447 (447.5 taken down). A top-edge drag below 1x is restored to 834×179.
TEST(PopoutResizeGesture, CorrectsEachDrag) {
    struct Case {
        char const* name;
        double mouseYFromTop;  // relative to the window frame's top
        WindowSize dragTo;
        WindowSize expected;
    };
    Case const cases[] = {
        {"right edge wider", 100.0, {900, 179}, {900, 179}},
        {"right edge narrower", 100.0, {700, 179}, {834, 179}},
        {"bottom edge", 203.0, {834, 200}, {932, 200}},
        {"beyond 2.5x", 203.0, {2400, 600}, {2085, 447}},
        {"below 1x from the top edge", 0.0, {800, 170}, {834, 179}},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case builds its own fixture, so one case's gesture or corrected rect cannot carry
        // into the next; the empty TestBody exists only because gtest requires one.
        struct Fixture : PopoutFixture {
            void TestBody() override {}
        } f;
        f.popout->opened();
        auto& view = *f.openView();
        f.host.setMouse(true, {view.storedRect().x + 300.0, view.storedRect().y + c.mouseYFromTop});
        f.replies.clear();
        int const rectCalls = view.setRectCalls();
        view.userResize(static_cast<double>(c.dragTo.width), static_cast<double>(c.dragTo.height));
        EXPECT_EQ(f.lastState(), PopoutFixture::stateJson(true, static_cast<int>(c.expected.width), static_cast<int>(c.expected.height)));
        EXPECT_EQ(view.visibleCanvasRect()->width, static_cast<double>(c.expected.width));
        EXPECT_EQ(view.visibleCanvasRect()->height, static_cast<double>(c.expected.height));
        // A setRect call is expected only when the size had to be corrected.
        EXPECT_EQ(view.setRectCalls() - rectCalls, c.expected == c.dragTo ? 0 : 1);
        EXPECT_EQ(f.replies.size(), 1u);  // the object's own correction is not taken as a drag
        EXPECT_TRUE(f.popout->state().gestureStart);
    }
}

TEST_F(PopoutResize, ReleasingTheButtonTakesTheScaleAndSavesOnce) {
    auto& view = openWithMouseAt(500.0);
    view.userResize(1000, 179);
    view.userResize(1100, 179);
    // During the gesture only the size changes; the scale stays empty until the button is
    // released.
    EXPECT_FALSE(popout->state().scale);  // not recomputed during the gesture
    host.advance(16 * 5);
    EXPECT_TRUE(popout->state().gestureStart);
    EXPECT_TRUE(popout->resizeTimer().armed());
    // The release is seen on the next 16 ms poll. It ends the gesture and takes 1100/834 ≈ 1.3189
    // as the width scale, and the usual 350 ms save follows.
    host.setMouse(false, {0, 500});
    host.advance(16);
    EXPECT_FALSE(popout->state().gestureStart);
    EXPECT_FALSE(popout->resizeTimer().armed());
    ASSERT_TRUE(popout->state().scale);
    EXPECT_EQ(popout->state().scale->widthScale, 1.3189);
    EXPECT_TRUE(popout->state().geometryDirty);
    host.advance(349);
    EXPECT_EQ(saves, 0);
    host.advance(1);
    EXPECT_EQ(saves, 1);
    EXPECT_FALSE(popout->state().geometryDirty);
    EXPECT_EQ(settings["externalWindowGeometry"], (json{{"widthScale", 1.3189}, {"heightScale", 1.0}}));
    EXPECT_EQ(replies.back().type, "user_settings");
    EXPECT_EQ(replies.back().payload["settings"]["externalWindowGeometry"]["widthScale"], 1.3189);
    // Nothing is dirty after the save, so later time brings no second one.
    host.advance(1000);
    EXPECT_EQ(saves, 1);
}

// A correction that the host refuses is reported to the page, but the gesture stays open.
TEST_F(PopoutResize, FailedCorrectionKeepsTheGesture) {
    auto& view = openWithMouseAt(500.0);
    host.patcherWorld().failCall(PatcherCall::setViewRect);
    view.userResize(700, 179);
    EXPECT_EQ(replies.back().payload["code"], "external_window_resize_failed");
    EXPECT_TRUE(popout->state().gestureStart);
}

TEST_F(PopoutResize, DragWithoutVerifiedSizeIsReported) {
    popout->opened();
    popout->state().size.reset();
    replies.clear();
    openView()->userResize(900, 179);
    EXPECT_EQ(replies.back().payload,
              (json{{"code", "external_window_geometry_unverified"}, {"error", "The Tonquill pop-out window has no verified geometry"}}));
    EXPECT_FALSE(popout->state().gestureStart);
}

// A frame that cannot be read leaves the drag unclassified, so no gesture starts and no poll is
// armed.
TEST_F(PopoutResize, UnreadableFrameStartsNoGesture) {
    auto& view = openWithMouseAt(500.0);
    host.patcherWorld().failCall(PatcherCall::viewRect);
    view.userResize(900, 179);
    EXPECT_EQ(replies.back().payload["error"], "Could not classify the Tonquill pop-out resize gesture");
    EXPECT_FALSE(popout->state().gestureStart);
    EXPECT_FALSE(popout->resizeTimer().armed());
}

// Closing mid-gesture ends the gesture and saves at once instead of after the delay; the last
// state sent reports the window inactive at 834×179.
TEST_F(PopoutResize, ClosingDuringAGestureTakesTheScale) {
    auto& view = openWithMouseAt(500.0);
    view.userResize(1000, 179);
    popout->close();
    EXPECT_FALSE(popout->state().gestureStart);
    EXPECT_EQ(saves, 1);  // closing saves at once
    EXPECT_EQ(replyTypes().back(), "external_window_state");
    EXPECT_EQ(lastState(), stateJson(false, 834, 179));
}

}  // namespace
}  // namespace tonquill::testing
