// The key and lock context of a local generation request: what is accepted, every rejection message,
// the slot bound, and the flat-or-sharp choice of the reply key's root.
#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "tonquill/generation/local/generation_config.hpp"
#include "tonquill/generation/local/lock_context.hpp"

namespace tonquill {
namespace {

using nlohmann::json;

// The manual root "eb" is accepted in lowercase, becomes tonic 3, and keeps its spelling as
// written. debug_key_root is accepted here without debug_sequential, whereas the auto-key case
// below rejects that combination.
TEST(LocalGenerationConfig, ManualAndAutomaticKeys) {
    std::string error;
    auto config = resolveLocalGenerationConfig(json::parse(R"({"key": {"root": "eb", "mode": "minor",
        "minorScaleType": "melodic"}, "spellingPreference": "sharps", "simplifyAccidentals": false,
        "debug_key_root": "D"})"), error);
    ASSERT_TRUE(config) << error;
    EXPECT_FALSE(config->autoKey);
    EXPECT_EQ(config->key, (Key{3, Mode::Minor, MinorScaleType::Melodic}));
    EXPECT_EQ(config->keyRootSpelling, "eb");
    EXPECT_EQ(config->spellingPreference, SpellingPreference::Sharps);
    EXPECT_FALSE(config->simplifyAccidentals);

