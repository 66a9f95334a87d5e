// The stand-in's patcher world: a device patch with named boxes, patchers inside boxes, views
// with a window frame, notifications to attached objects and per-call failure injection.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tonquill/platform/patcher.hpp"

namespace tonquill::host {

// Every call of the patcher world that a test can make fail.
enum class PatcherCall {
    patcherOf, namedBox, makeView, setTitle, boxObject, rectForView, setBoxRect,
    setVisible, setLocked, setPresentation, setZoomFactor, viewRect, setViewRect,
    visibleCanvasRect, windowMessage, attach, detach,
};

class StandInPatcherWorld;
class StandInView;

class StandInPatcher final : public Patcher {
public:
    StandInPatcher(StandInPatcherWorld& world, std::string name);
    ~StandInPatcher() override;

    std::string className() const override { return "jpatcher"; }
    Box* namedBox(std::string const& name) override;
    PatcherView* makeView() override;
    PatcherView* firstView() override;
    bool setTitle(std::string const& title) override;

    // Test set-up and inspection.
    class StandInBox& addBox(std::string const& name, Rect rect);
    StandInView& addView(Rect rect);  // a shown view
    std::string const& title() const { return m_title; }
    std::size_t viewCount() const { return m_views.size(); }
    std::string const& patcherName() const { return m_name; }

private:
    friend class StandInPatcherWorld;
    friend class StandInView;
    StandInPatcherWorld& m_world;
    std::string m_name;
    std::string m_title;
    std::map<std::string, std::unique_ptr<class StandInBox>> m_boxes;
    std::vector<std::unique_ptr<StandInView>> m_views;
};

class StandInBox final : public Box {
public:
    StandInBox(StandInPatcherWorld& world, std::string name, Rect rect);
    ~StandInBox() override;

    std::string className() const override { return m_inner ? "jpatcher" : "newobj"; }
    HostObject* boxObject() override;
    std::optional<Rect> rectForView(PatcherView const& view) const override;
    bool setRect(Rect const& rect) override;

    // Test set-up: a patcher inside the box, a rect seen only in one view or hidden from it.
    StandInPatcher& makeInnerPatcher(std::string name);
    StandInPatcher* innerPatcher() { return m_inner.get(); }
    void setRectInView(PatcherView const& view, std::optional<Rect> rect);
    Rect const& rect() const { return m_rect; }
    int setRectCalls() const { return m_setRectCalls; }
    // Makes rectForView report a different size than was set (the host rounding or refusing).
    void setReadBackOffset(double offset) { m_readBackOffset = offset; }

private:
    StandInPatcherWorld& m_world;
    std::string m_name;
    Rect m_rect;
    std::map<PatcherView const*, std::optional<Rect>> m_viewRects;
    std::unique_ptr<StandInPatcher> m_inner;
    int m_setRectCalls = 0;
    double m_readBackOffset = 0.0;
};

class StandInView final : public PatcherView {
public:
    StandInView(StandInPatcherWorld& world, StandInPatcher& patcher, Rect rect);
    ~StandInView() override;

    std::string className() const override { return "patcherview"; }
    PatcherView* nextView() override;
    bool visible() const override { return m_visible; }
    bool setVisible(bool visible) override;
    bool locked() const override { return m_locked; }
    bool setLocked(bool locked) override;
    bool presentation() const override { return m_presentation; }
    bool setPresentation(bool presentation) override;
    double zoomFactor() const override { return m_zoom; }
    bool setZoomFactor(double zoom) override;
    std::optional<Rect> rect() const override;
    bool setRect(Rect const& rect) override;
    std::optional<Rect> visibleCanvasRect() const override;
    ScreenPoint canvasToScreen(ScreenPoint point) const override;
    bool windowMessage(Patcher& patcher, Atoms const& atoms) override;

