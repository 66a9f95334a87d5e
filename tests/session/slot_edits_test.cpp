/*
 * Checks DocumentSession::applySlotEdits. Each invalid edit list is refused with code
 * invalid_slot_edits and a specific message, while the current revision stays untouched. Valid
 * lists publish a revision whose slot ids, symbols, input text, progression log, Roman numerals,
 * key and auto-voiced flags follow the edits. Each test builds a SessionFixture at revision 0 and
 * reads f.slots() afterwards. Most edits go through f.edit, which bases on the current revision;
 * some call applySlotEdits directly to pass a key or voicing section, or a fixed base.
 */
#include <gtest/gtest.h>

#include "session_test_support.hpp"

namespace tonquill {
namespace {

using namespace testing;

// One refusal case: a label used as the transaction id and in failure output, the edit list, and
// the expected message.
struct SlotEditCase {
    char const* name;
    std::vector<SlotEdit> edits;
    char const* message;
};

TEST(SlotEdits, AppliersRefuseWithTheirMessages) {
    // Voicing and gesture edits need their fields set one by one, so these two are built before
    // the table.
    SetSlotVoicingEdit voicingOnRest;
    voicingOnRest.slotIds = {"b"};
    voicingOnRest.inversion = 1;
    SetSlotGestureEdit gestureOnRest;
    gestureOnRest.slotIds = {"b"};
    // In "third fails" the first two edits are valid and only the third hits rest "b". The whole
    // list is still refused, and the check on the current revision shows that nothing was applied.
    std::vector<SlotEditCase> const cases = {
        {"insert past end", {InsertSlotEdit{4, restSlot()}}, "Slot insertion index is out of range"},
        {"insert bad chord", {InsertSlotEdit{0, chordSlot("H7")}}, "Inserted slot chord symbol is invalid"},
        {"insert clashing id", {InsertSlotEdit{0, chordSlot("C", "a")}}, "Document slot IDs must be non-empty and unique"},
        {"remove unknown", {RemoveSlotsEdit{{"a", "zz"}}}, "Slot removal references an unknown slot ID"},
        {"reorder short", {ReorderSlotsEdit{{"a", "b"}}}, "Slot reorder must name every slot exactly once"},
        {"reorder twice", {ReorderSlotsEdit{{"a", "a", "b"}}}, "Slot reorder contains an unknown or duplicate ID"},
        {"chord bad", {SetSlotChordEdit{"a", "nope"}}, "Slot chord symbol is invalid"},
        {"chord unknown", {SetSlotChordEdit{"zz", "C"}}, "Slot edit references an unknown slot ID"},
        {"duration zero", {SetSlotDurationEdit{{"a"}, 0.0}}, "Slot duration is invalid"},
        {"duration huge", {SetSlotDurationEdit{{"a"}, 4096.5}}, "Slot duration is invalid"},
        {"duration no ids", {SetSlotDurationEdit{{}, 1.0}}, "Slot edit requires at least one slot ID"},
        {"duration unknown", {SetSlotDurationEdit{{"a", "zz"}, 1.0}}, "Slot edit references an unknown slot ID"},
        {"voicing on rest", {voicingOnRest}, "Rest slots do not have voicing settings"},
        {"velocity zero", {SetSlotVelocityEdit{{"a"}, 0}}, "Slot velocity is invalid"},
        {"velocity saturated", {SetSlotVelocityEdit{{"a"}, 2147483647}}, "Slot velocity is invalid"},
        {"velocity on rest", {SetSlotVelocityEdit{{"b"}, 90}}, "Rest slots do not have velocity"},
        {"gesture on rest", {gestureOnRest}, "Rest slots do not have gestures"},
        {"lock bad", {SetSlotLockEdit{{"a"}, "half"}}, "Slot lock state is invalid"},
        {"lock no ids", {SetSlotLockEdit{{}, "full"}}, "Slot edit requires at least one slot ID"},
        {"third fails", {SetSlotLockEdit{{"a"}, "full"}, SetSlotVelocityEdit{{"a"}, 9}, SetSlotVelocityEdit{{"b"}, 9}},
         "Rest slots do not have velocity"},
    };
    // Slots a (chord), b (rest), c (chord): index 4 is past the count of 3, and "b" is the rest
    // the rest-only messages need.
    SessionFixture f({chordSlot("C", "a"), restSlot("b"), chordSlot("G", "c")});
    auto const before = f.current();
    for (auto const& c : cases) {
        // Base 0 stays valid on every pass because no refusal publishes anything.
        auto const result = f.session.applySlotEdits(c.edits, nullptr, nullptr, nullptr, settings(), 0, c.name);
        EXPECT_EQ(result.code, "invalid_slot_edits") << c.name;
        EXPECT_EQ(result.message, c.message) << c.name;
        EXPECT_EQ(f.current(), before) << c.name;
    }
    // The first accepted edit becomes revision 1, so the twenty refusals used up no revision
    // number.
    auto const next = f.edit({SetSlotLockEdit{{"a"}, "full"}});
    ASSERT_TRUE(next.ok());
    EXPECT_EQ(next.revision->revision, 1u);
}

TEST(SlotEdits, EmptyListFailsBeforeTheBaseCheck) {
    SessionFixture f(chordSlots({"C"}));
    // Base 99 would be stale, but the empty-list check comes first and decides the reply.
    auto const result = f.session.applySlotEdits({}, nullptr, nullptr, nullptr, settings(), 99, "x");
    EXPECT_EQ(result.code, "invalid_slot_edits");
    EXPECT_EQ(result.message, "Slot edit list is empty");
}

TEST(SlotEdits, RemoveThenReinsertKeepsTheId) {
    SessionFixture f(chordSlots({"C", "F", "G"}));
    // The id freed by the removal is reused by the insertion later in the same list.
    auto const result = f.edit({RemoveSlotsEdit{{"s1"}}, InsertSlotEdit{1, chordSlot("Dm", "s1")}});
    ASSERT_TRUE(result.ok()) << result.message;
    EXPECT_EQ(idsOf(f.slots()), (std::vector<std::string>{"s0", "s1", "s2"}));
    EXPECT_EQ(symbolsOf(f.slots()), (std::vector<std::string>{"C", "Dm", "G"}));
    // Dm in C major is spelled ii.
    EXPECT_EQ(f.slots()[1].chord.roman, "ii");
    // Appending at the count works and takes the next free id.
    ASSERT_TRUE(f.edit({InsertSlotEdit{3, restSlot()}}).ok());
    EXPECT_EQ(f.slots()[3].id, "s3");
}

// In F major, Bb is IV and C is V, so both numerals show that the whole progression is spelled
// again.
TEST(SlotEdits, ChordOnARestKeepsIdAndDurationAndRespells) {
    DocumentOptions inF;
    inF.root = "F";
    SessionFixture f({chordSlot("C", "a"), restSlot("b", 2.0)}, inF);
    ASSERT_TRUE(f.edit({SetSlotChordEdit{"b", "Bb"}}).ok());
    auto const& slot = f.slots()[1];
    EXPECT_EQ(slot.id, "b");
    EXPECT_FALSE(slot.isRest);
    EXPECT_EQ(slot.type, "chord");
    EXPECT_DOUBLE_EQ(slot.duration, 2.0);
    EXPECT_EQ(slot.chord.roman, "IV");
    EXPECT_EQ(f.slots()[0].chord.roman, "V");  // every chord is spelled again
    EXPECT_EQ(f.current()->document->progression->input, "C Bb");
    EXPECT_EQ(f.current()->document->progressionLog->back(), "C Bb");
}

TEST(SlotEdits, DurationOnARestSucceeds) {
    SessionFixture f({chordSlot("C", "a"), restSlot("b")});
    ASSERT_TRUE(f.edit({SetSlotDurationEdit{{"b"}, 8.0}}).ok());
    EXPECT_DOUBLE_EQ(f.slots()[1].duration, 8.0);
}

TEST(SlotEdits, ReorderRewritesInputAndLog) {
    SessionFixture f(chordSlots({"C", "F", "G"}));
    // The reorder must add exactly one log line, holding the new input text.
    auto const logBefore = f.current()->document->progressionLog->size();
    ASSERT_TRUE(f.edit({ReorderSlotsEdit{{"s2", "s0", "s1"}}}).ok());
    EXPECT_EQ(f.current()->document->progression->input, "G C F");
    EXPECT_EQ(f.current()->document->progressionLog->size(), logBefore + 1);
    EXPECT_EQ(f.current()->document->progressionLog->back(), "G C F");
}

// The key passed is equal in value but is a different object. The result keeps the old key
// pointer, and its plan pointer matches revision 0's, so the lock-only edit reused the plan.
TEST(SlotEdits, GivenKeyEqualToCurrentIsNoChange) {
    SessionFixture f(chordSlots({"C", "G"}));
    auto const key = f.current()->document->key;
    auto const same = std::make_shared<KeySection const>(*key);
    auto const result = f.session.applySlotEdits({SetSlotLockEdit{{"s0"}, "full"}}, same, nullptr, nullptr,
                                                 settings(), 0, "k");
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result.revision->document->key, key);
    EXPECT_EQ(result.revision->plan, f.session.find(0)->plan);
}

// After the first edit the chords are Dm, C and G7, which detect as C. Changing all three to F#m,
// B7 and E moves the detected root to E.
TEST(SlotEdits, AutoKeyIsDetectedAgainAfterAStructureEdit) {
    DocumentOptions autoKey;
    autoKey.autoKey = true;
    SessionFixture f(chordSlots({"C", "G"}), autoKey);
    ASSERT_TRUE(f.edit({InsertSlotEdit{0, chordSlot("Dm")}, SetSlotChordEdit{"s1", "G7"}}).ok());
    EXPECT_EQ(f.current()->document->key->root, "C");
    ASSERT_TRUE(f.edit({SetSlotChordEdit{"s0", "F#m"}, SetSlotChordEdit{"s1", "B7"}, SetSlotChordEdit{"s2", "E"}})
                    .ok());
    EXPECT_EQ(f.current()->document->key->root, "E");
}

// Only the voicing section turns auto voice-leading on, and one voicing search runs. The rest gets
// no flag, chord a (first, and fully locked here) is not auto-voiced, and b and c are.
TEST(SlotEdits, FlippingAutoVoiceLeadingAppliesTheRule) {
    SessionFixture f({restSlot("r"), chordSlot("C", "a"), chordSlot("F", "b"), chordSlot("G", "c")});
    auto voicing = std::make_shared<VoicingSection>(*f.current()->document->voicing);
    voicing->autoVoiceLeading = true;
    auto const result = f.session.applySlotEdits({SetSlotLockEdit{{"a"}, "full"}}, nullptr, voicing, nullptr,
                                                 settings(), 0, "v");
    ASSERT_TRUE(result.ok()) << result.message;
    EXPECT_EQ(f.compiler->voicingCalls, 1);
    auto const& slots = f.slots();
    EXPECT_FALSE(slots[0].isAutoVoiced.has_value());
    EXPECT_EQ(slots[1].isAutoVoiced, false);
    EXPECT_EQ(slots[2].isAutoVoiced, true);
    EXPECT_EQ(slots[3].isAutoVoiced, true);
}

// 24 ids check that matching by id does not change with list length, for both refusal and removal.
TEST(SlotEdits, LongIdListsMatchLikeShortOnes) {
    std::vector<DocumentSlot> slots;
    std::vector<std::string> ids;
    for (int i = 0; i < 24; ++i) {
        slots.push_back(chordSlot(i % 2 ? "G" : "C", "id" + std::to_string(i)));
        ids.push_back("id" + std::to_string(i));
    }
    SessionFixture f(std::move(slots));
    ASSERT_TRUE(f.edit({SetSlotVelocityEdit{ids, 50}}).ok());
    EXPECT_EQ(f.slots()[23].velocity, 50);
    // Only the last of 24 ids is unknown, so the lookup must reach the end of the list.
    ids.back() = "unknown";
    EXPECT_EQ(f.edit({SetSlotVelocityEdit{ids, 51}}).message, "Slot edit references an unknown slot ID");
    EXPECT_EQ(f.edit({RemoveSlotsEdit{ids}}).message, "Slot removal references an unknown slot ID");
    ids.pop_back();
    // Removing ids 0 through 22 leaves only id23.
    ASSERT_TRUE(f.edit({RemoveSlotsEdit{ids}}).ok());
    EXPECT_EQ(idsOf(f.slots()), (std::vector<std::string>{"id23"}));
}

// Extreme int32 values for inversion and octave shift must resolve without fault. Success must
// keep the inversion as given; a refusal must use the resolution-failure code.
TEST(SlotEdits, SaturatedVoicingValuesResolveSafely) {
    SessionFixture f(chordSlots({"C", "G"}));
    SetSlotVoicingEdit edit;
    edit.slotIds = {"s0"};
    edit.inversion = 2147483647;    // "inversion": 1e20 read through the saturating helper
    edit.octaveShift = -2147483647 - 1;
    auto const result = f.edit({edit});
    if (result.ok()) {
        EXPECT_EQ(f.slots()[0].inversion, 2147483647);
    } else {
        EXPECT_EQ(result.code, "document_resolution_failed");
    }
}

}  // namespace
}  // namespace tonquill
