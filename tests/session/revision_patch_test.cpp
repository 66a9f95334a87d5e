// Projections and revision responses over hand-built revisions: reported sections by pointer,
// and voicing and slot patches that start at the first difference.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "session_protocol_test_support.hpp"
#include "tonquill/session/document_projection.hpp"
#include "tonquill/session/revision_patch.hpp"

namespace tonquill {
namespace {

using nlohmann::json;

// Default section list for response(). Progression is absent from it because slot changes are
// reported through progressionPatch.
std::vector<std::string> const kAllSections{"key", "voicing", "gesture", "rhythm", "progressionLog", "bassSplit",
                                            "clipSync"};

// Every entry gets an inversion limit of 2 and the label "n" for each note. Only the slash bass is
// optional.
ResolvedVoicingEntry entry(std::vector<std::int32_t> notes, std::optional<std::string> slash = std::nullopt) {
    std::vector<std::string> labels(notes.size(), "n");
    return {std::move(notes), 2, std::move(slash), std::move(labels)};
}

// Two hand-built revisions: before is revision 4 (transaction t4) and after is revision 5
// (transaction t5). Tests mutate only after.
struct Revisions {
    std::shared_ptr<ResolvedDocumentRevision> before = std::make_shared<ResolvedDocumentRevision>();
    std::shared_ptr<ResolvedDocumentRevision> after = std::make_shared<ResolvedDocumentRevision>();

    // Before holds four chord slots with four voicings; after starts as a copy sharing everything.
    Revisions() {
        ProjectDocument document = projectDocumentFromJson(testing::documentStateWith({"C", "Am", "F", "G"}));
        before->revision = 4;
        before->transactionId = "t4";
        before->document = std::make_shared<ProjectDocument const>(document);
        // One entry per slot. Only the last one (G) carries slash bass "B", so the expected
        // slashBasses arrays end in "B".
        before->voicings = std::make_shared<ResolvedVoicings const>(
            ResolvedVoicings{{entry({48, 52, 55}), entry({45, 48, 52}), entry({41, 45, 48}), entry({43, 47, 50}, "B")}});
        before->plan = std::make_shared<ResolvedPerformancePlan const>();
        *after = *before;
        after->revision = 5;
        after->transactionId = "t5";
    }

    // Replaces after's progression with before's slots edited by `edit`.
    template <typename Edit>
    void editSlots(Edit edit) {
        // The slots are copied from before, not from after. Repeated calls therefore do not
        // accumulate, and each call leaves exactly one edit live.
        auto progression = std::make_shared<ProgressionSection>(*before->document->progression);
        edit(progression->slots);
        auto document = std::make_shared<ProjectDocument>(*after->document);
        document->progression = std::move(progression);
        after->document = std::move(document);
    }

    template <typename Edit>
    void editDocument(Edit edit) {
        auto document = std::make_shared<ProjectDocument>(*after->document);
        edit(*document);
        after->document = std::move(document);
    }

