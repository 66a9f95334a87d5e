/*
 * Tests the session's section setters: key, voicing policy, clip and bass state, rhythm and
 * progression log. They check what each setter recomputes and what it shares unchanged by pointer.
 * Each call names the base revision it builds on and a transaction id; a successful call publishes
 * the next revision. Compiler call counts and pointer comparisons show which derived parts were
 * rebuilt. A failed call leaves the current revision in place.
 */
#include <gtest/gtest.h>

#include "session_test_support.hpp"

namespace tonquill {
namespace {

using namespace testing;

TEST(SectionUpdates, SetKeyWithTheSameKeyStillRespellsAndResolves) {
    SessionFixture f(chordSlots({"C", "G"}));
    auto const before = f.current();
    // Passes the current key object back unchanged. The setter still builds a new key, respells
    // the slots (G becomes roman V) and resolves voicings once.
    auto const result = f.session.setKey(before->document->key, settings(), 0, "k");
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result.revision->revision, 1u);
    EXPECT_NE(result.revision->document->key, before->document->key);
    EXPECT_EQ(f.slots()[1].chord.roman, "V");
    EXPECT_EQ(f.compiler->voicingCalls, 1);
}

// Dm, G and C are detected as C major. With autoKey turned on, the stored key is replaced by that
// detection, and the requested A minor is discarded.
TEST(SectionUpdates, TurningAutoKeyOnStoresTheDetectedKey) {
    SessionFixture f(chordSlots({"Dm", "G", "C"}));
    auto key = std::make_shared<KeySection>(*f.current()->document->key);
    key->root = "A";
    key->mode = "minor";
    key->autoKey = true;
    ASSERT_TRUE(f.session.setKey(key, settings(), 0, "k").ok());
    EXPECT_EQ(f.current()->document->key->root, "C");
    EXPECT_EQ(f.current()->document->key->mode, "major");
    // Already on: the given key is taken as it is.
    ASSERT_TRUE(f.session.setKey(key, settings(), 1, "k2").ok());
    EXPECT_EQ(f.current()->document->key->root, "A");
}

TEST(SectionUpdates, SetKeyOverAnUnparsableStoredChordFails) {
    SessionFixture f(chordSlots({"C", "G"}));
    // Such a revision cannot be resolved; put it in place directly.
    auto broken = std::make_shared<ResolvedDocumentRevision>(*f.current());
    auto document = std::make_shared<ProjectDocument>(*broken->document);
    auto progression = std::make_shared<ProgressionSection>(*document->progression);
    progression->slots[1].chord.original = "Xq";
    document->progression = progression;
    broken->document = document;
    // Installs the broken revision as current without resolving it, because the setters would
    // reject it.
    DocumentSessionTestAccess::publishAround(f.session, broken);
    auto const result = f.session.setKey(document->key, settings(), 0, "k");
    EXPECT_EQ(result.code, "document_key_failed");
    EXPECT_EQ(result.message, "Existing slot chord is invalid");
    // On failure, no new revision is published and the broken one stays current.
    EXPECT_EQ(f.current(), broken);
}

// Toggling dropBass leaves isAutoVoiced unset on all slots. Turning autoVoiceLeading on marks
// chord slots: the first chord (C) gets false and the following chord (G) gets true. The rest slot
// stays unset.
TEST(SectionUpdates, VoicingPolicyFlagsOnlyWhenAutoVoiceLeadingChanges) {
    SessionFixture f({restSlot("r"), chordSlot("C", "a"), chordSlot("G", "b")});
    auto voicing = std::make_shared<VoicingSection>(*f.current()->document->voicing);
    voicing->dropBass = !voicing->dropBass;
    ASSERT_TRUE(f.session.setVoicingPolicy(voicing, settings(), 0, "v").ok());
    EXPECT_FALSE(f.slots()[1].isAutoVoiced.has_value());
    EXPECT_EQ(f.compiler->voicingCalls, 1);
    auto on = std::make_shared<VoicingSection>(*voicing);
    on->autoVoiceLeading = true;
    ASSERT_TRUE(f.session.setVoicingPolicy(on, settings(), 1, "v2").ok());
    EXPECT_FALSE(f.slots()[0].isAutoVoiced.has_value());
    EXPECT_EQ(f.slots()[1].isAutoVoiced, false);
    EXPECT_EQ(f.slots()[2].isAutoVoiced, true);
}

// Clip and bass state do not feed the plan or the voicings, so both pointers carry over. A new
// rhythm rebuilds the plan but keeps the voicings.
TEST(SectionUpdates, ClipAndRhythmShareWhatTheyCannotChange) {
    SessionFixture f(chordSlots({"C", "G"}));
    auto const before = f.current();
    auto const clip = std::make_shared<ClipSyncSection const>();
    auto const bass = std::make_shared<BassSplitSection const>();
    auto const state = f.session.setClipState(clip, bass, settings(), 0, "c");
    ASSERT_TRUE(state.ok());
    EXPECT_EQ(state.revision->document->clipSync, clip);
    EXPECT_EQ(state.revision->document->bassSplit, bass);
    EXPECT_EQ(state.revision->plan, before->plan);
    EXPECT_EQ(state.revision->voicings, before->voicings);
    auto const rhythm = f.session.setRhythm(std::make_shared<RhythmSection const>(sixteenStepRhythm()), settings(), 1,
                                            "r");
    ASSERT_TRUE(rhythm.ok());
    EXPECT_NE(rhythm.revision->plan, before->plan);
    EXPECT_EQ(rhythm.revision->voicings, before->voicings);
}

TEST(SectionUpdates, ProgressionLogIsStoredAsGiven) {
    SessionFixture f(chordSlots({"C"}));
    auto log = std::make_shared<ProgressionLog>();
    // Sixty entries are stored without trimming or reordering.
    for (int i = 0; i < 60; ++i) log->push_back("p" + std::to_string(i));
    ASSERT_TRUE(f.session.updateProgressionLog(log, settings(), 0, "l").ok());
    EXPECT_EQ(f.current()->document->progressionLog->size(), 60u);
}

}  // namespace
}  // namespace tonquill
