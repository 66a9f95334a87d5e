/*
 * Pins the content revision functions to fixed SHA-256 hex digests of canonical compact JSON,
 * meaning members sorted by key, no whitespace and UTF-8 kept as raw bytes. Each test names the
 * exact text whose digest is expected, so any change to member order, field naming or string
 * escaping shows up as a mismatch. Text that is not valid UTF-8 must throw a JSON type error
 * instead of producing a digest, whether it sits in a name, in a value or in a key.
 */
#include "tonquill/document/content_revision.hpp"

#include <gtest/gtest.h>

#include "tonquill/document/document_contract.hpp"
#include "tonquill/document/sha256.hpp"

namespace tonquill {
namespace {

using nlohmann::json;

// Expected digests were computed outside the program with `printf '%s' '<text>' | sha256sum`.

TEST(ContentRevision, RhythmPresetHashesTheCanonicalCompactText) {
    // {"events":[],"lengthSteps":16,"name":"Basic"} (45 characters)
    EXPECT_EQ(rhythmPresetRevision("Basic", 16, json::array()),
              "7afe008b90cef1c8037ccef48a9418dfa9720432b57cc12bc15121bfd64ea78a");
    // {"events":[],"lengthSteps":-3,"name":"X"}
    EXPECT_EQ(rhythmPresetRevision("X", -3, json::array()),
              "e4d51ce994bcd602620317cbc2ed0ead6b857cae4af697a1eeb276f8fa3450b2");
}

// The legacy forms hash only the events array, or the events together with the name, but without
// lengthSteps.
TEST(ContentRevision, LegacyRhythmForms) {
    // []
    EXPECT_EQ(legacyRhythmPresetRevision(json::array()),
              "4f53cda18c2baa0c0354bb5f9a3ecbe5ed12ab4d8e11ba873c2f11161202b945");
    // The event members are given velocity first, and the expected text lists them by key, so
    // hashing must sort nested members too.
    json const events = json::parse(R"([{"velocity":100,"part":"bass","offset":0,"duration":4}])");
    // [{"duration":4,"offset":0,"part":"bass","velocity":100}]
    EXPECT_EQ(legacyRhythmPresetRevision(events),
              "5ad14d58986af6a5e4039116d3a535c441cd67e932e9944dc198e8b9705beb81");
    // {"events":[{"duration":4,"offset":0,"part":"bass","velocity":100}],"name":"Basic"}
    EXPECT_EQ(legacyNamedRhythmPresetRevision("Basic", events),
              "7f44e1e42a96ab3b2f0ab9de43f9c09fd7f667d02ec190e9e8d35a8b17914e5e");
}

// The same two members are added in opposite orders, so both calls can only agree if the revision
// sorts keys rather than keeping insertion order.
TEST(ContentRevision, MemberInsertionOrderDoesNotMatter) {
    json ba = json::object();
    ba["b"] = 1;
    ba["a"] = 2;
    json ab = json::object();
    ab["a"] = 2;
    ab["b"] = 1;
    // {"name":"Warm","payload":{"a":2,"b":1}}
    char const* expected = "7e2f26def9ac40a263ca52e5d038cc818594ba08f0e14af02832e2a35e88f59f";
    EXPECT_EQ(presetRevision("Warm", ba), expected);
    EXPECT_EQ(presetRevision("Warm", ab), expected);
}

// The payload embeds the contract's default attack and attack pages, so this digest also changes
// whenever those contract defaults change.
TEST(ContentRevision, NestedGesturePayload) {
    auto const& gesture = projectDocumentContract().at("defaults").at("gesture");
    json const snapshot = {{"velocity", 100},
                           {"attack", gesture.at("newChordAttack")},
                           {"attackOrders", gesture.at("newChordAttackOrders")}};
    EXPECT_EQ(presetRevision("Soft Strum", snapshot),
              "508b91d5b8de895a2b884f9fe9d6456ffc88ec22aaf6800da435c2247acb6ea8");
}

TEST(ContentRevision, StringsKeepUtf8AndEscapeOnlyControls) {
    // {"name":"Café","payload":{}} with é as the two bytes c3 a9
    EXPECT_EQ(presetRevision("Caf\xc3\xa9", json::object()),
              "b08e01f3b311a66426d64613c725defe6ebd4f8103e5a8bfa138aa6f798b7b08");
    // ...which differs from the text written with a backslash-u escape
    EXPECT_NE(presetRevision("Caf\xc3\xa9", json::object()),
              sha256Hex(R"({"name":"Caf\u00e9","payload":{}})"));
    // {"name":"a\tb\u0001\"\\","payload":null}
    EXPECT_EQ(presetRevision("a\tb\x01\"\\", nullptr),
              "241926069a6dc2a5770cb068da1bab6b033790e3d61278e0580ee1c2c9cda46a");
}

// Each call puts the bad byte in a different place: the preset name, a string inside the events
// array, and an object key.
TEST(ContentRevision, InvalidUtf8IsRefused) {
    EXPECT_THROW(presetRevision("bad\xff", json::object()), json::type_error);
    EXPECT_THROW(rhythmPresetRevision("ok", 16, json::array({"\xc3"})), json::type_error);
    EXPECT_THROW(legacyRhythmPresetRevision(json{{"k\x80", 1}}), json::type_error);
}

}  // namespace
}  // namespace tonquill
