// The patcher, box and patcher-view calls the pop-out window makes: finding named boxes,
// making, showing, sizing and configuring a view, attaching to it and freeing it.
#pragma once

#include <optional>
#include <string>

#include "tonquill/platform/atom.hpp"
#include "tonquill/platform/host_object.hpp"

namespace tonquill::host {

struct Rect {
    double x = 0.0;
    double y = 0.0;
    double width = 0.0;
    double height = 0.0;
    friend bool operator==(Rect const&, Rect const&) = default;
};

struct ScreenPoint {
    double x = 0.0;
    double y = 0.0;
    friend bool operator==(ScreenPoint const&, ScreenPoint const&) = default;
};

class Box;
class PatcherView;

// A patcher (a device patch, or the patcher inside a box). Failures come back as null/false.
class Patcher : public HostObject {
public:
    virtual Box* namedBox(std::string const& name) = 0;        // "getnamedbox"
    virtual PatcherView* makeView() = 0;                        // "makeview"; a new hidden view
    virtual PatcherView* firstView() = 0;                       // first of the patcher's views
    virtual bool setTitle(std::string const& title) = 0;
};

// A box in a patcher.
class Box : public HostObject {
public:
    virtual HostObject* boxObject() = 0;  // the object inside the box (a Patcher for a subpatch)
    virtual std::optional<Rect> rectForView(PatcherView const& view) const = 0;  // in canvas units
    virtual bool setRect(Rect const& rect) = 0;
};

// A view (window) of a patcher. Sizes are in screen units; the visible canvas is the rect
// without the window's frame.
class PatcherView : public HostObject {
public:
    virtual PatcherView* nextView() = 0;
    virtual bool visible() const = 0;
    virtual bool setVisible(bool visible) = 0;
    virtual bool locked() const = 0;
    virtual bool setLocked(bool locked) = 0;
    virtual bool presentation() const = 0;
    virtual bool setPresentation(bool presentation) = 0;  // the "presentation" attribute
    virtual double zoomFactor() const = 0;
    virtual bool setZoomFactor(double zoom) = 0;
    virtual std::optional<Rect> rect() const = 0;  // the window rect in screen coordinates
    virtual bool setRect(Rect const& rect) = 0;
    virtual std::optional<Rect> visibleCanvasRect() const = 0;  // the "visiblecanvasrect" attribute
    virtual ScreenPoint canvasToScreen(ScreenPoint point) const = 0;
    // The view's "window" method with the patcher and the atoms ("flags" "float", "exec").
    virtual bool windowMessage(Patcher& patcher, Atoms const& atoms) = 0;
};

// Calls that are not methods of one patcher object.
class PatcherWorld {
public:
    virtual ~PatcherWorld() = default;

    // The patcher that holds the object `owner`; null when it cannot be found.
    virtual Patcher* patcherOf(HostObject& owner) = 0;

    // Registers `client` for the notifications of `server` ("free", "attr_modified"); the host
    // then sends the client object its "notify" message (see object_class.hpp). Detach ends it.
    virtual bool attach(HostObject& client, HostObject& server) = 0;
    virtual bool detach(HostObject& client, HostObject& server) = 0;

    // Frees a view the client made (it notifies "free" to its other clients first).
    virtual void freeView(PatcherView& view) = 0;
};

}  // namespace tonquill::host
