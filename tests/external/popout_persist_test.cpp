/*
 * Checks how PopoutWindow writes its window scale to user settings. A scale change marks the
 * geometry dirty and arms a persist timer that restarts on each further change, so one write lands
 * 350 ms after the last change. The fixture's setSetting port counts saves and returns a
 * read-back, and a mismatching read-back keeps the geometry dirty. Transaction ids are claimed
 * through the fixture's pending set before a save, and deleting the owning object saves without
 * any page reply.
 */
#include "popout_test_support.hpp"

namespace tonquill::testing {
namespace {

class PopoutPersist : public PopoutFixture {};

// Changes come at 0, 100 and 200 ms, so the save is due at 550 ms. At 549 ms there is none, and
// one more millisecond gives exactly one, storing 1000/834 rounded to 1.1990.
TEST_F(PopoutPersist, SavesOnce350MsAfterTheLastScaleChange) {
    popout->updateScale({900, 179});
    host.advance(100);
    popout->updateScale({950, 179});
    host.advance(100);
    popout->updateScale({1000, 179});
    host.advance(349);
    EXPECT_EQ(saves, 0);
    host.advance(1);
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(settings["externalWindowGeometry"]["widthScale"], 1.1990);
    EXPECT_EQ(replyTypes(), std::vector<std::string>{"user_settings"});
    EXPECT_TRUE(pending.empty());
}

// A stored scale within rounding of 834×179's counts as unchanged. Once a save is pending, the
// same size still rearms the timer, so the save lands 350 ms after the second call, at 650 ms.
TEST_F(PopoutPersist, SameScaleRestartsOnlyAPendingSave) {
    popout->state().scale = WindowScale{1.00005, 0.99995};
    popout->updateScale({834, 179});
    EXPECT_FALSE(popout->state().geometryDirty);
    EXPECT_FALSE(popout->persistTimer().armed());

    popout->updateScale({900, 179});
    host.advance(300);
    popout->updateScale({900, 179});  // unchanged, but dirty: the delay starts again
    host.advance(300);
    EXPECT_EQ(saves, 0);
    host.advance(50);
    EXPECT_EQ(saves, 1);
}

TEST_F(PopoutPersist, ReadBackMismatchStaysDirtyAndTellsThePage) {
    mangleReadBack = true;
    popout->updateScale({1000, 179});
    host.advance(350);
    EXPECT_TRUE(popout->state().geometryDirty);
    EXPECT_EQ(replies.back().payload, (json{{"code", "external_window_geometry_persistence_failed"},
                                           {"error", "External window geometry persistence readback did not match"}}));
    EXPECT_TRUE(pending.empty());
    mangleReadBack = false;
    // A forced save writes at once, and its matching read-back clears the dirty flag.
    popout->persistGeometry(true);
    EXPECT_FALSE(popout->state().geometryDirty);
    EXPECT_EQ(saves, 2);
}

TEST_F(PopoutPersist, PendingTransactionIdIsAConflict) {
    popout->updateScale({1000, 179});
    // Claim the next ids ahead of the save, as a concurrent settings write would hold them.
    int conflicts = 0;
    // Every id from 1 to 99999 is held before each forced save, so each of the three attempts
    // meets a conflict and writes nothing.
    for (int attempt = 0; attempt < 3; ++attempt) {
        pending.clear();
        for (int i = 1; i < 100000; ++i) {
            pending.insert("external-window-geometry-" + std::to_string(i));
        }
        popout->persistGeometry(true);
        conflicts += saves == 0 ? 1 : 0;
    }
    EXPECT_EQ(saves, 0);
    EXPECT_EQ(conflicts, 3);
    EXPECT_EQ(replies.back().payload["error"], "External window geometry transaction ID is already pending");
    EXPECT_TRUE(popout->state().geometryDirty);
    EXPECT_EQ(releases, 0);  // another holder's id is never released
}

TEST_F(PopoutPersist, DestructionSavesSilentlyAndFreesTheView) {
    popout->opened();
    auto* view = openView();
    view->userResize(1000, 179);
    host.setMouse(false, {});
    host.advance(16);
    EXPECT_TRUE(popout->state().geometryDirty);
    replies.clear();
    // Deleting the box destroys the Probe, whose shutdown saves the dirty geometry and frees the
    // view.
    host.deleteObject(box);
    EXPECT_EQ(saves, 1);
    EXPECT_TRUE(replies.empty());
    EXPECT_EQ(host.patcherWorld().freedViews(), 1);
    EXPECT_EQ(host.patcherWorld().attachmentCount(), 0u);
}

}  // namespace
}  // namespace tonquill::testing
