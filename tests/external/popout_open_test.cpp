#include "popout_test_support.hpp"
#include "tonquill/external/popout_host_steps.hpp"
#include "tonquill/external/popout_open_transaction.hpp"

namespace tonquill::testing {
namespace {

using host::PatcherCall;

// This empty subclass exists only to group the fixture tests under one name.
class PopoutOpen : public PopoutFixture {};

TEST_F(PopoutOpen, OpensConfiguredAttachedAndVerified) {
    // After one open the state is active at 834 by 179; the view is visible, locked and in
    // presentation mode; and nothing is still applying.
    popout->opened();
    auto* view = openView();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(popout->state().active);
    EXPECT_EQ(replyTypes(), std::vector<std::string>{"external_window_state"});
    EXPECT_EQ(lastState(), stateJson(true, 834, 179));
    EXPECT_TRUE(view->visible());
    EXPECT_TRUE(view->locked());
    EXPECT_TRUE(view->presentation());
    EXPECT_EQ(view->visibleCanvasRect()->width, 834.0);
    EXPECT_EQ(view->windowMessages().size(), 2u);
    EXPECT_EQ(surface->innerPatcher()->title(), "Tonquill");
    EXPECT_TRUE(host.patcherWorld().isAttached(*box, *view));
    EXPECT_FALSE(popout->state().applying);
    EXPECT_EQ(popout->state().size, (WindowSize{834, 179}));

    // Already open: only the state.
    popout->opened();
    // A second open while the window is active adds only another state reply and makes no new
    // view.
    EXPECT_EQ(replyTypes().size(), 2u);
    EXPECT_EQ(host.patcherWorld().callCount(PatcherCall::makeView), 1);
}

TEST_F(PopoutOpen, SavedScaleOpensClampedAndPresentationViewIsMeasured) {
    // With a saved 2.5 scale the opening width is 834 × 2.5 = 2085, and the height 179 × 2.5 =
    // 447.5 is floored to 447.
    settings["externalWindowGeometry"] = {{"widthScale", 2.5}, {"heightScale", 2.5}};
    // The first view is an unlocked patching view showing the box at another size; the locked
    // presentation view after it is what the user sees.
    auto& device = host.patcherWorld().devicePatcher();
    auto* patching = dynamic_cast<host::StandInView*>(device.firstView());
    patching->setState(true, false, false);
    surface->setRectInView(*patching, host::Rect{0, 0, 400, 100});
    device.addView({0, 0, 1000, 400}).setState(true, true, true);
    popout->opened();
    // The source width comes from the presentation view (834), not from the patching view's
    // 400-wide box.
    EXPECT_EQ(popout->state().sourceWidth, 834);
    EXPECT_EQ(lastState(), stateJson(true, 2085, 447));
    EXPECT_EQ(openView()->visibleCanvasRect()->height, 447.0);
}

// Each step fails in turn; the object must end as it was before the attempt.
TEST(PopoutOpenRollback, EveryFailingStepRestoresTheState) {
    // Each case pairs the failedStep it expects with a change that breaks that step in a fresh
    // fixture.
    struct Case {
        int step;
        std::function<void(PopoutFixture&)> breakIt;
    };
    // An empty TestBody makes the abstract gtest fixture constructible, so this plain loop can
    // build a new one for each case.
    struct Fixture : PopoutFixture {
        void TestBody() override {}
    };
    std::vector<Case> const cases{
        {1, [](PopoutFixture& f) { f.host.patcherWorld().failCall(PatcherCall::namedBox); }},
        {1, [](PopoutFixture& f) { f.host.patcherWorld().failCall(PatcherCall::patcherOf); }},
        {2, [](PopoutFixture& f) { f.host.patcherWorld().failCall(PatcherCall::rectForView); }},
        {3, [](PopoutFixture& f) { f.loadFails = true; }},
        {3, [](PopoutFixture& f) { f.settingsText = "{not json"; }},
        {3, [](PopoutFixture& f) { f.settingsText = "{\"externalWindowGeometry\":{\"widthScale\":\"wide\"}}"; }},
        {4, [](PopoutFixture& f) { f.host.patcherWorld().failCall(PatcherCall::makeView); }},
        {5, [](PopoutFixture& f) { f.host.patcherWorld().failCall(PatcherCall::attach); }},
        {6, [](PopoutFixture& f) { f.host.patcherWorld().failCall(PatcherCall::setTitle); }},
        {6, [](PopoutFixture& f) { f.host.patcherWorld().failCall(PatcherCall::setZoomFactor); }},
        {7, [](PopoutFixture& f) { f.host.patcherWorld().failCall(PatcherCall::setVisible); }},
        {8, [](PopoutFixture& f) { f.host.patcherWorld().failCall(PatcherCall::setViewRect); }},
        {9, [](PopoutFixture& f) { f.host.patcherWorld().failCall(PatcherCall::setBoxRect); }},
        {10, [](PopoutFixture& f) {
             f.settings["externalWindowGeometry"] = {{"widthScale", 2.5}, {"heightScale", 2.5}};
             // The saved scale asks for 2085 by 447, which is wider than the 1500 by 600 a new
             // view may take.
             f.host.patcherWorld().setNewViewMaximumSize(1500, 600);  // the screen is too small
         }},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE("step " + std::to_string(c.step));
        Fixture f;
        auto& state = f.popout->state();
        // Values that differ from the defaults are set before the attempt, so the rollback can be
        // checked against them exactly.
        state.scale = WindowScale{1.5, 1.5};
        state.geometryDirty = true;
        state.sourceWidth = 600;
        state.sourceHeight = 100;
        c.breakIt(f);
        // The transaction is run directly so its failedStep can be read; opened() reports only
        // replies.
        PatcherExternalWindowHostApi api(*f.popout);
        auto const result = host::openExternalWindowTransaction(api);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.failedStep, c.step);
        EXPECT_FALSE(state.active);
        EXPECT_FALSE(state.applying);
        EXPECT_EQ(state.view, nullptr);
        EXPECT_EQ(state.jwebBox, nullptr);
        EXPECT_EQ(state.surfacePatcher, nullptr);
        ASSERT_TRUE(state.scale);
        EXPECT_EQ(state.scale->widthScale, 1.5);
        EXPECT_TRUE(state.geometryDirty);
        EXPECT_EQ(state.source(), (WindowSize{600, 100}));
        EXPECT_FALSE(f.popout->persistTimer().armed());
        EXPECT_FALSE(f.popout->resizeTimer().armed());
        EXPECT_EQ(f.host.patcherWorld().attachmentCount(), 0u);
        EXPECT_EQ(f.surface->innerPatcher()->viewCount(), 0u);  // a made view was freed

        // With the same break, opened() must send the configuration-failed host_error and then an
        // inactive state at 834 by 179.
        f.host.patcherWorld().clearFailures();
        f.replies.clear();
        state.geometryDirty = false;
        c.breakIt(f);
        f.popout->opened();
        EXPECT_EQ(f.replyTypes(), (std::vector<std::string>{"host_error", "external_window_state"}));
        EXPECT_EQ(f.replies[0].payload, (json{{"code", "external_window_configuration_failed"},
                                               {"error", "Could not configure the Tonquill pop-out window"}}));
        EXPECT_EQ(f.lastState(), PopoutFixture::stateJson(false, 834, 179));
    }
}

TEST_F(PopoutOpen, ClosingHidesAndReopeningReusesTheView) {
    popout->opened();
    auto* view = openView();
    // Closing only hides the view and keeps it attached, so reopening shows the same view and
    // makeView stays at one call.
    popout->close();
    EXPECT_EQ(lastState(), stateJson(false, 834, 179));
    EXPECT_FALSE(view->visible());
    EXPECT_TRUE(host.patcherWorld().isAttached(*box, *view));
    popout->opened();
    EXPECT_EQ(openView(), view);
    EXPECT_TRUE(view->visible());
    EXPECT_EQ(host.patcherWorld().callCount(PatcherCall::makeView), 1);
    EXPECT_EQ(lastState(), stateJson(true, 834, 179));
}

TEST_F(PopoutOpen, FailedHideKeepsTheWindowOpen) {
    popout->opened();
    // With hiding broken, close reports external_window_close_failed, and the window stays active.
    host.patcherWorld().failCall(PatcherCall::setVisible);
    replies.clear();
    popout->close();
    EXPECT_EQ(replyTypes(), (std::vector<std::string>{"host_error", "external_window_state"}));
    EXPECT_EQ(replies[0].payload["code"], "external_window_close_failed");
    EXPECT_TRUE(popout->state().active);
    EXPECT_EQ(lastState(), stateJson(true, 834, 179));
}

TEST_F(PopoutOpen, HostFreeingTheViewClosesTheWindow) {
    popout->opened();
    auto* view = openView();
    // When the host frees the view, the view pointer, the active flag and the attachment are
    // cleared without going through close.
    host.patcherWorld().hostFreesView(*view);
    EXPECT_FALSE(popout->state().active);
    EXPECT_EQ(popout->state().view, nullptr);
    EXPECT_EQ(host.patcherWorld().attachmentCount(), 0u);
    // The replies are cleared so the state sent by syncState is the one checked.
    replies.clear();
    popout->syncState();
    EXPECT_EQ(lastState(), stateJson(false, 834, 179));
}

TEST_F(PopoutOpen, DeviceWithoutSurfaceFailsWithoutAView) {
    replies.clear();
    // With no named surface box, the attempt fails before any view is made.
    host.patcherWorld().failCall(PatcherCall::namedBox);
    popout->opened();
    EXPECT_EQ(host.patcherWorld().callCount(PatcherCall::makeView), 0);
    EXPECT_EQ(replyTypes(), (std::vector<std::string>{"host_error", "external_window_state"}));
}

}  // namespace
}  // namespace tonquill::testing
