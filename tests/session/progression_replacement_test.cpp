/*
 * Tests how typed progression text becomes slots through the fixture's text helper. It covers
 * separators, rests and "%" repeats; parse errors that keep the previous slots; slot matching that
 * keeps IDs and per-slot settings; the row limit; and bounds on stored errors and quoted tokens.
 * It also tests the 50-entry progression log and the generated and transformed progression
 * commands, which honor locked slots and chord counts.
 */
#include <gtest/gtest.h>

#include "session_test_support.hpp"
#include "tonquill/session/progression_spelling.hpp"

namespace tonquill {
namespace {

using namespace testing;

// "|" and "," act as separators, whitespace of any kind collapses, and the stored input is the
// tokens joined by single spaces. "%" repeats the previous chord, and "R" is stored as "r". Empty
// text gives no slots and no error.
TEST(ProgressionText, SeparatorsRestsAndRepeats) {
    struct Case {
        char const* text;
        char const* input;
        std::vector<std::string> slots;
    };
    std::vector<Case> const cases = {
        {"C | G, Am", "C G Am", {"C", "G", "Am"}},
        {"C r % G", "C r % G", {"C", "r", "C", "G"}},
        {"  C\tR\n%  ", "C R %", {"C", "r", "C"}},
        {"", "", {}},
    };
    for (auto const& c : cases) {
        SessionFixture f(chordSlots({"F"}));
        auto const result = f.text(c.text);
        ASSERT_TRUE(result.ok()) << c.text << ": " << result.message;
        EXPECT_EQ(f.current()->document->progression->input, c.input) << c.text;
        EXPECT_EQ(symbolsOf(f.slots()), c.slots) << c.text;
        EXPECT_FALSE(f.current()->document->progression->parseError.has_value()) << c.text;
    }
}

// The leading "%" has nothing to repeat and "H7" is not a chord, giving two errors; the message
// quotes the first. The slots stay F, G, the plan object is shared, and no rows are compiled.
TEST(ProgressionText, InvalidTokensKeepTheSlotsAndShareTheResolvedState) {
    SessionFixture f(chordSlots({"F", "G"}));
    auto const before = f.current();
    auto const result = f.text("% C H7 %");
    ASSERT_TRUE(result.ok());
    auto const& progression = *result.revision->document->progression;
    EXPECT_EQ(progression.input, "% C H7 %");
    ASSERT_TRUE(progression.parseError.has_value());
    EXPECT_EQ(progression.parseError->message, "Parsing error: invalid chord %");
    ASSERT_EQ(progression.parseError->errors.size(), 2u);
    EXPECT_EQ(progression.parseError->errors[1].token, "H7");
    EXPECT_EQ(symbolsOf(progression.slots), (std::vector<std::string>{"F", "G"}));
    EXPECT_EQ(result.revision->plan, before->plan);  // impact none
    EXPECT_EQ(f.compiler->rowCalls, 0);
}

TEST(ProgressionText, InvalidTokensWithANewKeyRespell) {
    SessionFixture f(chordSlots({"F", "G"}));
    auto key = std::make_shared<KeySection>(*f.current()->document->key);
    key->root = "F";
    auto const result = f.session.replaceProgressionText("H7", false, std::nullopt, key, nullptr, nullptr, settings(),
                                                         0, "k");
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(f.slots()[0].chord.roman, "I");
    EXPECT_EQ(f.compiler->voicingCalls, 1);
}

// s1 gets velocity 33 and s2 a duration of 2 beats before the retyping.
TEST(ProgressionText, RetypingMatchesSlotsByPositionThenByText) {
    SessionFixture f(chordSlots({"C", "F", "G"}));
    ASSERT_TRUE(f.edit({SetSlotVelocityEdit{{"s1"}, 33}, SetSlotDurationEdit{{"s2"}, 2.0}}).ok());
    // Same count: every slot keeps its id and settings; only the changed chord is new.
    ASSERT_TRUE(f.text("C Dm G").ok());
    EXPECT_EQ(idsOf(f.slots()), (std::vector<std::string>{"s0", "s1", "s2"}));
    EXPECT_EQ(f.slots()[1].velocity, 33);
    EXPECT_EQ(f.slots()[1].chord.original, "Dm");
    // Another count: matched by text in order; the unmatched chord gets a new slot.
    ASSERT_TRUE(f.text("C Am G r").ok());
    EXPECT_EQ(idsOf(f.slots()), (std::vector<std::string>{"s0", "s3", "s2", "s4"}));
    EXPECT_DOUBLE_EQ(f.slots()[2].duration, 2.0);
    EXPECT_EQ(f.slots()[1].velocity, 100);
    EXPECT_EQ(f.slots()[1].voicingStyle, "closed");
}

// Matching would give one existing slot to both Gs, which the uniqueness check refuses by
// throwing. The document is left as it was.
TEST(ProgressionText, ACopiedSlotTwiceLeavesTheCall) {
    SessionFixture f({chordSlot("C"), restSlot(), chordSlot("G")});
    auto const before = f.current();
    try {
        f.text("C G G");
        ADD_FAILURE();
    } catch (std::runtime_error const& e) {
        EXPECT_STREQ(e.what(), "Document slot IDs must be non-empty and unique");
    }
    EXPECT_EQ(f.current(), before);
    EXPECT_TRUE(f.text("C G").ok());  // the mutation mutex was released
}

// With auto voice leading on and the reset flag passed as true, s1 (turned off by hand) and the
// new third slot come out auto-voiced, while s0 reads false.
TEST(ProgressionText, ResetAutoVoicingAppliesTheRuleToKeptSlots) {
    DocumentOptions options;
    options.autoVoiceLeading = true;
    SessionFixture f(chordSlots({"C", "F"}), options);
    ASSERT_TRUE(f.edit({[] {
        SetSlotVoicingEdit e;
        e.slotIds = {"s1"};
        e.isAutoVoiced = false;
        return e;
    }()}).ok());
    ASSERT_TRUE(f.text("C F G", true).ok());
    EXPECT_EQ(f.slots()[0].isAutoVoiced, false);
    EXPECT_EQ(f.slots()[1].isAutoVoiced, true);
    EXPECT_EQ(f.slots()[2].isAutoVoiced, true);
}

// With autoKey, the key is taken from the chords: Dm G C gives C, and the flat-spelled chords give
// Gb rather than another spelling. Without it, the key object is the very one revision 0 holds.
TEST(ProgressionText, AutoKeyFollowsTheChordsAsSpelled) {
    DocumentOptions options;
    options.autoKey = true;
    SessionFixture f(chordSlots({"C"}), options);
    ASSERT_TRUE(f.text("Dm G C").ok());
    EXPECT_EQ(f.current()->document->key->root, "C");
    ASSERT_TRUE(f.text("Gbmaj7 Db7 Gbmaj7").ok());
    EXPECT_EQ(f.current()->document->key->root, "Gb");
    SessionFixture fixed(chordSlots({"C"}));
    ASSERT_TRUE(fixed.text("Dm A7 Dm").ok());
    EXPECT_EQ(fixed.current()->document->key, fixed.session.find(0)->document->key);
}

// Repeats alone push the count past the limit. The text is refused before voicing runs, however
// long a token precedes them.
TEST(ProgressionText, RepeatsBeyondTheRowLimitFailFast) {
    SessionFixture f(chordSlots({"C"}));
    // A long chord token, then 100,000 repeats: refused before any slot is built.
    std::string text = "C/E" + std::string(1 << 20, ' ');
    for (int i = 0; i < 100000; ++i) text += " %";
    auto const result = f.text(text);
    EXPECT_EQ(result.code, "document_resolution_failed");
    EXPECT_EQ(result.message, "Performance plan exceeds the row limit");
    EXPECT_EQ(f.compiler->voicingCalls, 0);
    // "C" plus 127 repeats is exactly 128 slots and is accepted.
    std::string exactly = "C";
    for (int i = 0; i < 127; ++i) exactly += " %";
    EXPECT_TRUE(f.text(exactly).ok());
    EXPECT_EQ(f.slots().size(), 128u);
}

// The tokens cycle H0–H6. Only 64 are stored and the rest are counted in droppedCount, so stored +
// dropped = 100000, and the slots stay F.
TEST(ProgressionText, ManyBadTokensKeepTheFirstAndACount) {
    SessionFixture f(chordSlots({"F"}));
    std::string text = "C";
    for (int i = 0; i < 100000; ++i) text += " H" + std::to_string(i % 7);
    auto const result = f.text(text);
    ASSERT_TRUE(result.ok()) << result.message;
    auto const& error = *result.revision->document->progression->parseError;
    EXPECT_EQ(error.message, "Parsing error: invalid chord H0");
    ASSERT_EQ(error.errors.size(), 64u);
    EXPECT_EQ(error.errors[63].token, "H0");  // 63 % 7
    EXPECT_EQ(error.errors.size() + error.droppedCount, 100000u);
    EXPECT_EQ(symbolsOf(f.slots()), (std::vector<std::string>{"F"}));
    // 64 bad tokens are kept whole.
    ASSERT_TRUE(f.text(text.substr(0, text.find(" H1", 3 * 64))).ok());
    EXPECT_EQ(f.current()->document->progression->parseError->droppedCount, 0u);
}

// A bad token is kept as error texts quote it: at most 256 bytes, cut on a character boundary
// with the whole length; the text itself stays as typed.
TEST(ProgressionText, LongBadTokensAreKeptCut) {
    SessionFixture f(chordSlots({"F"}));
    std::string const accented = std::string(255, 'q') + "\u00e9";  // 257 bytes, the bound inside the last character
    struct Case {
        std::string token;
        std::string kept;
    };
    // A 4 MiB token keeps 256 bytes plus its length. In the 257-byte token, a 256-byte cut would
    // split the two-byte é, so only 255 bytes are kept. Dropping one leading q makes it exactly
    // 256 bytes, which is kept whole.
    Case const cases[] = {
        {std::string(4194304, 'q'), std::string(256, 'q') + "\u2026(4194304 bytes)"},
        {accented, std::string(255, 'q') + "\u2026(257 bytes)"},
        {accented.substr(1), accented.substr(1)},
    };
    for (auto const& c : cases) {
        auto const result = f.text("C " + c.token + " G");
        ASSERT_TRUE(result.ok()) << result.message;
        auto const& progression = *result.revision->document->progression;
        // The 4 bytes are the "C " and " G" around the token; the input itself is never cut.
        EXPECT_EQ(progression.input.size(), c.token.size() + 4);
        ASSERT_EQ(progression.parseError->errors.size(), 1u);
        EXPECT_EQ(progression.parseError->errors[0].token, c.kept) << c.token.size();
        EXPECT_EQ(progression.parseError->message, "Parsing error: invalid chord " + c.kept) << c.token.size();
    }
}

// 200000 tokens of the cycle C / Dm7 Dm7 / r far exceed 128 rows.
TEST(ProgressionText, EveryTokenIsCheckedBeyondTheRowLimit) {
    SessionFixture f(chordSlots({"F"}));
    std::string valid;
    for (int i = 0; i < 200000; ++i) valid += i % 3 == 0 ? "C " : i % 3 == 1 ? "Dm7 Dm7 " : "r ";
    auto const tooMany = f.text(valid);
    EXPECT_EQ(tooMany.code, "document_resolution_failed");
    EXPECT_EQ(tooMany.message, "Performance plan exceeds the row limit");
    // A bad token at the very end still publishes the parse error, with the slots kept.
    auto const bad = f.text(valid + "G7 Dm7 Q");
    ASSERT_TRUE(bad.ok()) << bad.message;
    auto const& error = *bad.revision->document->progression->parseError;
    EXPECT_EQ(error.message, "Parsing error: invalid chord Q");
    EXPECT_EQ(symbolsOf(f.slots()), (std::vector<std::string>{"F"}));
    // "%" beyond the limit repeats a chord that is no longer kept: still valid.
    std::string repeats = "C";
    for (int i = 0; i < 300; ++i) repeats += " %";
    EXPECT_EQ(f.text(repeats + " % G").message, "Performance plan exceeds the row limit");
}

// A full log of 50 drops its oldest entry ("old0") to take the new input. Appending the same input
// again, or an empty input, leaves the very same log object.
TEST(ProgressionLogTest, AppendKeepsFiftyAndSkipsRepeats) {
    ProjectDocument document = makeInitialProjectDocument();
    auto log = std::make_shared<ProgressionLog>();
    for (int i = 0; i < 50; ++i) log->push_back("old" + std::to_string(i));
    document.progressionLog = log;
    auto progression = std::make_shared<ProgressionSection>();
    progression->input = "C G";
    document.progression = progression;
    appendProgressionLog(document);
    ASSERT_EQ(document.progressionLog->size(), 50u);
    EXPECT_EQ(document.progressionLog->front(), "old1");
    EXPECT_EQ(document.progressionLog->back(), "C G");
    auto const same = document.progressionLog;
    appendProgressionLog(document);
    EXPECT_EQ(document.progressionLog, same);
    progression->input = "";
    appendProgressionLog(document);
    EXPECT_EQ(document.progressionLog, same);
}

TEST(GeneratedProgression, LockedSlotsSteerTheItems) {
    SessionFixture f({chordSlot("Am", "A"), chordSlot("Dm", "B"), chordSlot("E", "C")});
    ASSERT_TRUE(f.edit({SetSlotLockEdit{{"A"}, "full"}}).ok());
    auto key = std::make_shared<KeySection>(*f.current()->document->key);
    key->root = "F";
    auto const result =
        f.session.applyGeneratedProgression({std::string("F"), std::nullopt}, key, settings(), 1, "g");
    ASSERT_TRUE(result.ok()) << result.message;
    auto const& slots = f.slots();
    ASSERT_EQ(slots.size(), 2u);
    EXPECT_EQ(slots[0].id, "A");
    EXPECT_EQ(slots[0].chord.original, "F");
    EXPECT_EQ(slots[0].chord.roman, "I");
    EXPECT_TRUE(slots[1].isRest);
    EXPECT_EQ(slots[1].id, "s0");
    EXPECT_EQ(f.current()->document->key->root, "F");
    EXPECT_EQ(f.current()->document->progression->input, "F r");
}

// Shape-locked rest R meets chord G. The new slot s0 takes R's 2 beats and "shape" lock and is not
// auto-voiced.
TEST(GeneratedProgression, ShapeRestMeetingAChordLendsItsLength) {
    SessionFixture f({restSlot("R", 2.0), chordSlot("C", "X")});
    ASSERT_TRUE(f.edit({SetSlotLockEdit{{"R"}, "shape"}}).ok());
    auto const key = f.current()->document->key;
    ASSERT_TRUE(f.session.applyGeneratedProgression({std::string("G"), std::string("C"), std::string("F")}, key,
                                                    settings(), 1, "g")
                    .ok());
    auto const& slots = f.slots();
    ASSERT_EQ(slots.size(), 3u);
    EXPECT_EQ(slots[0].id, "s0");
    EXPECT_DOUBLE_EQ(slots[0].duration, 2.0);
    EXPECT_EQ(slots[0].lockState, "shape");
    EXPECT_EQ(slots[0].isAutoVoiced, false);
}

// Each call fails with the current revision still 1, so every call uses base 1. A locked rest
// cannot receive the chord "C", and "Q" is not a chord.
TEST(GeneratedProgression, Failures) {
    SessionFixture f({restSlot("R"), chordSlot("C", "X")});
    ASSERT_TRUE(f.edit({SetSlotLockEdit{{"R"}, "full"}}).ok());
    auto const key = f.current()->document->key;
    auto result = f.session.applyGeneratedProgression({}, key, settings(), 1, "a");
    EXPECT_EQ(result.message, "Generated progression contains no items");
    result = f.session.applyGeneratedProgression({std::string("C")}, key, settings(), 1, "b");
    EXPECT_EQ(result.code, "invalid_generated_progression");
    EXPECT_EQ(result.message, "Generated locked item type does not match its slot");
    result = f.session.applyGeneratedProgression({std::nullopt, std::string("Q")}, key, settings(), 1, "c");
    EXPECT_EQ(result.message, "Generated progression contains an invalid chord");
}

// The transform must return one chord per chord slot (two here), so a single chord is refused and
// the second call still uses base 0. The rest keeps its place in "D r A", the given key object is
// adopted, and the new input is logged.
TEST(TransformedProgression, ReplacesChordSlotsAndKey) {
    SessionFixture f({chordSlot("C"), restSlot(), chordSlot("G")});
    auto key = std::make_shared<KeySection>(*f.current()->document->key);
    key->root = "D";
    key->transposeOffset = 2;
    DocumentChord d;
    d.original = "D";
    DocumentChord a;
    a.original = "A";
    auto result = f.session.applyTransformedProgression({d}, key, settings(), 0, "x");
    EXPECT_EQ(result.code, "document_transform_failed");
    EXPECT_EQ(result.message, "Musical transform returned the wrong chord count");
    result = f.session.applyTransformedProgression({d, a}, key, settings(), 0, "y");
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(f.current()->document->progression->input, "D r A");
    EXPECT_EQ(f.current()->document->key, key);
    EXPECT_EQ(f.current()->document->progressionLog->back(), "D r A");
}

}  // namespace
}  // namespace tonquill
