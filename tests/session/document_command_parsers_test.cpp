// The command parsers: slot edits and slot ids, generated items, transform replies and keys.
#include <limits>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "session_protocol_test_support.hpp"
#include "tonquill/session/document_command_parsers.hpp"

namespace tonquill {
namespace {

using nlohmann::json;

// The message a parse throws (runtime errors and the JSON library's), or "ok".
template <typename Call>
std::string failureOf(Call&& call) {
    // Only std::exception and its subclasses are caught; anything else escapes this helper and
    // fails the test.
    try {
        call();
        return "ok";
    } catch (std::exception const& e) {
        return e.what();
    }
}

// The JSON text is parsed before the call, so it must be well-formed; only the slot-edit parse is
// meant to fail.
std::string slotEditsFailure(char const* edits) {
    return failureOf([&] { parseSlotEdits(json::parse(edits)); });
}

struct EditCase {
    char const* edits;
    char const* message;
};

// The rows show that remove refuses empty, non-string or duplicate ids with its own messages,
// while reorder reports a non-string id with the JSON library's message. Numbers that must be
// integers refuse 90.0 and 1.5, and a bad nested slot or attack is reported with the document
// parsers' messages.
EditCase const kEditCases[] = {
    {R"({})", "edits must be a non-empty array"},
    {R"([])", "edits must be a non-empty array"},
    {R"([{"slotIds":["s1"]}])", "Slot edit type is missing"},
    {R"([3])", "Slot edit type is missing"},
    {R"([{"type":"Remove","slotIds":["s1"]}])", "Unsupported slot edit type: Remove"},
    {R"([{"type":"insert","index":-1,"slot":{}}])", "insert slot edit is invalid"},
    {R"([{"type":"insert","index":1.5,"slot":{}}])", "insert slot edit is invalid"},
    {R"([{"type":"insert","index":0,"slot":[]}])", "Document slot is invalid"},
    {R"([{"type":"remove","slotIds":["s1"],"x":1}])", "remove slot edit is invalid"},
    {R"([{"type":"remove","slotIds":[]}])", "slotIds must be a non-empty array"},
    {R"([{"type":"remove","slotIds":"s1"}])", "slotIds must be a non-empty array"},
    {R"([{"type":"remove","slotIds":["s1",""]}])", "slotIds contains an invalid ID"},
    {R"([{"type":"remove","slotIds":["s1",2]}])", "slotIds contains an invalid ID"},
    {R"([{"type":"remove","slotIds":["s2","s1","s2"]}])", "slotIds contains duplicates"},
    {R"([{"type":"reorder","slotIds":[]}])", "reorder slot edit requires slotIds"},
    {R"([{"type":"reorder","slotIds":["s1",2]}])", "[json.exception.type_error.302] type must be string, but is number"},
    {R"([{"type":"chord","slotId":"s1","symbol":7}])", "chord slot edit is invalid"},
    {R"([{"type":"duration","slotIds":["s1"],"duration":"2"}])", "duration slot edit is invalid"},
    {R"([{"type":"voicing","slotIds":["s1"]}])", "voicing slot edit has no change"},
    {R"([{"type":"voicing","slotIds":["s1"],"drop":true}])", "voicing slot edit is invalid"},
    {R"([{"type":"voicing","slotIds":["s1"],"inversion":null}])", "[json.exception.type_error.302] type must be number, but is null"},
    {R"([{"type":"voicing","slotIds":["s1"],"voicingStyle":1}])", "[json.exception.type_error.302] type must be string, but is number"},
    {R"([{"type":"velocity","slotIds":["s1"],"velocity":90.0}])", "velocity slot edit is invalid"},
    {R"([{"type":"velocity","slotIds":["s1"],"velocity":true}])", "velocity slot edit is invalid"},
    {R"([{"type":"gesture","slotIds":["s1"],"attack":{}}])", "gesture slot edit is invalid"},
    {R"([{"type":"gesture","slotIds":["s1"],"attack":[],"attackOrders":[]}])", "Document attack is invalid"},
    {R"([{"type":"lock_state","slotIds":["s1"],"lockState":1}])", "lock-state slot edit is invalid"},
    // The first failing edit ends the parse.
    {R"([{"type":"lock_state","slotIds":["s1"],"lockState":"full"},{"type":"move"}])", "Unsupported slot edit type: move"},
};

TEST(ParseSlotEdits, RefusesEachWrongEditWithItsMessage) {
    // Streaming c.edits names the row that failed.
    for (EditCase const& c : kEditCases) EXPECT_EQ(slotEditsFailure(c.edits), c.message) << c.edits;
}

TEST(ParseSlotEdits, BoundsTheEditsOfOneCommand) {
    // The bound is checked before any edit is read, so even bad edits beyond it are not looked at.
    json edits = json::array();
    // kMaxSlotEditsPerCommand valid velocity edits cycle over the ids s0 to s127; the size check
    // below also pins that limit at 1152.
    for (std::size_t i = 0; i < kMaxSlotEditsPerCommand; ++i) {
        edits.push_back({{"type", "velocity"}, {"slotIds", json::array({"s" + std::to_string(i % 128)})}, {"velocity", 90}});
    }
    EXPECT_EQ(parseSlotEdits(edits).size(), 1152u);
    // The 1153rd element is not even an object; had it been read, the message would be about a
    // missing edit type.
    edits.push_back(json::array());
    EXPECT_EQ(failureOf([&] { parseSlotEdits(edits); }), "edits holds more than 1152 slot edits");
}

TEST(ParseSlotEdits, ReadsEveryKindInOrder) {
    // Every kind parses, including values this parser lets through: a duplicate reorder id, an
    // empty chord slot id, an out-of-range velocity and an unknown lock state.
    auto const edits = parseSlotEdits(json::parse(R"([
        {"type":"insert","index":2,"slot":{"type":"rest","isRest":true,"duration":2}},
        {"type":"remove","slotIds":["s2","s1"]},
        {"type":"reorder","slotIds":["s3","s1","s3"]},
        {"type":"chord","slotId":"","symbol":"Dm7"},
        {"type":"duration","slotIds":["s1"],"duration":2},
        {"type":"voicing","slotIds":["s1"],"inversion":2.9,"octaveShift":true},
        {"type":"velocity","slotIds":["s1"],"velocity":4294967297},
        {"type":"gesture","slotIds":["s1"],"attack":{"mode":"off","gate":"hold","globalFollow":false},"attackOrders":[],"gesturePresetId":null},
        {"type":"lock_state","slotIds":["s1"],"lockState":"anything"}])"));
    ASSERT_EQ(edits.size(), 9U);
    // Each edit's variant index equals its position in the list, from insert at 0 to lock_state at
    // 8, so the alternatives are declared in this same order.
    for (std::size_t i = 0; i < edits.size(); ++i) EXPECT_EQ(edits[i].index(), i);
    EXPECT_EQ(std::get<InsertSlotEdit>(edits[0]).index, 2U);
    EXPECT_TRUE(std::get<InsertSlotEdit>(edits[0]).slot.isRest);
    // Remove ids come back sorted, while reorder keeps both its order and its duplicates.
    EXPECT_EQ(std::get<RemoveSlotsEdit>(edits[1]).slotIds, (std::vector<std::string>{"s1", "s2"}));
    EXPECT_EQ(std::get<ReorderSlotsEdit>(edits[2]).slotIds, (std::vector<std::string>{"s3", "s1", "s3"}));
    EXPECT_EQ(std::get<SetSlotChordEdit>(edits[3]).slotId, "");
    EXPECT_EQ(std::get<SetSlotDurationEdit>(edits[4]).duration, 2.0);
    auto const& voicing = std::get<SetSlotVoicingEdit>(edits[5]);
    // An inversion of 2.9 truncates to 2, and an octaveShift of true reads as 1.
    EXPECT_EQ(voicing.inversion, 2);
    EXPECT_EQ(voicing.octaveShift, 1);
    // voicingStyle was absent, so it stays empty.
    EXPECT_FALSE(voicing.voicingStyle);
    // Beyond 32 bits a velocity saturates, so it stays out of range instead of wrapping to 1.
    EXPECT_EQ(std::get<SetSlotVelocityEdit>(edits[6]).velocity, std::numeric_limits<std::int32_t>::max());
    auto const& gesture = std::get<SetSlotGestureEdit>(edits[7]);
    // A null preset id counts as present but holds no value; compare the absent key in the next
    // test.
    EXPECT_TRUE(gesture.hasGesturePresetId);
    EXPECT_FALSE(gesture.gesturePresetId);
    EXPECT_EQ(std::get<SetSlotLockEdit>(edits[8]).lockState, "anything");
}

TEST(ParseSlotEdits, VoicingNumbersSaturateAndAGesturePresetIsKeptOrLeftAlone) {
    auto const edits = parseSlotEdits(json::parse(R"([
        {"type":"voicing","slotIds":["s1"],"inversion":1e20,"octaveShift":-1e20},
        {"type":"gesture","slotIds":["s1"],"attack":{"mode":"off","gate":"hold","globalFollow":false},"attackOrders":[],"gesturePresetId":"p1"},
        {"type":"gesture","slotIds":["s1"],"attack":{"mode":"off","gate":"hold","globalFollow":false},"attackOrders":[]}])"));
    // 1e20 and -1e20 clamp to the int32 limits instead of overflowing.
    EXPECT_EQ(std::get<SetSlotVoicingEdit>(edits[0]).inversion, std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(std::get<SetSlotVoicingEdit>(edits[0]).octaveShift, std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(std::get<SetSlotGestureEdit>(edits[1]).gesturePresetId, "p1");
    EXPECT_FALSE(std::get<SetSlotGestureEdit>(edits[2]).hasGesturePresetId);
}

TEST(ParseGeneratedItems, ReadsChordsAndRests) {
    // Each item is an optional string. A chord yields its original when one is given and its
    // symbol otherwise, a rest yields nothing, and unknown keys such as "extra" are ignored.
    auto const items = parseGeneratedItems(json::parse(
        R"([{"type":"chord","chord":{"symbol":"C"}},{"type":"rest"},{"type":"chord","chord":{"original":"Dm7","symbol":"x"},"extra":1}])"));
    ASSERT_EQ(items.size(), 3U);
    EXPECT_EQ(items[0], "C");
    EXPECT_FALSE(items[1]);
    EXPECT_EQ(items[2], "Dm7");

    auto const failure = [](char const* items) { return failureOf([&] { parseGeneratedItems(json::parse(items)); }); };
    EXPECT_EQ(failure(R"([])"), "Generated progression items are invalid");
    EXPECT_EQ(failure(R"([{"kind":"rest"}])"), "Generated progression item is invalid");
    // Any type other than "rest" is read as a chord, so "Rest" fails as a chord.
    EXPECT_EQ(failure(R"([{"type":"Rest"}])"), "Generated progression chord is invalid");
    EXPECT_EQ(failure(R"([{"type":"chord","chord":"C"}])"), "Generated progression chord is invalid");
    // An empty original is refused even though a symbol is present, so an original that is present
    // takes precedence over the symbol.
    EXPECT_EQ(failure(R"([{"type":"chord","chord":{"original":"","symbol":"C"}}])"),
              "Generated progression chord has no symbol");
    EXPECT_EQ(failure(R"([{"type":"chord","chord":{}}])"), "Generated progression chord has no symbol");
}

TEST(ParseTransformedKey, CopiesTheCurrentKeyAndAddsTheTranspositionWithoutOverflow) {
    KeySection current{"C", "major", "melodic", 5, true};
    // Root and mode come from the reply; minorScaleType, the transpose offset and the flag are
    // copied from current, and the transposition is added to the offset: 5 + 2 = 7.
    auto const key = parseTransformedKey(current, json::parse(R"({"root":"D","mode":"minor"})"), 2);
    EXPECT_EQ(*key, (KeySection{"D", "minor", "melodic", 7, true}));

    // max - 1 + 11 saturates at max, and min + 1 - 11 saturates at min.
    current.transposeOffset = std::numeric_limits<std::int32_t>::max() - 1;
    EXPECT_EQ(parseTransformedKey(current, json::parse(R"({"root":"D","mode":"major"})"), 11)->transposeOffset,
              std::numeric_limits<std::int32_t>::max());
    current.transposeOffset = std::numeric_limits<std::int32_t>::min() + 1;
    EXPECT_EQ(parseTransformedKey(current, json::parse(R"({"root":"D","mode":"major"})"), -11)->transposeOffset,
              std::numeric_limits<std::int32_t>::min());
    // With no transposition the offset is left as it is, and the reply's minorScaleType replaces
    // "melodic".
    EXPECT_EQ(parseTransformedKey(current, json::parse(R"({"root":"D","mode":"major","minorScaleType":"natural"})"),
                                  std::nullopt)->minorScaleType,
              "natural");

    auto const failure = [&](char const* key) {
        return failureOf([&] { parseTransformedKey(current, json::parse(key), std::nullopt); });
    };
    // A reply without mode, or one that is not an object, gets the single transform message, while
    // a mistyped minorScaleType surfaces the JSON library's message.
    EXPECT_EQ(failure(R"({"root":"D"})"), "Musical transform returned an invalid key");
    EXPECT_EQ(failure(R"([])"), "Musical transform returned an invalid key");
    EXPECT_EQ(failure(R"({"root":"D","mode":"major","minorScaleType":1})"),
              "[json.exception.type_error.302] type must be string, but is number");
}

TEST(ParseTransformedChords, UsesTheSymbolAsTheOriginal) {
    // The reply's original "dm" is replaced by its symbol "Dm", and roman is kept.
    auto const chords = parseTransformedChords(json::parse(R"([{"symbol":"Dm","original":"dm","roman":"ii"}])"));
    ASSERT_EQ(chords.size(), 1U);
    EXPECT_EQ(chords[0].original, "Dm");
    EXPECT_EQ(chords[0].roman, "ii");
    // An empty array is a valid empty sequence, but a non-array is refused.
    EXPECT_TRUE(parseTransformedChords(json::array()).empty());
    EXPECT_EQ(failureOf([] { parseTransformedChords(json::object()); }), "Musical transform returned no chords");
    EXPECT_EQ(failureOf([] { parseTransformedChords(json::parse(R"([{"symbol":3}])")); }),
              "Musical transform returned an invalid chord sequence");
}

TEST(CoreRequestMembers, ChordsLeaveRestsOutAndSpellingComesFromTheSettings) {
    ProgressionSection progression;
    progression.slots = {testing::protocolRestSlot("s0"), testing::protocolChordSlot("s1", "Dm7"),
                         testing::protocolRestSlot("s2")};
    // Rests are skipped, and a progression of only rests gives an empty array rather than null.
    EXPECT_EQ(chordOriginalsForCore(progression), (json{"Dm7"}));
    progression.slots = {testing::protocolRestSlot("s0")};
    EXPECT_EQ(chordOriginalsForCore(progression), json::array());

    json request{{"spellingPreference", "old"}};
    // The first two settings fields overwrite spellingPreference and set simplifyAccidentals; the
    // third field adds nothing to the request.
    addCoreSpellingSettings(request, {"flats", false, true});
    EXPECT_EQ(request, (json{{"spellingPreference", "flats"}, {"simplifyAccidentals", false}}));
}

TEST(JsonHasAllowedKeys, RequiresEveryRequiredKeyAndNothingUnlisted) {
    auto const allowed = [](char const* text) {
        // Keys a and b are required and c is optional.
        return jsonHasAllowedKeys(json::parse(text), {"a", "b"}, {"c"});
    };
    EXPECT_TRUE(allowed(R"({"a":1,"b":2})"));
    EXPECT_TRUE(allowed(R"({"a":1,"b":2,"c":3})"));
    EXPECT_FALSE(allowed(R"({"a":1})"));
    EXPECT_FALSE(allowed(R"({"a":1,"b":2,"d":3})"));
    // A non-object yields false rather than throwing.
    EXPECT_FALSE(allowed(R"([])"));
}

}  // namespace
}  // namespace tonquill