    // Test controls. The frame (chrome) is the rect size minus the visible canvas size.
    void setChrome(double width, double height) { m_chromeWidth = width, m_chromeHeight = height; }
    void setState(bool visible, bool locked, bool presentation);
    // Clamps every rect the view is given to this size, as a screen would.
    void setMaximumSize(double width, double height) { m_maxWidth = width, m_maxHeight = height; }
    // The user drags the frame: the canvas becomes width x height and attached objects hear
    // "attr_modified" "rect".
    void userResize(double canvasWidth, double canvasHeight);
    Rect const& storedRect() const { return m_rect; }
    StandInPatcher& patcher() { return m_patcher; }
    std::vector<Atoms> const& windowMessages() const { return m_windowMessages; }
    int setRectCalls() const { return m_setRectCalls; }

private:
    friend class StandInPatcher;
    void changeRect(Rect rect);

    StandInPatcherWorld& m_world;
    StandInPatcher& m_patcher;
    Rect m_rect;
    double m_chromeWidth = 2.0;
    double m_chromeHeight = 24.0;
    double m_maxWidth = 1e9;
    double m_maxHeight = 1e9;
    bool m_visible = false;
    bool m_locked = false;
    bool m_presentation = false;
    double m_zoom = 1.0;
    std::vector<Atoms> m_windowMessages;
    int m_setRectCalls = 0;
    class RectNotice;
    std::unique_ptr<RectNotice> m_rectNotice;
};

class StandInPatcherWorld final : public PatcherWorld {
public:
    // `notify` delivers a host notification (the "notify" atoms) to an attached client.
    explicit StandInPatcherWorld(std::function<void(HostObject& client, Atoms const& atoms)> notify);
    ~StandInPatcherWorld() override;

    Patcher* patcherOf(HostObject& owner) override;
    bool attach(HostObject& client, HostObject& server) override;
    bool detach(HostObject& client, HostObject& server) override;
    void freeView(PatcherView& view) override;

    // The device patch every object is placed in.
    StandInPatcher& devicePatcher() { return *m_device; }
    void place(HostObject& object) { m_placed.insert(&object); }
    void remove(HostObject& object);

    // The usual device: box "tq_jweb_surface" (834 x 179, a patcher holding box "tq_jweb")
    // and one shown, locked presentation view at zoom 1. Returns the surface box.
    StandInBox& buildTonquillDevice();

    // Failure injection: the call fails from its (skip + 1)-th use on.
    void failCall(PatcherCall call, int skip = 0);
    void clearFailures() { m_failures.clear(); }
    bool shouldFail(PatcherCall call);
    int callCount(PatcherCall call) const;

    bool isAttached(HostObject const& client, HostObject const& server) const;
    std::size_t attachmentCount() const { return m_attachments.size(); }
    int freedViews() const { return m_freedViews; }
    bool isLiveView(PatcherView const* view) const;

    // Views made from now on clamp their rect to this size, as a small screen would.
    void setNewViewMaximumSize(double width, double height) { m_newViewMaxWidth = width, m_newViewMaxHeight = height; }

    // The host frees a view on its own (the user closed its patcher): "free" to its clients.
    void hostFreesView(PatcherView& view) { freeView(view); }

    // Internal: a view's notification to its clients.
    void notifyClients(HostObject& server, std::string const& message, HostObject* data);

private:
    friend class StandInView;
    friend class StandInPatcher;
    std::function<void(HostObject&, Atoms const&)> m_notify;
    std::unique_ptr<StandInPatcher> m_device;
    std::set<HostObject*> m_placed;
    std::set<std::pair<HostObject*, HostObject*>> m_attachments;  // (client, server)
    std::map<PatcherCall, int> m_failures;                        // successes left before failing
    std::map<PatcherCall, int> m_calls;
    std::set<PatcherView const*> m_liveViews;
    int m_freedViews = 0;
    double m_newViewMaxWidth = 1e9;
    double m_newViewMaxHeight = 1e9;
};

}  // namespace tonquill::host
