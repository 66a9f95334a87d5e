// A device with the pop-out surface on the stand-in host, an object that owns a PopoutWindow,
// in-memory settings and the page's replies. Used by the pop-out tests.
#pragma once

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "tonquill/external/popout_window.hpp"
#include "tonquill/platform/stand_in_host.hpp"

namespace tonquill::testing {

using nlohmann::json;

class PopoutFixture : public ::testing::Test {
public:
    struct Reply {
        std::string type;
        json payload;
    };

    // A hosted object that forwards its "notify" message to the window and shuts the window down
    // when destroyed, which is how deleting the box makes the final save.
    class Probe final : public host::HostedObject {
    public:
        Probe(host::ObjectContext& context, PopoutFixture& fixture) : window(fixture.portsFor(context)) {
            m_messages.add("notify", [this](host::Atoms const& atoms) { window.notify(atoms); });
        }
        ~Probe() override { window.shutdown(); }
        host::MessageTable const& messages() const override { return m_messages; }
        std::string inletDescription() const override { return "in"; }
        std::string outletDescription() const override { return "out"; }
        PopoutWindow window;

    private:
        host::MessageTable m_messages;
    };

    PopoutFixture() {
        surface = &host.patcherWorld().buildTonquillDevice();
        host.registerObjectClass({"probe", "box", [this](host::ObjectContext& context, host::Atoms const&) {
                                      return std::unique_ptr<host::HostedObject>(std::make_unique<Probe>(context, *this));
                                  }});
        box = host.createObject("probe");
        // Only the probe class is registered here, so the instance is cast to Probe; the pointer
        // refers to a member of that object and lives as long as the box.
        popout = &static_cast<Probe*>(host.instanceOf(*box))->window;
        // Replies sent while the object was being created are dropped, so each test starts from
        // none.
        replies.clear();
    }

    PopoutWindowPorts portsFor(host::ObjectContext& context) {
        PopoutWindowPorts ports;
        ports.host = &context.host;
        ports.self = &context.self;
        // Page replies are kept in order; lastState and replyTypes read them back.
        ports.sendToPage = [this](std::string const& type, json const& payload) { replies.push_back({type, payload}); };
        ports.loadSettings = [this] {
            host::UserSettingsResult result;
            result.ok = !loadFails;
            // When settingsText is set, it replaces the serialized settings, so a test can hand
            // the window text other than the current JSON; loadFails gives a failed result with
            // empty text.
            result.settingsJson = loadFails ? "" : settingsText.value_or(settings.dump());
            return result;
        };
        ports.setSetting = [this](std::string const& key, std::string const& value) {
            ++saves;
            host::UserSettingsResult result;
            result.ok = true;
            // The value arrives as JSON text and is parsed back, so the read-back holds what the
            // window wrote unless mangleReadBack replaces that key.
            settings[key] = json::parse(value);
            json readBack = settings;
            if (mangleReadBack) {
                readBack[key] = "something else";
            }
            result.settingsJson = readBack.dump();
            return result;
        };
        // insert's second is false for an id already in pending, so a duplicate claim fails; every
        // release erases the id and is counted.
        ports.claimTransaction = [this](std::string const& id) { return pending.insert(id).second; };
        ports.releaseTransaction = [this](std::string const& id) {
            pending.erase(id);
            ++releases;
        };
        return ports;
    }

    // Null when the window has no view or the view is not a StandInView.
    host::StandInView* openView() { return dynamic_cast<host::StandInView*>(popout->state().view); }

    // The payload of the newest external_window_state reply, or JSON null when none was sent.
    json lastState() const {
        for (auto it = replies.rbegin(); it != replies.rend(); ++it) {
            if (it->type == "external_window_state") {
                return it->payload;
            }
        }
        return nullptr;
    }

    std::vector<std::string> replyTypes() const {
        std::vector<std::string> types;
        for (auto const& reply : replies) {
            types.push_back(reply.type);
        }
        return types;
    }

    static json stateJson(bool active, int width, int height) {
        return {{"active", active}, {"width", width}, {"height", height}};
    }

    // The geometry key starts null, as before any save, beside another key that a save must leave
    // in place.
    json settings = {{"externalWindowGeometry", nullptr}, {"spellingPreference", "fifths"}};
    std::optional<std::string> settingsText;
    bool loadFails = false;
    bool mangleReadBack = false;
    int saves = 0;
    int releases = 0;
    std::set<std::string> pending;
    std::vector<Reply> replies;
    // Last, so that its objects go first: their teardown still saves through the members above.
    host::StandInHost host;
    host::StandInBox* surface = nullptr;
    host::HostObject* box = nullptr;
    PopoutWindow* popout = nullptr;
};

}  // namespace tonquill::testing
