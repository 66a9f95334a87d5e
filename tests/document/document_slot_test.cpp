/*
 * Tests documentSlotFromJson and documentSlotToJson, and the chord codec beneath them. Most cases
 * change one member of a fixed chord slot and check what is written back at that spot, or the
 * failure outcomeOf reports. The cases show that integer members truncate, saturate and read
 * booleans as numbers, that non-positive durations are refused, and that null optional members and
 * unknown members are not written. Rest slots, the choice between bass and bassNote, and round
 * trips of fully populated slots are checked separately.
 */
#include "tonquill/document/document_slot.hpp"

#include <gtest/gtest.h>

#include <string>

#include "codec_test_support.hpp"

namespace tonquill {
namespace {

using nlohmann::json;
using testing::outcomeOf;
using testing::parse;

// The starting slot holds every required member. That is why removing duration, chord, velocity,
// attack or attackOrders gives out_of_range, while removing chord/original gives the chord's own
// error.
constexpr char kChordSlot[] =
    R"({"attack":{"gate":"hold","globalFollow":false,"mode":"off"},"attackOrders":[],)"
    R"("chord":{"original":"C"},"duration":4.0,"velocity":100})";

// kChordSlot with one member set to a JSON text (or removed when the text is null).
json slotWith(char const* pointer, char const* text) {
    json slot = parse(kChordSlot);
    json::json_pointer const at(pointer);
    if (text == nullptr) {
        // Removal erases the pointer's last token from its parent object; the other branch assigns
        // through the pointer, creating or replacing the member.
        slot[at.parent_pointer()].erase(at.back());
    } else {
        slot[at] = parse(text);
    }
    return slot;
}

struct Case {
    char const* pointer;
    char const* member;    // JSON text, or null to remove the member
    char const* expected;  // the member as written back ("absent" when not written), or the failure
};

void expectMemberCases(std::initializer_list<Case> cases) {
    for (Case const& c : cases) {
        json const input = slotWith(c.pointer, c.member);
        json written;
        std::string const outcome = outcomeOf([&] { written = documentSlotToJson(documentSlotFromJson(input)); });
        // A failure is compared as outcome text and skips the member lookup, since nothing was
        // written.
        if (outcome != testing::kOk) {
            EXPECT_EQ(outcome, c.expected) << input.dump();
            continue;
        }
        json::json_pointer const at(c.pointer);
        // Only the member at the pointer is compared, so changes to other members cannot fail a
        // case; contains() tells an omitted member from a written null.
        EXPECT_EQ(written.contains(at) ? written[at].dump() : "absent", c.expected) << input.dump();
    }
}

TEST(DocumentSlot, DefaultConstructedSlot) {
    DocumentSlot const slot;
    EXPECT_EQ(slot.duration, 4.0);
    EXPECT_EQ(slot.velocity, 100);
    EXPECT_FALSE(slot.id || slot.type || slot.isRest || slot.gesturePresetIdPresent);
    EXPECT_EQ(slot.chord, DocumentChord{});
    EXPECT_TRUE(slot.attackOrders.empty());
    EXPECT_EQ(slot.attack, AttackSpec{});
    EXPECT_FALSE(slot.attack.fullForm);
    // Writing a default slot reproduces kChordSlot with an empty original. So a default attack,
    // whose fullForm is false, writes only gate, globalFollow and mode.
    EXPECT_EQ(documentSlotToJson(slot), slotWith("/chord/original", R"("")"));
}

TEST(DocumentSlot, SlotMembers) {
    // Durations must be strictly positive, so 0, -1 and -0.0 are refused while 1e-300 is kept.
    // Integer members truncate toward zero (1.7 gives 1, -1.9 gives -1, 99.9 gives 99), read true
    // as 1 and false as 0, and clamp, so 1e10 gives 2147483647. Velocity is not range-checked
    // here, so -5 survives. A null velocity or duration is a type error, not a default.
    expectMemberCases({
        {"/id", R"("s1")", R"("s1")"},
        {"/id", "null", "absent"},
        {"/id", "3", testing::kTypeError},
        {"/lockState", R"("shape")", R"("shape")"},
        {"/duration", "2", "2.0"},
        {"/duration", "0.25", "0.25"},
        {"/duration", "1e-300", "1e-300"},
        {"/duration", "1e300", "1e+300"},
        {"/duration", "0", "Document slot duration is invalid"},
        {"/duration", "-1", "Document slot duration is invalid"},
        {"/duration", "-0.0", "Document slot duration is invalid"},
        {"/duration", R"("1")", testing::kTypeError},
        {"/duration", "null", testing::kTypeError},
        {"/duration", nullptr, testing::kOutOfRange},
        {"/chord", nullptr, testing::kOutOfRange},
        {"/chord", "5", "Document chord is invalid"},
        {"/inversion", "1.7", "1"},
        {"/inversion", "-2", "-2"},
        {"/inversion", "null", "absent"},
        {"/inversion", "true", "1"},
        {"/inversion", "1e10", "2147483647"},
        {"/inversion", R"("1")", testing::kTypeError},
        {"/octaveShift", "-1.9", "-1"},
        {"/octaveShift", "[]", testing::kTypeError},
        {"/voicingStyle", R"("anthem")", R"("anthem")"},
        {"/voicingStyle", "{}", testing::kTypeError},
        {"/isAutoVoiced", "false", "false"},
        {"/isAutoVoiced", "null", "absent"},
        {"/isAutoVoiced", "0", testing::kTypeError},
        {"/velocity", "-5", "-5"},
        {"/velocity", "99.9", "99"},
        {"/velocity", "false", "0"},
        {"/velocity", nullptr, testing::kOutOfRange},
        {"/velocity", "null", testing::kTypeError},
        {"/attack", nullptr, testing::kOutOfRange},
        {"/attack", "[]", "Document attack is invalid"},
        {"/attackOrders", nullptr, testing::kOutOfRange},
        {"/attackOrders", "{}", "Document attack orders are invalid"},
        {"/gesturePresetId", R"("g-1")", R"("g-1")"},
        {"/gesturePresetId", "null", "null"},
        {"/gesturePresetId", R"("")", R"("")"},
        {"/gesturePresetId", "1", testing::kTypeError},
        {"/unknown", "1", "absent"},
    });
}

TEST(DocumentSlot, RestSlotsKeepOnlyTheirFourMembers) {
    struct RestCase {
        char const* input;
        char const* expected;  // compact dump, or the failure
    };
    // When type is exactly "rest", only duration, id, lockState and type are read and written, so
    // a bad chord, velocity or attack is ignored. Any other type falls back to a chord slot and
    // fails out_of_range on the missing members. A rest duration must still be positive.
    RestCase const cases[] = {
        {R"({"type":"rest","duration":2})", R"({"duration":2.0,"type":"rest"})"},
        {R"({"type":"rest","duration":1,"id":"r","lockState":"none","chord":5,"velocity":"x","attack":1})",
         R"({"duration":1.0,"id":"r","lockState":"none","type":"rest"})"},
        // Only the exact text "rest" makes a rest slot.
        {R"({"type":"Rest","duration":1})", testing::kOutOfRange},
        {R"({"type":"rests","duration":1})", testing::kOutOfRange},
        {R"({"duration":1})", testing::kOutOfRange},
        {R"({"type":"rest","duration":0})", "Document slot duration is invalid"},
        {R"({"type":"rest"})", testing::kOutOfRange},
        {"[]", "Document slot is invalid"},
        {"null", "Document slot is invalid"},
        {R"("rest")", "Document slot is invalid"},
    };
    for (RestCase const& c : cases) {
        std::string written;
        std::string const outcome =
            outcomeOf([&] { written = documentSlotToJson(documentSlotFromJson(parse(c.input))).dump(); });
        EXPECT_EQ(outcome == testing::kOk ? written : outcome, c.expected) << c.input;
    }
    EXPECT_TRUE(documentSlotFromJson(parse(R"({"type":"rest","duration":2})")).isRest);
    // Any type other than "rest" is kept as text and still reads as a chord slot.
    EXPECT_FALSE(documentSlotFromJson(slotWith("/type", R"("chord")")).isRest);
}

TEST(DocumentSlot, GesturePresetIdPresenceIsRemembered) {
    EXPECT_FALSE(documentSlotFromJson(parse(kChordSlot)).gesturePresetIdPresent);
    // A null gesturePresetId leaves the value empty but sets the presence flag; the member cases
    // show it is written back as null rather than omitted.
    DocumentSlot const nullId = documentSlotFromJson(slotWith("/gesturePresetId", "null"));
    EXPECT_TRUE(nullId.gesturePresetIdPresent);
    EXPECT_FALSE(nullId.gesturePresetId);
}

TEST(DocumentChord, ChordMembers) {
    // Degree keeps fractions but refuses booleans and strings. Intervals are truncated like other
    // integers, so [0,4.5,true,-3] becomes [0,4,1,-3]. An empty or non-array intervals value is
    // simply not written, while a string element is a type error.
    expectMemberCases({
        {"/chord/root", R"("Eb")", R"("Eb")"},
        {"/chord/root", "null", "absent"},
        {"/chord/quality", "7", testing::kTypeError},
        {"/chord/roman", R"("bIII")", R"("bIII")"},
        {"/chord/degree", "5", "5.0"},
        {"/chord/degree", "2.5", "2.5"},
        {"/chord/degree", "null", "absent"},
        {"/chord/degree", R"("5")", testing::kTypeError},
        {"/chord/degree", "true", testing::kTypeError},
        {"/chord/intervals", "[0,4,7]", "[0,4,7]"},
        {"/chord/intervals", "[0,4.5,true,-3]", "[0,4,1,-3]"},
        {"/chord/intervals", "[]", "absent"},
        {"/chord/intervals", R"("0 4 7")", "absent"},
        {"/chord/intervals", R"(["a"])", testing::kTypeError},
        {"/chord/original", nullptr, "Document chord is invalid"},
        {"/chord/original", "5", "Document chord is invalid"},
        {"/chord/original", R"("")", R"("")"},
    });
}

TEST(DocumentChord, BassRule) {
    struct BassCase {
        char const* input;
        char const* expected;
        bool legacy;
    };
    // bassNote, whenever it is present (even as null), takes precedence and is the key written
    // back. When it is absent, legacyBassKey is set and bass is written under its old key, or
    // omitted if null.
    BassCase const cases[] = {
        {R"({"original":"C/E","bass":"E"})", R"({"bass":"E","original":"C/E"})", true},
        {R"({"original":"C/E","bassNote":"E"})", R"({"bassNote":"E","original":"C/E"})", false},
        {R"({"original":"C/E","bassNote":"E","bass":"G"})", R"({"bassNote":"E","original":"C/E"})", false},
        // "bassNote" wins even as null.
        {R"({"original":"C/E","bassNote":null,"bass":"E"})", R"({"original":"C/E"})", false},
        {R"({"original":"C","bass":null})", R"({"original":"C"})", true},
    };
    for (BassCase const& c : cases) {
        DocumentChord const chord = documentChordFromJson(parse(c.input));
        EXPECT_EQ(documentChordToJson(chord).dump(), c.expected) << c.input;
        EXPECT_EQ(chord.legacyBassKey, c.legacy) << c.input;
    }
    EXPECT_EQ(outcomeOf([] { documentChordFromJson(parse(R"({"original":"C","bass":1})")); }), testing::kTypeError);
    EXPECT_EQ(outcomeOf([] { documentChordFromJson(parse("[]")); }), "Document chord is invalid");
}

TEST(DocumentSlot, FullSlotRoundTripsEqual) {
    DocumentSlot slot;
    slot.id = "slot-7";
    slot.type = "chord";
    slot.duration = 1.5;
    slot.lockState = "full";
    slot.chord = {"Ebm7/Gb", "Eb", "m7", "Ebm7/Gb", "minor", "ii", 2.0, "Gb", true, {0, 3, 7, 10}};
    slot.inversion = -1;
    slot.octaveShift = 2;
    slot.voicingStyle = "guide-color";
    slot.isAutoVoiced = false;
    slot.velocity = 127;
    slot.attack.fullForm = true;
    slot.attack.mode = "advanced";
    slot.attack.orderKinds = {"custom"};
    // One attack page with order 2, 0, 1 and velocity seed 42.
    slot.attackOrders = {{{2, 0, 1}, 42}};
    // Presence without a value must survive the round trip by being written as null and read back
    // as present.
    slot.gesturePresetIdPresent = true;
    EXPECT_EQ(documentSlotFromJson(documentSlotToJson(slot)), slot);

    slot.gesturePresetId = "g";
    // Clearing legacyBassKey makes the second round trip write the bass under bassNote.
    slot.chord.legacyBassKey = false;
    EXPECT_EQ(documentSlotFromJson(documentSlotToJson(slot)), slot);

    DocumentSlot rest;
    rest.type = "rest";
    // isRest must be set by hand, because the reader sets it from type "rest" and equality
    // compares it.
    rest.isRest = true;
    rest.duration = 0.5;
    EXPECT_EQ(documentSlotFromJson(documentSlotToJson(rest)), rest);
}

}  // namespace
}  // namespace tonquill
