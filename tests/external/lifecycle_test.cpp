// Registration, construction and destruction of the object through the stand-in host.
#include "tonquill/document/perf_log.hpp"
#include "tonquill/generation/corpus/init.hpp"
#include "tonquill/external/bundle_resources.hpp"
#include "external_test_support.hpp"

namespace tonquill::testing {
namespace {

// Each test registers the class itself, so it can check ext_main's result instead of the fixture
// asserting it.
class Lifecycle : public ExternalTest {
protected:
    bool registerClass() const override { return false; }
};

TEST_F(Lifecycle, RegistrationBuildsAndDestroysOneInstanceAndSendsNothing) {
    // The perf log is turned on first, so the check below shows that registration turns it off.
    setTonquillPerfLogEnabled(true);
    auto const result = ext_main(*host);
    ASSERT_EQ(result.status, host::ClassRegistrationStatus::registered) << result.error;
    EXPECT_FALSE(tonquillPerfLogEnabled());
    EXPECT_EQ(host->livePowerRegistrations(), 0u);
    EXPECT_TRUE(host->outletMessages().empty());
    // The corpora were started from the bundle once for the process.
    auto const& status = initializeCorpusDataFromResourceDirOnce("");
    EXPECT_TRUE(status.message.empty()) << status.message;
    // A second registration in the same process is reported as alreadyRegistered, not as a
    // failure.
    EXPECT_EQ(ext_main(*host).status, host::ClassRegistrationStatus::alreadyRegistered);

    // This is the exact list and order of selectors the class registers, ending with the catch-all
    // "anything".
    std::vector<std::string> const expected = {
        "fromJweb", "generate_progression", "generate_local_progression", "generate_voicing", "parse_chord",
        "get_supported_qualities", "get_diatonic_chords", "get_voicing_styles", "get_relevant_voicings",
        "get_range_presets", "get_rhythm_patterns", "get_available_modifiers", "apply_modifiers", "get_suggestions",
        "get_version", "get_user_settings", "midi_input_config_request", "set_user_setting", "rhythm_preset_request",
        "gesture_preset_request", "render_performance", "document_command", "trigger_start", "trigger_horizon",
        "trigger_stop", "external_window_opened", "get_external_window_state", "close_external_window",
        "external_window_closed", "notify", "anything"};
    EXPECT_EQ(host->registeredMessages(kTonquillClassName), expected);
}

TEST_F(Lifecycle, WithoutHomeNothingIsRegisteredOrBuilt) {
    ::unsetenv("HOME");
    // With HOME removed, registration fails with this exact text and no class is left registered;
    // TearDown puts HOME back afterwards.
    auto const result = ext_main(*host);
    EXPECT_EQ(result.status, host::ClassRegistrationStatus::failed);
    EXPECT_EQ(result.error, "HOME is unavailable");
    EXPECT_FALSE(host->isRegistered(kTonquillClassName));
}

TEST_F(Lifecycle, ABoxIgnoresArgumentsListensForPowerAndLetsGoOnDelete) {
    ASSERT_EQ(ext_main(*host).status, host::ClassRegistrationStatus::registered);
    // Creation atoms are passed here only to show that the box is still built with them.
    box = host->createObject(kTonquillClassName, {sym("extra"), host::Atom::integer(3)});
    ASSERT_NE(box, nullptr);
    // Each live box holds one power registration, and deleting the box releases it.
    EXPECT_EQ(host->livePowerRegistrations(), 1u);
    EXPECT_TRUE(ext().wakeNotifierActive());
    host->deleteObject(box);
    EXPECT_EQ(host->livePowerRegistrations(), 0u);
    EXPECT_TRUE(host->outletMessages().empty());
}

TEST_F(Lifecycle, DestructionDropsQueuedRepliesAndCancelsTheWake) {
    ASSERT_EQ(ext_main(*host).status, host::ClassRegistrationStatus::registered);
    box = host->createObject(kTonquillClassName);
    // A request aimed at the bridge is queued rather than answered at once, so one response waits
    // here.
    sendText("render_performance", R"({"responseTarget": "bridge", "request_id": "r1", "operation": "phrase"})");
    EXPECT_EQ(ext().queuedBridgeResponses(), 1u);
    // A power-on message arms a wake. Deleting the box must drop both the queued reply and the
    // wake, so advancing the host clock sends nothing.
    host->deliverPowerMessage(host::powerMessageSystemHasPoweredOn);
    host->deleteObject(box);
    host->advance(1000.0);
    EXPECT_TRUE(host->outletMessages().empty());
}

TEST_F(Lifecycle, TwoBoxesKeepTheirOwnSessions) {
    ASSERT_EQ(ext_main(*host).status, host::ClassRegistrationStatus::registered);
    box = host->createObject(kTonquillClassName);
    host::HostObject* other = host->createObject(kTonquillClassName);
    ASSERT_NE(other, nullptr);
    // The sessions are compared by address: each box owns its own session.
    EXPECT_NE(&ext().session(), &dynamic_cast<tonquill_ext&>(*host->instanceOf(*other)).session());
}

TEST(BundleResources, TheBundleIsCutAtTheFirstMxoFolder) {
    // The path is cut at the first ".mxo" component, even when a second one follows. A path that
    // ends at the .mxo folder itself gives an empty result, and so does a path with no .mxo
    // folder.
    EXPECT_EQ(host::bundlePath("/a/tonquill.mxo/Contents/MacOS/tonquill"), "/a/tonquill.mxo");
    EXPECT_EQ(host::bundlePath("/a/x.mxo/b/y.mxo/c"), "/a/x.mxo");
    EXPECT_EQ(host::bundlePath("/a/tonquill.mxo"), "");
    EXPECT_EQ(host::bundlePath("/a/tonquill/Contents"), "");
}

}  // namespace
}  // namespace tonquill::testing