    json response(std::vector<std::string> const& sections = kAllSections) const {
        // Reports against base revision 4 with transaction "t5". The mutation result's two strings
        // stay empty.
        return makeRevisionResponse(*before, DocumentMutationResult{after, "", ""}, "t5", 4, sections);
    }
};

TEST(RevisionResponse, AVelocityEditPatchesFromTheEditedSlotAndSharesTheVoicings) {
    Revisions r;
    r.editSlots([](std::vector<DocumentSlot>& slots) { slots[2].velocity = 90; });
    // A fresh plan, even with default content equal to before's, is enough for clipPlanChanged to
    // be true.
    r.after->plan = std::make_shared<ResolvedPerformancePlan const>();
    json const response = r.response();
    EXPECT_EQ(response["transactionId"], "t5");
    EXPECT_EQ(response["baseRevision"], 4);
    EXPECT_EQ(response["revision"], 5);
    // No listed section changed. The progression is reported only through progressionPatch.
    EXPECT_EQ(response["changes"], json::object());
    // A start equal to the total of 4 means no voicing entry differs, so all four arrays are
    // empty.
    EXPECT_EQ(response["derivedPatch"], (json{{"start", 4}, {"total", 4}, {"voicings", json::array()},
                                              {"inversionLimits", json::array()}, {"slashBasses", json::array()},
                                              {"noteLabels", json::array()}}));
    EXPECT_TRUE(response["clipPlanChanged"]);
    json const& patch = response["progressionPatch"];
    // Slots 0 and 1 are equal, so the patch starts at slot 2. It carries slots 2 and 3 (four slots
    // minus two).
    EXPECT_EQ(patch["start"], 2);
    EXPECT_EQ(patch["total"], 4);
    EXPECT_EQ(patch["input"], "C Am F G");
    EXPECT_TRUE(patch["parseError"].is_null());
    ASSERT_EQ(patch["slots"].size(), 2U);
    EXPECT_EQ(patch["slots"][0], documentSlotToJson(r.after->document->progression->slots[2]));
}

TEST(RevisionResponse, AClipSyncChangeReportsOnlyThatSection) {
    Revisions r;
    r.editDocument([](ProjectDocument& d) { d.clipSync = std::make_shared<ClipSyncSection const>(ClipSyncSection{"bound"}); });
    json const response = r.response({"clipSync"});
    // Only clipSync is requested and only its pointer changed. It is written in full, as {"mode":
    // "bound"}.
    EXPECT_EQ(response["changes"], (json{{"clipSync", {{"mode", "bound"}}}}));
    EXPECT_FALSE(response["clipPlanChanged"]);
    // The progression object is still shared with before, and the response has no progressionPatch
    // member at all.
    EXPECT_FALSE(response.contains("progressionPatch"));
    EXPECT_EQ(response["derivedPatch"]["start"], 4);
}

// Key and rhythm are rebuilt as new objects with equal content. The key is reported because a new
// pointer counts as changed. Rhythm is left out because it is not listed. Voicing and gesture are
// listed, but they are still shared, so neither appears.
TEST(RevisionResponse, ASectionRebuiltWithEqualContentIsReportedAndUnlistedSectionsAreNot) {
    Revisions r;
    r.editDocument([](ProjectDocument& d) {
        d.key = std::make_shared<KeySection const>(*d.key);
        d.rhythm = std::make_shared<RhythmSection const>(*d.rhythm);
        d.progressionLog = std::make_shared<ProgressionLog const>(ProgressionLog{"C G", "Am F"});
    });
    json const response = r.response({"key", "progressionLog", "voicing", "gesture"});
    EXPECT_EQ(response["changes"],
              (json{{"key", keySectionToJson(*r.after->document->key)}, {"progressionLog", {"C G", "Am F"}}}));
}

// Dropping G leaves three slots. Both patches start at 3 with nothing after it. The shorter total
// tells the receiver to truncate.
TEST(RevisionResponse, RemovingTheLastSlotGivesAnEmptyTailAndAShorterVoicingList) {
    Revisions r;
    r.editSlots([](std::vector<DocumentSlot>& slots) { slots.pop_back(); });
    auto voicings = *r.before->voicings;
    voicings.entries.pop_back();
    r.after->voicings = std::make_shared<ResolvedVoicings const>(voicings);
    json const response = r.response();
    EXPECT_EQ(response["progressionPatch"]["start"], 3);
    EXPECT_EQ(response["progressionPatch"]["total"], 3);
    EXPECT_EQ(response["progressionPatch"]["slots"], json::array());
    EXPECT_EQ(response["derivedPatch"]["start"], 3);
    EXPECT_EQ(response["derivedPatch"]["total"], 3);
}

// Inserting Dm at index 1 shifts every later slot. The patch covers indices 1 to 4, which is 4
// slots out of 5.
TEST(RevisionResponse, InsertingAtIndexOneSendsEverySlotFromThere) {
    Revisions r;
    r.editSlots([](std::vector<DocumentSlot>& slots) {
        slots.insert(slots.begin() + 1, testing::protocolChordSlot("s9", "Dm"));
    });
    auto voicings = *r.before->voicings;
    voicings.entries.insert(voicings.entries.begin() + 1, entry({50, 53, 57}));
    r.after->voicings = std::make_shared<ResolvedVoicings const>(voicings);
    json const response = r.response();
    EXPECT_EQ(response["progressionPatch"]["start"], 1);
    EXPECT_EQ(response["progressionPatch"]["total"], 5);
    EXPECT_EQ(response["progressionPatch"]["slots"].size(), 4U);
    json const& derived = response["derivedPatch"];
    EXPECT_EQ(derived["start"], 1);
    EXPECT_EQ(derived["total"], 5);
    // The new Dm entry comes first, followed by Am, F and G moved down one place. This is why the
    // slash bass "B" is still last.
    EXPECT_EQ(derived["voicings"], (json{{50, 53, 57}, {45, 48, 52}, {41, 45, 48}, {43, 47, 50}}));
    EXPECT_EQ(derived["inversionLimits"], (json{2, 2, 2, 2}));
    EXPECT_EQ(derived["slashBasses"], (json{nullptr, nullptr, nullptr, "B"}));
    EXPECT_EQ(derived["noteLabels"][0], (json{"n", "n", "n"}));
}

// Each pass starts from a fresh copy of before's voicings and changes only the entry whose index
// equals the field number. The first difference, and so the patch start, is that index.
TEST(RevisionResponse, VoicingEntriesDifferByNotesLimitsSlashBassOrLabels) {
    Revisions r;
    for (int field = 0; field < 4; ++field) {
        auto voicings = *r.before->voicings;
        ResolvedVoicingEntry& e = voicings.entries[field];
        if (field == 0) e.notes.back() = 67;
        if (field == 1) e.maxManualInversions = 1;
        if (field == 2) e.slashBass = "C";
        if (field == 3) e.noteLabels.back() = "m";
        r.after->voicings = std::make_shared<ResolvedVoicings const>(voicings);
        EXPECT_EQ(r.response()["derivedPatch"]["start"], field) << field;
    }
    // A new voicings object with equal content patches nothing.
    r.after->voicings = std::make_shared<ResolvedVoicings const>(*r.before->voicings);
    EXPECT_EQ(r.response()["derivedPatch"]["start"], 4);
}

// The slots are equal, so the patch starts at the total of 4 and carries no slots. The new input
// and parse error are still sent because the progression object is new.
TEST(RevisionResponse, ANewParseErrorIsSentWithUnchangedSlots) {
    Revisions r;
    auto progression = std::make_shared<ProgressionSection>(*r.before->document->progression);
    progression->input = "% C";
    progression->parseError = ProgressionParseError{{{"%"}}, "Parsing error: invalid chord %"};
    r.editDocument([&](ProjectDocument& d) { d.progression = progression; });
    json const patch = r.response()["progressionPatch"];
    EXPECT_EQ(patch["start"], 4);
    EXPECT_EQ(patch["total"], 4);
    EXPECT_EQ(patch["slots"], json::array());
    EXPECT_EQ(patch["input"], "% C");
    EXPECT_EQ(patch["parseError"], (json{{"errors", {{{"token", "%"}}}}, {"message", "Parsing error: invalid chord %"}}));
}

TEST(RevisionResponse, SlotsDifferInAnyStoredField) {
    Revisions r;
    // Returns where the progression patch starts after one edit to slot 1. A start of 1 means the
    // edited field takes part in slot comparison.
    auto const startAfter = [&](auto edit) {
        r.editSlots([&](std::vector<DocumentSlot>& slots) { edit(slots[1]); });
        return r.response()["progressionPatch"]["start"].get<int>();
    };
    EXPECT_EQ(startAfter([](DocumentSlot& s) { s.attack.rateContour.secondBend = 3; }), 1);
    EXPECT_EQ(startAfter([](DocumentSlot& s) { s.attackOrders[7].velocitySeed = 9; }), 1);
    EXPECT_EQ(startAfter([](DocumentSlot& s) { s.gesturePresetIdPresent = true; }), 1);
    EXPECT_EQ(startAfter([](DocumentSlot& s) { s.chord.roman = "vi"; }), 1);
    EXPECT_EQ(startAfter([](DocumentSlot& s) { s.duration = 4.5; }), 1);
    // An empty edit still installs a new progression object, but with equal slots the start is the
    // total of 4.
    EXPECT_EQ(startAfter([](DocumentSlot&) {}), 4);
}

TEST(DocumentProjection, WritesTheRevisionTheDocumentAndTheDerivedVoicings) {
    Revisions r;
    json const projection = revisionProjection(*r.before);
    EXPECT_EQ(projection["revision"], 4);
    EXPECT_EQ(projection["documentState"], projectDocumentToJson(*r.before->document));
    json const& derived = projection["derivedVoicings"];
    EXPECT_EQ(derived["revision"], 4);
    // Projection voicings are tagged "display" and carry the revision they were derived from.
    EXPECT_EQ(derived["source"], "display");
    EXPECT_EQ(derived["voicings"][3], (json{43, 47, 50}));
    EXPECT_EQ(derived["max_manual_inversions"], (json{2, 2, 2, 2}));
    EXPECT_EQ(derived["voicing_slash_basses"], (json{nullptr, nullptr, nullptr, "B"}));
    EXPECT_EQ(derived["voicing_note_labels"].size(), 4U);
    // The snapshot form has only the revision and the document state, with no derived voicings.
    EXPECT_EQ(revisionSnapshotProjection(*r.before),
              (json{{"revision", 4}, {"documentState", projection["documentState"]}}));

    // With no entries at all, each derived array is written as an empty array rather than omitted.
    r.after->voicings = std::make_shared<ResolvedVoicings const>();
    json const empty = documentDerivedProjection(*r.after);
    for (char const* key : {"voicings", "max_manual_inversions", "voicing_slash_basses", "voicing_note_labels"}) {
        EXPECT_EQ(empty[key], json::array()) << key;
    }
}

}  // namespace
}  // namespace tonquill
