#include "tonquill/platform/stand_in_patcher.hpp"

#include <algorithm>
#include <cmath>

namespace tonquill::host {

// The data object sent with "attr_modified", so clients see an "attribute" named "rect"; each view
// owns one.
class StandInView::RectNotice final : public HostObject {
public:
    std::string className() const override { return "attribute"; }
    std::optional<std::string> name() const override { return "rect"; }
};

// --- patcher

StandInPatcher::StandInPatcher(StandInPatcherWorld& world, std::string name) : m_world(world), m_name(std::move(name)) {}

StandInPatcher::~StandInPatcher() = default;

Box* StandInPatcher::namedBox(std::string const& name) {
    if (m_world.shouldFail(PatcherCall::namedBox)) {
        return nullptr;
    }
    auto const found = m_boxes.find(name);
    return found == m_boxes.end() ? nullptr : found->second.get();
}

PatcherView* StandInPatcher::makeView() {
    if (m_world.shouldFail(PatcherCall::makeView)) {
        return nullptr;
    }
    // addView marks the view shown, so it is hidden again here. The world's current maximum size
    // applies only to this view, and only to rects it is given later.
    auto& view = addView({200.0, 150.0, 640.0, 480.0});
    view.m_visible = false;
    view.setMaximumSize(m_world.m_newViewMaxWidth, m_world.m_newViewMaxHeight);
    return &view;
}

// No failure injection here; returns the oldest view still owned.
PatcherView* StandInPatcher::firstView() { return m_views.empty() ? nullptr : m_views.front().get(); }

bool StandInPatcher::setTitle(std::string const& title) {
    if (m_world.shouldFail(PatcherCall::setTitle)) {
        return false;
    }
    m_title = title;
    return true;
}

StandInBox& StandInPatcher::addBox(std::string const& name, Rect rect) {
    // A second box with the same name replaces and destroys the first, along with its inner
    // patcher.
    auto& slot = m_boxes[name];
    slot = std::make_unique<StandInBox>(m_world, name, rect);
    return *slot;
}

StandInView& StandInPatcher::addView(Rect rect) {
    m_views.push_back(std::make_unique<StandInView>(m_world, *this, rect));
    m_views.back()->m_visible = true;
    return *m_views.back();
}

// --- box

StandInBox::StandInBox(StandInPatcherWorld& world, std::string name, Rect rect)
    : m_world(world), m_name(std::move(name)), m_rect(rect) {}

StandInBox::~StandInBox() = default;

HostObject* StandInBox::boxObject() {
    if (m_world.shouldFail(PatcherCall::boxObject)) {
        return nullptr;
    }
    return m_inner.get();
}

std::optional<Rect> StandInBox::rectForView(PatcherView const& view) const {
    if (m_world.shouldFail(PatcherCall::rectForView)) {
        return std::nullopt;
    }
    // A per-view entry holding nullopt hides the box from that view, an entry with a rect
    // overrides m_rect, and no entry falls back to m_rect. The offset then grows both sides: 834 x
    // 179 with offset 1 reads back as 835 x 180.
    auto const found = m_viewRects.find(&view);
    if (found != m_viewRects.end() && !found->second) {
        return std::nullopt;  // the box is not in this view
    }
    Rect rect = found == m_viewRects.end() ? m_rect : *found->second;
    rect.width += m_readBackOffset;
    rect.height += m_readBackOffset;
    return rect;
}

bool StandInBox::setRect(Rect const& rect) {
    // Counted before the failure check, so failed attempts are counted too.
    ++m_setRectCalls;
    if (m_world.shouldFail(PatcherCall::setBoxRect)) {
        return false;
    }
    m_rect = rect;
    // Dropping per-view rects makes every view, including ones where the box was hidden, report
    // the new rect.
    m_viewRects.clear();
    return true;
}

StandInPatcher& StandInBox::makeInnerPatcher(std::string name) {
    // Replaces any earlier inner patcher; className then reports "jpatcher".
    m_inner = std::make_unique<StandInPatcher>(m_world, std::move(name));
    return *m_inner;
}

void StandInBox::setRectInView(PatcherView const& view, std::optional<Rect> rect) { m_viewRects[&view] = rect; }

// --- view

StandInView::StandInView(StandInPatcherWorld& world, StandInPatcher& patcher, Rect rect)
    : m_world(world), m_patcher(patcher), m_rect(rect), m_rectNotice(std::make_unique<RectNotice>()) {
    // Registration lets freeView ignore views that were already destroyed.
    m_world.m_liveViews.insert(this);
}

StandInView::~StandInView() { m_world.m_liveViews.erase(this); }

PatcherView* StandInView::nextView() {
    auto& views = m_patcher.m_views;
    // Views are ordered by creation in the owning patcher; null when this view is last or is not
    // in the list.
    auto const found = std::find_if(views.begin(), views.end(), [&](auto const& view) { return view.get() == this; });
    if (found == views.end() || std::next(found) == views.end()) {
        return nullptr;
    }
    return std::next(found)->get();
}

bool StandInView::setVisible(bool visible) {
    if (m_world.shouldFail(PatcherCall::setVisible)) {
        return false;
    }
    m_visible = visible;
    return true;
}

bool StandInView::setLocked(bool locked) {
    if (m_world.shouldFail(PatcherCall::setLocked)) {
        return false;
    }
    m_locked = locked;
    return true;
}

bool StandInView::setPresentation(bool presentation) {
    if (m_world.shouldFail(PatcherCall::setPresentation)) {
        return false;
    }
    m_presentation = presentation;
    return true;
}

bool StandInView::setZoomFactor(double zoom) {
    if (m_world.shouldFail(PatcherCall::setZoomFactor)) {
        return false;
    }
    m_zoom = zoom;
    return true;
}

std::optional<Rect> StandInView::rect() const {
    if (m_world.shouldFail(PatcherCall::viewRect)) {
        return std::nullopt;
    }
    return m_rect;
}

bool StandInView::setRect(Rect const& rect) {
    ++m_setRectCalls;
    if (m_world.shouldFail(PatcherCall::setViewRect)) {
        return false;
    }
    changeRect(rect);
    return true;
}

void StandInView::changeRect(Rect rect) {
    // Clamps first, then notifies only on a real change. With a maximum width of 800, a 1000 x 500
    // request stores 800 x 500, and repeating that request notifies nothing.
    rect.width = std::min(rect.width, m_maxWidth);
    rect.height = std::min(rect.height, m_maxHeight);
    bool const changed = rect != m_rect;
    m_rect = rect;
    if (changed) {
        // The host tells attached objects at once, inside the call that changed the rect.
        m_world.notifyClients(*this, "attr_modified", m_rectNotice.get());
    }
}

std::optional<Rect> StandInView::visibleCanvasRect() const {
    if (m_world.shouldFail(PatcherCall::visibleCanvasRect)) {
        return std::nullopt;
    }
    // Rect minus chrome, floored at zero: a 1000 x 400 view with the default 2 x 24 chrome has a
    // 998 x 376 canvas.
    return Rect{0.0, 0.0, std::max(m_rect.width - m_chromeWidth, 0.0), std::max(m_rect.height - m_chromeHeight, 0.0)};
}

ScreenPoint StandInView::canvasToScreen(ScreenPoint point) const {
    // Half the frame width lies on each side, and the full frame height lies above the canvas. At
    // rect origin (0,0) with zoom 2, canvas point (10,10) maps to (21,44).
    return {m_rect.x + m_chromeWidth / 2.0 + point.x * m_zoom, m_rect.y + m_chromeHeight + point.y * m_zoom};
}

bool StandInView::windowMessage(Patcher&, Atoms const& atoms) {
    // The message is recorded even when the call reports failure.
    m_windowMessages.push_back(atoms);
    return !m_world.shouldFail(PatcherCall::windowMessage);
}

// Bypasses failure injection and call counting.
void StandInView::setState(bool visible, bool locked, bool presentation) {
    m_visible = visible;
    m_locked = locked;
    m_presentation = presentation;
}

void StandInView::userResize(double canvasWidth, double canvasHeight) {
    // Adds the chrome back so the canvas gets the given size, e.g. 834 x 179 becomes an 836 x 203
    // rect, before clamping.
    changeRect({m_rect.x, m_rect.y, canvasWidth + m_chromeWidth, canvasHeight + m_chromeHeight});
}

// --- world

StandInPatcherWorld::StandInPatcherWorld(std::function<void(HostObject&, Atoms const&)> notify)
    : m_notify(std::move(notify)), m_device(std::make_unique<StandInPatcher>(*this, "device")) {}

// The device must go first: m_liveViews is declared later, so it would otherwise be destroyed
// before the views erase themselves from it.
StandInPatcherWorld::~StandInPatcherWorld() { m_device.reset(); }  // its views unregister from this world

Patcher* StandInPatcherWorld::patcherOf(HostObject& owner) {
    // shouldFail runs even for unplaced objects, so it counts the call and uses up a skip.
    if (shouldFail(PatcherCall::patcherOf) || m_placed.count(&owner) == 0) {
        return nullptr;
    }
    return m_device.get();
}

bool StandInPatcherWorld::attach(HostObject& client, HostObject& server) {
    if (shouldFail(PatcherCall::attach)) {
        return false;
    }
    // A duplicate attach is stored once and still reports success.
    m_attachments.emplace(&client, &server);
    return true;
}

bool StandInPatcherWorld::detach(HostObject& client, HostObject& server) {
    if (shouldFail(PatcherCall::detach)) {
        return false;
    }
    // False when the pair was not attached.
    return m_attachments.erase({&client, &server}) != 0;
}

void StandInPatcherWorld::freeView(PatcherView& view) {
    // Clients hear "free" while the view still exists. Then the attachments that serve it are
    // dropped, and its owning patcher destroys it, which also unregisters it. The reference must
    // not be used afterwards.
    auto* const standIn = dynamic_cast<StandInView*>(&view);
    if (!standIn || !isLiveView(standIn)) {
        return;
    }
    notifyClients(*standIn, "free", nullptr);
    std::erase_if(m_attachments, [&](auto const& attachment) { return attachment.second == standIn; });
    ++m_freedViews;
    auto& views = standIn->patcher().m_views;
    std::erase_if(views, [&](auto const& owned) { return owned.get() == standIn; });
}

void StandInPatcherWorld::remove(HostObject& object) {
    // Drops only attachments where the object is the client; attachments that serve it remain.
    m_placed.erase(&object);
    std::erase_if(m_attachments, [&](auto const& attachment) { return attachment.first == &object; });
}

StandInBox& StandInPatcherWorld::buildTonquillDevice() {
    // Calling this twice replaces the surface box and adds a second device view.
    auto& surface = m_device->addBox("tq_jweb_surface", {10.0, 40.0, 834.0, 179.0});
    auto& inner = surface.makeInnerPatcher("surface");
    inner.addBox("tq_jweb", {0.0, 0.0, 834.0, 179.0});
    auto& view = m_device->addView({0.0, 0.0, 1000.0, 400.0});
    view.setState(true, true, true);
    return surface;
}

// Overwrites any earlier skip for this call.
void StandInPatcherWorld::failCall(PatcherCall call, int skip) { m_failures[call] = skip; }

bool StandInPatcherWorld::shouldFail(PatcherCall call) {
    // Counted on every check, including failing ones. With skip 2, uses 1 and 2 succeed and every
    // use from 3 on fails until clearFailures.
    ++m_calls[call];
    auto const found = m_failures.find(call);
    if (found == m_failures.end()) {
        return false;
    }
    if (found->second > 0) {
        --found->second;
        return false;
    }
    return true;
}

int StandInPatcherWorld::callCount(PatcherCall call) const {
    auto const found = m_calls.find(call);
    return found == m_calls.end() ? 0 : found->second;
}

bool StandInPatcherWorld::isAttached(HostObject const& client, HostObject const& server) const {
    // The set stores non-const pointers; the cast is used only for the lookup.
    return m_attachments.count({const_cast<HostObject*>(&client), const_cast<HostObject*>(&server)}) != 0;
}

bool StandInPatcherWorld::isLiveView(PatcherView const* view) const { return m_liveViews.count(view) != 0; }

void StandInPatcherWorld::notifyClients(HostObject& server, std::string const& message, HostObject* data) {
    // Collecting first keeps a client that attaches or detaches during its notification from
    // disturbing this iteration.
    std::vector<HostObject*> clients;
    for (auto const& [client, attachedServer] : m_attachments) {
        if (attachedServer == &server) {
            clients.push_back(client);
        }
    }
    for (auto* client : clients) {
        // Atoms are "nobox", the message, the server view, and the data object, which is null for
        // "free".
        m_notify(*client, {Atom::symbol("nobox"), Atom::symbol(message), Atom::object(&server), Atom::object(data)});
    }
}

}  // namespace tonquill::host
