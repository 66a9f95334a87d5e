/*
 * Tests how PerformancePlanCompiler resolves voicings for a document's chord slots.
 * performanceVoicingRequest turns the document and user settings into the voicer's JSON request,
 * and compileProgressionVoicings answers it. resolvedVoicingsFromPayload reads a reply into
 * entries, and performanceVoicingErrorMessage picks the message of a failed reply. Rests never
 * reach the voicer, and resolve throws with a message when slots are missing or too many.
 */
#include "tonquill/performance/voicing_resolution.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "performance_test_support.hpp"
#include "tonquill/document/document_slot.hpp"
#include "tonquill/performance/performance_plan_compiler.hpp"
#include "tonquill/voicing/progression/voicing.hpp"
#include "tonquill/voicing/solver/base/options.hpp"

namespace tonquill {
namespace {

using nlohmann::json;
using testing::chordSlot;
using testing::defaultSettings;
using testing::documentWith;
using testing::messageOf;
using testing::restSlot;

ResolvedVoicings resolve(ProjectDocument const& document, VoicerPortSessionState* state = nullptr) {
    return PerformancePlanCompiler{}.resolveVoicings(document, defaultSettings(), state);
}

// Takes the document by value, so the caller's copy keeps its own voicing section.
ProjectDocument withVoicing(ProjectDocument document, VoicingSection voicing) {
    document.voicing = std::make_shared<VoicingSection const>(std::move(voicing));
    return document;
}

TEST(VoicingResolution, BlankTextWithoutSlotsResolvesToNothing) {
    EXPECT_TRUE(resolve(documentWith({}, {}, " \t\r\n ")).entries.empty());
    // Slots that are all rests resolve to nothing even with text present; text with no slots at
    // all throws.
    EXPECT_TRUE(resolve(documentWith({restSlot(), restSlot()}, {}, "x")).entries.empty());
    EXPECT_EQ(messageOf([] { resolve(documentWith({}, {}, " C G ")); }),
              "Performance compilation requires resolved progression slots");
    // Text that failed to parse into a first progression is a state the session publishes (its
    // parse error says why there are no slots): it must resolve, or the project never reopens.
    ProjectDocument typo = documentWith({}, {}, "Cmj7");
    // The section is copied, given a parse error and put back, so the section documentWith built
    // is left as it was.
    auto progression = std::make_shared<ProgressionSection>(*typo.progression);
    progression->parseError = ProgressionParseError{{{"Cmj7"}}, "Parsing error: invalid chord Cmj7"};
    typo.progression = progression;
    EXPECT_TRUE(resolve(typo).entries.empty());
    // The row limit counts every slot, rests included: 129 rests are refused although none would
    // be voiced.
    EXPECT_EQ(messageOf([] { resolve(documentWith(std::vector<DocumentSlot>(129, restSlot()))); }),
              "Performance plan exceeds the row limit");
}

TEST(VoicingResolution, RequestLeavesRestsOutAndFollowsThePolicy) {
    DocumentSlot g = chordSlot("G7");
    g.voicingStyle = "shell";
    g.inversion = 2;
    g.octaveShift = -1;
    g.isAutoVoiced = false;
    ProjectDocument document = documentWith({chordSlot("C"), restSlot(), g});
    document.key = std::make_shared<KeySection const>(KeySection{"Eb", "minor", "melodic", 3, false});
    UserSettingsSection const settings{"sharps", false, true};

    // The rest is left out, so two slots go out. C has no style of its own and takes the section's
    // "anthem", while G7 keeps its shell style, inversion and octave shift. The key section
    // supplies the key fields and semitone_transpose 3.
    json const manual = performanceVoicingRequest(withVoicing(document, {false, true, true, "anthem"}), settings);
    EXPECT_EQ(manual, json::parse(R"({
        "slots": [
            {"chord": "C", "style": "anthem", "inversion": 0, "octave_shift": 0, "octave": 4, "drop_bass": true},
            {"chord": "G7", "style": "shell", "inversion": 2, "octave_shift": -1, "octave": 4, "drop_bass": true}],
        "key": {"root": "Eb", "mode": "minor", "minorScaleType": "melodic"},
        "spellingPreference": "sharps", "simplifyAccidentals": false, "semitone_transpose": 3,
        "source": "performance-plan"})"));

    // With automatic voice leading the request gains auto_voice_lead and allow_bass_changes, and
    // each slot gains an auto_voiced flag.
    json const automatic = performanceVoicingRequest(withVoicing(document, {true, true, false, "closed"}), settings);
    EXPECT_EQ(automatic.at("auto_voice_lead"), true);
    EXPECT_EQ(automatic.at("allow_bass_changes"), true);
    EXPECT_EQ(automatic.at("slots")[0].at("auto_voiced"), true);  // unset: voiced automatically
    EXPECT_EQ(automatic.at("slots")[1].at("auto_voiced"), false);
}

TEST(VoicingResolution, VoicesChordSlotsOnly) {
    VoicerPortSessionState state;
    ProjectDocument const document =
        withVoicing(documentWith({chordSlot("C"), restSlot(), chordSlot("G")}), {true, false, false, "closed"});
    ResolvedVoicings const resolved = resolve(document, &state);
    // Three slots with a rest in the middle give two entries, each with one label per note.
    ASSERT_EQ(resolved.entries.size(), 2u);
    for (ResolvedVoicingEntry const& entry : resolved.entries) {
        EXPECT_FALSE(entry.notes.empty());
        EXPECT_EQ(entry.noteLabels.size(), entry.notes.size());
    }
    // Calling the voicer directly on the same request and reading its payload gives the same
    // result as resolve.
    CoreReply const direct = compileProgressionVoicings(performanceVoicingRequest(document, defaultSettings()), nullptr);
    EXPECT_EQ(resolved, resolvedVoicingsFromPayload(direct.payload));
}

TEST(VoicingResolution, VoicerErrorsKeepTheirMessage) {
    ProjectDocument const document = documentWith({chordSlot("C"), chordSlot("H#9z")});
    CoreReply const reply = compileProgressionVoicings(performanceVoicingRequest(document, defaultSettings()), nullptr);
    // "H#9z" makes the voicer answer with another reply type, and resolve throws with that reply's
    // message.
    ASSERT_NE(reply.type, "progression_voicings");
    EXPECT_EQ(messageOf([&] { resolve(document); }), reply.payload.at("message").get<std::string>());

    struct Case {
        char const* payload;
        char const* message;
    };
    // Only a string "message" is passed on; a missing or non-string message, or a payload that is
    // not an object, gives the generic text.
    Case const cases[] = {
        {R"({"message": "bad chord"})", "bad chord"},
        {R"({"error": "x"})", "Performance voicing compilation failed"},
        {R"({"message": 5})", "Performance voicing compilation failed"},
        {R"([1])", "Performance voicing compilation failed"},
    };
    for (Case const& c : cases) EXPECT_EQ(performanceVoicingErrorMessage(json::parse(c.payload)), c.message);
}

TEST(VoicingResolution, ReadsReplyPayloads) {
    json const payload = json::parse(R"({
        "voicings": [{"notes": [60, 64, 67]}, [60, 64, 67]],
        "max_manual_inversions": [2, 2],
        "voicing_slash_basses": [null, "E"],
        "voicing_note_labels": [["C4", "E4", "G4"], ["C4", "E4", "G4"]]})");
    // A voicing may be an object with notes or a bare array, and both read the same; a null slash
    // bass reads as no value.
    ResolvedVoicings const resolved = resolvedVoicingsFromPayload(payload);
    ASSERT_EQ(resolved.entries.size(), 2u);
    EXPECT_EQ(resolved.entries[0].notes, resolved.entries[1].notes);
    EXPECT_EQ(resolved.entries[0].maxManualInversions, 2);
    EXPECT_FALSE(resolved.entries[0].slashBass.has_value());
    EXPECT_EQ(resolved.entries[1].slashBass, "E");

    json shortLabels = payload;
    shortLabels["voicing_note_labels"].erase(1);
    // There must be as many labels as voicings. A missing key or a voicing of the wrong type
    // surfaces as the JSON library's own out_of_range or type_error.
    EXPECT_EQ(messageOf([&] { resolvedVoicingsFromPayload(shortLabels); }),
              "Resolved voicing metadata count does not match voicings");
    json missing = payload;
    missing.erase("max_manual_inversions");
    EXPECT_THROW(resolvedVoicingsFromPayload(missing), json::out_of_range);
    json mistyped = payload;
    mistyped["voicings"][1] = "C E G";
    EXPECT_THROW(resolvedVoicingsFromPayload(mistyped), json::type_error);
}

}  // namespace
}  // namespace tonquill