    // Fifty runs check the random auto key's fixed traits. The tonic stays within 0 to 11 and the
    // mode is major. The spelling is "C" whatever tonic was drawn, and simplifyAccidentals
    // defaults to true.
    for (int n = 0; n < 50; ++n) {
        config = resolveLocalGenerationConfig(json::parse(R"({"auto_key": true})"), error);
        ASSERT_TRUE(config) << error;
        EXPECT_TRUE(config->autoKey);
        EXPECT_LE(config->key.tonic, 11);
        EXPECT_EQ(config->key.mode, Mode::Major);
        EXPECT_EQ(config->keyRootSpelling, "C");
        EXPECT_TRUE(config->simplifyAccidentals);
    }
    // With sequential debugging, debug_key_root pins the auto tonic: F# gives 6.
    config = resolveLocalGenerationConfig(
        json::parse(R"({"auto_key": true, "debug_sequential": true, "debug_key_root": "F#"})"), error);
    ASSERT_TRUE(config) << error;
    EXPECT_EQ(config->key, (Key{6, Mode::Major, MinorScaleType::Natural}));
}

// Each request triggers one check. A key given as a string gets the same message as a missing key.
// The root accepts lowercase but not a trailing "m". The mode must be exactly "major" or "minor".
// A null minorScaleType is rejected rather than treated as absent. "key": null still counts as a
// fixed key under auto_key. A non-string debug_key_root reports the sequential requirement.
TEST(LocalGenerationConfig, RejectionMessages) {
    struct Case {
        char const* request;
        char const* message;
    };
    Case const cases[] = {
        {R"({"auto_key": "true"})", "auto_key must be a boolean"},
        {R"({})", "Manual-key local generation requires a key"},
        {R"({"key": "C"})", "Manual-key local generation requires a key"},
        {R"({"key": {"root": "C"}})", "Manual-key local generation requires key root and mode"},
        {R"({"key": {"root": "C", "mode": 1}})", "Manual-key local generation requires key root and mode"},
        {R"({"key": {"root": "H", "mode": "major"}})", "Invalid key root: H"},
        {R"({"key": {"root": "Cm", "mode": "Major"}})", "Invalid key root: Cm"},
        {R"({"key": {"root": "C", "mode": "Major"}})", "Invalid key mode: Major"},
        {R"({"key": {"root": "A", "mode": "major", "minorScaleType": "melodic"}})",
         "Key major mode requires natural minorScaleType"},
        {R"({"key": {"root": "A", "mode": "minor", "minorScaleType": "harmonic"}})",
         "Key minorScaleType must be natural or melodic"},
        {R"({"key": {"root": "A", "mode": "minor", "minorScaleType": null}})",
         "Key minorScaleType must be natural or melodic"},
        {R"({"auto_key": true, "key": null})", "Auto-key local generation does not accept a fixed key"},
        {R"({"auto_key": true, "debug_key_root": "C"})", "debug_key_root requires sequential debug generation"},
        {R"({"auto_key": true, "debug_sequential": true, "debug_key_root": 3})",
         "debug_key_root requires sequential debug generation"},
        {R"({"auto_key": true, "debug_sequential": true, "debug_key_root": "X"})", "Invalid debug_key_root"},
        {R"({"auto_key": true, "spellingPreference": "up"})", "Invalid spellingPreference: up"},
        {R"({"auto_key": true, "spellingPreference": 1})",
         "Invalid spellingPreference: expected \"fifths\", \"flats\", or \"sharps\""},
        {R"({"auto_key": true, "simplifyAccidentals": "yes"})", "Invalid simplifyAccidentals: expected boolean"},
    };
    // Both the failure and the exact message text are checked for every case.
    for (auto const& c : cases) {
        std::string error;
        EXPECT_FALSE(resolveLocalGenerationConfig(json::parse(c.request), error)) << c.request;
        EXPECT_EQ(error, c.message) << c.request;
    }
}

// An accidental in the written spelling wins over the preference: "Eb" gives flats under Sharps
// and "F#" gives sharps under Flats. A lone "b" is the letter B, so Sharps decides there, while
// "Bbb" reads as flats. An empty spelling leaves the choice to the preference.
TEST(LocalGenerationConfig, ReplyKeyRootAccidentals) {
    using P = SpellingPreference;
    EXPECT_TRUE(keyRootAccidentalPreference(P::Sharps, true, 3, "Eb").useFlats);
    EXPECT_FALSE(keyRootAccidentalPreference(P::Flats, true, 6, "F#").useFlats);
    EXPECT_FALSE(keyRootAccidentalPreference(P::Sharps, true, 11, "b").useFlats);  // a lone "b" is the letter B
    EXPECT_TRUE(keyRootAccidentalPreference(P::Sharps, true, 11, "Bbb").useFlats);
    EXPECT_TRUE(keyRootAccidentalPreference(P::Flats, true, 6, "").useFlats);
    EXPECT_FALSE(keyRootAccidentalPreference(P::Sharps, true, 1, "").useFlats);
    // Under Fifths with no spelling, only pitch classes 1, 3, 8 and 10 take flats; 6 stays sharp.
    for (PitchClass pc = 0; pc < 12; ++pc) {
        bool const flat = pc == 1 || pc == 3 || pc == 8 || pc == 10;
        EXPECT_EQ(keyRootAccidentalPreference(P::Fifths, true, pc, "").useFlats, flat) << int(pc);
    }
    // The simplify flag passes straight into the result.
    EXPECT_FALSE(keyRootAccidentalPreference(P::Fifths, false, 0, "").simplifyAccidentals);
}

// Wraps a lock context as the request's "lockContext" member.
json withLock(json const& lockContext) { return {{"lockContext", lockContext}}; }

// A request without lockContext yields the default key, spelling "C" and no slots.
TEST(LocalLockContext, ReadsChordsAndRests) {
    LocalLockContext context;
    std::string error;
    ASSERT_TRUE(readLocalLockContext(json::object(), context, error));
    EXPECT_EQ(context.sourceKey, Key{});
    EXPECT_EQ(context.sourceKeyRootSpelling, "C");
    EXPECT_TRUE(context.slots.empty());

    // Unlike the manual config root, a trailing "m" is accepted here, and the spelling is
    // normalised to "Eb".
    ASSERT_TRUE(readLocalLockContext(json::parse(R"({"lockContext": {"sourceKey": {"root": "ebm", "mode": "minor"},
        "slots": [{"index": 0, "type": "chord", "symbol": "Abm7/Gb"}, {"index": 2, "type": "rest"},
                  {"index": 9, "type": "chord", "symbol": "Cb"}]}})"),
                                     context, error))
        << error;
    EXPECT_EQ(context.sourceKey, (Key{3, Mode::Minor, MinorScaleType::Natural}));
    EXPECT_EQ(context.sourceKeyRootSpelling, "Eb");
    ASSERT_EQ(context.slots.size(), 3u);
    EXPECT_EQ(context.slots[0].symbol, "Abm7/Gb");
    // Ab is the fourth letter from Eb, so the first field is 3. Slot indices stay as given (0, 2,
    // 9) rather than being compacted.
    EXPECT_EQ(context.slots[0].placement, (FunctionalDegreePlacement{3, 2, true}));
    EXPECT_TRUE(context.slots[1].isRest);
    EXPECT_EQ(context.slots[1].index, 2u);
    EXPECT_EQ(context.slots[2].placement, (FunctionalDegreePlacement{5, 0, false}));  // Cb on the sixth's letter
}

// tooMany holds kMaxLockedSlots + 1 rests to trip the bound. Other cases cover these rules. The
// lockContext must be an object holding a sourceKey and a non-empty slots array. Indices must be
// non-negative integers, so 1.0 fails. A rest may not carry a symbol key, even null. A type
// spelled "Chord" is reported as a chord missing its symbol. " C" parses but its root placement
// cannot be resolved.
TEST(LocalLockContext, RejectionMessages) {
    json const source = {{"root", "C"}, {"mode", "major"}};
    auto slots = [&source](json list) { return json{{"sourceKey", source}, {"slots", std::move(list)}}; };
    auto chord = [](json index, char const* symbol) {
        return json{{"index", std::move(index)}, {"type", "chord"}, {"symbol", symbol}};
    };
    json tooMany = json::array();
    for (unsigned i = 0; i <= kMaxLockedSlots; ++i) tooMany.push_back({{"index", i}, {"type", "rest"}});
    struct Case {
        json lockContext;
        std::string message;
    };
    Case const cases[] = {
        {json::array(), "Invalid local generation lock context"},
        {{{"slots", json::array({chord(0u, "C")})}}, "Invalid local generation lock context"},
        {slots(json::array()), "Invalid local generation lock context"},
        {slots(json::object()), "Invalid local generation lock context"},
        {slots(tooMany), "Local generation lock context holds more than 128 slots"},
        {{{"sourceKey", "C"}, {"slots", json::array({chord(0u, "C")})}}, "Invalid lock source key"},
        {{{"sourceKey", {{"root", "x"}, {"mode", "major"}}}, {"slots", json::array({chord(0u, "C")})}},
         "Invalid lock source key"},
        {{{"sourceKey", {{"root", "C"}, {"mode", "dorian"}}}, {"slots", json::array({chord(0u, "C")})}},
         "Invalid lock source key"},
        {{{"sourceKey", {{"root", "C"}, {"mode", "major"}, {"minorScaleType", "melodic"}}},
          {"slots", json::array({chord(0u, "C")})}},
         "Lock source key major mode requires natural minorScaleType"},
        {{{"sourceKey", {{"root", "C"}, {"mode", "minor"}, {"minorScaleType", 1}}},
          {"slots", json::array({chord(0u, "C")})}},
         "Lock source key minorScaleType must be natural or melodic"},
        {slots(json::array({chord(-1, "C")})), "Invalid local generation locked slot"},
        {slots(json::array({chord(1.0, "C")})), "Invalid local generation locked slot"},
        {slots(json::array({"C"})), "Invalid local generation locked slot"},
        {slots(json::array({{{"index", 0u}, {"type", 1}}})), "Invalid local generation locked slot"},
        {slots(json::array({chord(2u, "C"), chord(2u, "F")})),
         "Local generation locked slot indices must be unique and ascending"},
        {slots(json::array({chord(3u, "C"), chord(1u, "F")})),
         "Local generation locked slot indices must be unique and ascending"},
        {slots(json::array({{{"index", 0u}, {"type", "rest"}, {"symbol", nullptr}}})),
         "Locked rest must not contain a chord symbol"},
        {slots(json::array({{{"index", 0u}, {"type", "Chord"}, {"symbol", "C"}}})),
         "Locked chord is missing its authored symbol"},
        {slots(json::array({{{"index", 0u}, {"type", "chord"}}})), "Locked chord is missing its authored symbol"},
        {slots(json::array({chord(0u, "Cxyz")})), "Invalid locked chord symbol: Cxyz"},
        {slots(json::array({chord(0u, " C")})), "Locked chord root placement could not be resolved:  C"},
    };
    // Every failure must also leave no slots behind, so partial reads are discarded.
    for (auto const& c : cases) {
        LocalLockContext context;
        std::string error;
        EXPECT_FALSE(readLocalLockContext(withLock(c.lockContext), context, error)) << c.lockContext.dump();
        EXPECT_EQ(error, c.message) << c.lockContext.dump();
        EXPECT_TRUE(context.slots.empty());
    }

    // The bound is the document's slot limit: exactly 128 slots are read.
    tooMany.erase(tooMany.end() - 1);
    LocalLockContext context;
    std::string error;
    ASSERT_TRUE(readLocalLockContext(withLock(slots(tooMany)), context, error)) << error;
    EXPECT_EQ(context.slots.size(), kMaxLockedSlots);
}

}  // namespace
}  // namespace tonquill
