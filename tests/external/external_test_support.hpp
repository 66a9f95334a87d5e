// Shared fixture of the host object tests: a stand-in host with the class registered from a
// bundle-shaped folder holding the committed corpora, a throw-away HOME, one box, and readers
// of what the outlet sent.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tonquill/external/tonquill_ext.hpp"
#include "tonquill/platform/stand_in_host.hpp"

namespace tonquill::testing {

using nlohmann::json;

inline host::Atom sym(std::string text) { return host::Atom::symbol(std::move(text)); }

// One outlet message: selector, its first atom (the type or the chunk selector) and the text.
struct Sent {
    std::string selector;
    std::string type;
    std::string text;
    bool onMainThread = true;

    json body() const { return json::parse(text); }
};

class ExternalTest : public ::testing::Test {
protected:
    void SetUp() override {
        char const* previous = std::getenv("HOME");
        if (previous != nullptr) m_previousHome = previous;
        std::string pattern = (std::filesystem::temp_directory_path() / "tonquill-ext-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root = pattern;
        home = root + "/home";
        std::filesystem::create_directories(home);
        ::setenv("HOME", home.c_str(), 1);
        host = std::make_unique<host::StandInHost>();
        host->setCodeFilePath(host::makeStandInBundle(root + "/bundle", TONQUILL_SOURCE_DIR "/resources"));
        if (registerClass()) {
            ASSERT_EQ(ext_main(*host).status, host::ClassRegistrationStatus::registered);
            box = host->createObject(kTonquillClassName);
            ASSERT_NE(box, nullptr);
        }
    }

    void TearDown() override {
        host.reset();
        if (m_previousHome) {
            ::setenv("HOME", m_previousHome->c_str(), 1);
        } else {
            ::unsetenv("HOME");
        }
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }

    virtual bool registerClass() const { return true; }

    tonquill_ext& ext() { return dynamic_cast<tonquill_ext&>(*host->instanceOf(*box)); }

    void send(std::string const& selector, host::Atoms atoms = {}) { host->send(*box, selector, atoms); }
    void sendText(std::string const& selector, std::string const& text) { send(selector, {sym(text)}); }

    std::vector<Sent> sent() const {
        std::vector<Sent> out;
        for (auto const& message : host->outletMessages()) {
            Sent one;
            one.selector = message.selector;
            one.type = host::atomTextAt(message.atoms, 0);
            one.text = host::atomTextAt(message.atoms, 1);
            one.onMainThread = message.onMainThread;
            out.push_back(std::move(one));
        }
        return out;
    }

    std::vector<Sent> takeSent() {
        auto out = sent();
        host->clearOutletMessages();
        return out;
    }

    // The only message sent since the last take, which must go to the page.
    json onlyPageReply() {
        auto const messages = takeSent();
        EXPECT_EQ(messages.size(), 1u);
        if (messages.size() != 1) return json();
        EXPECT_EQ(messages[0].selector, "toJweb");
        return messages[0].body();
    }

    std::string root;
    std::string home;
    std::unique_ptr<host::StandInHost> host;
    host::HostObject* box = nullptr;

private:
    std::optional<std::string> m_previousHome;
};

}  // namespace tonquill::testing
