/*
 * Checks the whole project document. It covers the exact text of the initial document, the
 * schema-version gate, and the eight required sections read in a fixed order. It also checks empty
 * sections becoming defaults, clipIdentity written in its initial form, round trips through text,
 * and copies that share unchanged sections through shared pointers.
 */
#include "tonquill/document/project_document.hpp"

#include <gtest/gtest.h>

#include <string>

#include "codec_test_support.hpp"

namespace tonquill {
namespace {

using nlohmann::json;
using testing::outcomeOf;
using testing::parse;

// Failure for a missing or wrong schema version and for any value that is not an object.
constexpr char kWrongSchema[] = "DocumentSession requires the current project schema";

// Byte-exact compact text of makeInitialProjectDocument: schema version 15, full-form gesture
// attack with eight empty order pages seeded 1 to 8, and clipIdentity all null except
// sessionSlotIdx -1.
constexpr char kInitialDocument[] =
    R"({"bassSplit":{"mode":"migrate","target":"off"},)"
    R"("clipIdentity":{"bassClipFingerprint":null,"bassClipId":null,"bassTrackId":null,"destination":null,)"
    R"("mainClipFingerprint":null,"mainClipId":null,"mainClipStartTime":null,"mainTrackId":null,)"
    R"("ownerDeviceId":null,"sessionSlotIdx":-1},)"
    R"("clipSync":{"mode":"off"},)"
    R"("gesture":{"newChordAttack":{"dynamic":false,"gate":"hold","globalFollow":false,"includeBass":true,)"
    R"("mode":"off","orderKinds":["up","up","up","up","up","up","up","up"],)"
    R"("rateContour":{"end":50,"firstBend":0,"mid":50,"midPosition":50,"secondBend":0,"start":50},)"
    R"("roundRobinLength":1,"spread":"1/64","timingBasis":"total",)"
    R"("velocityCurve":{"end":100,"firstBend":0,"mid":100,"midPosition":50,"secondBend":0,"start":100},)"
    R"("velocityRange":{"maximum":100,"minimum":100},)"
    R"("velocityRateCurve":{"end":0,"firstBend":0,"mid":50,"midPosition":50,"secondBend":0,"start":100}},)"
    R"("newChordAttackOrders":[{"order":[],"velocitySeed":1},{"order":[],"velocitySeed":2},)"
    R"({"order":[],"velocitySeed":3},{"order":[],"velocitySeed":4},{"order":[],"velocitySeed":5},)"
    R"({"order":[],"velocitySeed":6},{"order":[],"velocitySeed":7},{"order":[],"velocitySeed":8}],)"
    R"("newChordPresetId":null,"newChordVelocity":100},)"
    R"("key":{"autoKey":true,"minorScaleType":"natural","mode":"major","root":"C","transposeOffset":0},)"
    R"("progression":{"input":"","parseError":null,"slots":[]},)"
    R"("progressionLog":[],)"
    R"("rhythm":{"customPattern":null,"legato":false,"pattern":"none","presetId":null,"retriggerOnBlock":false,)"
    R"("shift":0,"swing":{"amount":0,"mode":"swing16"}},)"
    R"("schemaVersion":15,)"
    R"("voicing":{"allowBassChanges":false,"autoVoiceLeading":false,"defaultStyle":"closed","dropBass":false}})";

// Parsed afresh on each call, so edits made by one case never reach another.
json initialJson() { return parse(kInitialDocument); }

TEST(InitialProjectDocument, WritesTheExactDefaultText) {
    EXPECT_EQ(projectDocumentToJson(makeInitialProjectDocument()).dump(), kInitialDocument);
}

TEST(InitialProjectDocument, HoldsEverySectionAndReadsBack) {
    ProjectDocument const document = makeInitialProjectDocument();
    EXPECT_EQ(document.schemaVersion, 15);
    // All eight section pointers must be set; the initial document has no missing section.
    ASSERT_TRUE(document.progression && document.progressionLog && document.key && document.voicing &&
                document.rhythm && document.gesture && document.bassSplit && document.clipSync);
    EXPECT_TRUE(document.gesture->newChordAttack.fullForm);
    // Reading the initial text and writing it again must reproduce it exactly.
    EXPECT_EQ(projectDocumentToJson(projectDocumentFromJson(initialJson())).dump(), kInitialDocument);
}

TEST(ProjectDocumentReader, SchemaVersion) {
    struct Case {
        char const* version;  // JSON text, or null to remove the member
        char const* expected;
    };
    // The version is truncated before comparing: 15.0 and 15.9 pass. 4294967311, which is 2^32+15,
    // and 1e300 must not reduce to 15, so they fail. true fails. A missing version gives the
    // schema message, but null, strings, arrays and objects throw a type error instead.
    Case const cases[] = {
        {"15", testing::kOk},
        {"15.0", testing::kOk},
        {"15.9", testing::kOk},
        {"14", kWrongSchema},
        {"16", kWrongSchema},
        {"-15", kWrongSchema},
        {nullptr, kWrongSchema},
        {"true", kWrongSchema},
        {"4294967311", kWrongSchema},  // 2^32 + 15 must not wrap onto 15
        {"1e300", kWrongSchema},
        {"null", testing::kTypeError},
        {R"("15")", testing::kTypeError},
        {"[15]", testing::kTypeError},
        {"{}", testing::kTypeError},
    };
    for (Case const& c : cases) {
        json document = initialJson();
        if (c.version == nullptr) {
            document.erase("schemaVersion");
        } else {
            document["schemaVersion"] = parse(c.version);
        }
        EXPECT_EQ(outcomeOf([&] { projectDocumentFromJson(document); }), c.expected) << (c.version ? c.version : "-");
    }
    // Non-objects get the schema message rather than a type error or a missing-section failure.
    for (char const* notAnObject : {"[]", R"("doc")", "null", "15"}) {
        EXPECT_EQ(outcomeOf([&] { projectDocumentFromJson(parse(notAnObject)); }), kWrongSchema) << notAnObject;
    }
}

TEST(ProjectDocumentReader, SectionsAreRequiredAndReadInOrder) {
    // Removing any one of the eight sections makes reading fail as out of range.
    for (char const* member :
         {"progression", "progressionLog", "key", "voicing", "rhythm", "gesture", "bassSplit", "clipSync"}) {
        json document = initialJson();
        document.erase(member);
        EXPECT_EQ(outcomeOf([&] { projectDocumentFromJson(document); }), testing::kOutOfRange) << member;
    }
    struct Case {
        char const* progression;
        char const* log;
        char const* key;
        char const* expected;
    };
    // Members given as null are removed.
    Case const cases[] = {
        {"5", nullptr, nullptr, "Document progression is invalid"},
        {R"({"input":"","slots":[]})", "{}", nullptr, "Document progression log is invalid"},
        {R"({"input":"","slots":[5]})", "{}", nullptr, "Document slot is invalid"},
        {R"({"input":"","slots":[]})", "[]", "null", testing::kTypeError},
    };
    for (Case const& c : cases) {
        json document = initialJson();
        document.erase("clipSync");
        // A null text removes that member; any other text replaces it.
        for (auto [name, text] : {std::pair{"progression", c.progression}, {"progressionLog", c.log}, {"key", c.key}}) {
            if (text == nullptr) {
                document.erase(name);
            } else {
                document[name] = parse(text);
            }
        }
        EXPECT_EQ(outcomeOf([&] { projectDocumentFromJson(document); }), c.expected) << document.dump();
    }
}

TEST(ProjectDocumentReader, EmptySectionsAndClipIdentity) {
    json document = initialJson();
    // A null gesture, an empty-array bassSplit and an empty clipSync are accepted as empty
    // sections. The given clipIdentity values are not kept: it is written exactly as in the
    // initial document. An unknown top-level member is dropped.
    document["gesture"] = nullptr;
    document["bassSplit"] = json::array();
    document["clipSync"] = json::object();
    document["clipIdentity"] = {{"mainClipId", "clip-1"}, {"sessionSlotIdx", 4}, {"destination", "session"}};
    document["somethingElse"] = {1, 2, 3};
    json written = projectDocumentToJson(projectDocumentFromJson(document));
    EXPECT_EQ(written["clipIdentity"], initialJson()["clipIdentity"]);
    EXPECT_FALSE(written.contains("somethingElse"));
    EXPECT_EQ(written["bassSplit"], initialJson()["bassSplit"]);
    // An empty gesture reads as the compact default, not the full-form gesture of the initial
    // document.
    EXPECT_EQ(written["gesture"].dump(),
              R"({"newChordAttack":{"gate":"hold","globalFollow":false,"mode":"off"},"newChordAttackOrders":[],)"
              R"("newChordPresetId":null,"newChordVelocity":100})");

    // Unlike the eight sections, clipIdentity may be absent without failing the read.
    document.erase("clipIdentity");
    EXPECT_EQ(outcomeOf([&] { projectDocumentFromJson(document); }), testing::kOk);
}

TEST(ProjectDocument, WriteThenReadKeepsProgressionAndLog) {
    json document = initialJson();
    document["progression"] = parse(
        R"({"input":"Dm7 G7 | Cmaj7","slots":[{"id":"1","type":"chord","duration":2,"velocity":90,)"
        R"("chord":{"original":"Dm7","degree":2,"bass":"F"},"attack":{"mode":"advanced"},"attackOrders":[],)"
        R"("gesturePresetId":null},{"id":"2","type":"rest","duration":2}],"parseError":null})");
    document["progressionLog"] = {"C", "Dm7 G7"};
    ProjectDocument const read = projectDocumentFromJson(document);
    // The written document goes through text and back before the sections are compared by value.
    ProjectDocument const again = projectDocumentFromJson(json::parse(projectDocumentToJson(read).dump()));
    EXPECT_EQ(again.schemaVersion, 15);
    EXPECT_EQ(*again.progression, *read.progression);
    EXPECT_EQ(*again.progressionLog, *read.progressionLog);
    EXPECT_EQ(*again.gesture, *read.gesture);
    EXPECT_EQ(*again.rhythm, *read.rhythm);
}

TEST(ProjectDocument, ChangedDocumentSharesUnchangedSections) {
    ProjectDocument const parent = makeInitialProjectDocument();
    // Copying the document copies the section pointers. Replacing one pointer changes only that
    // section, and the EXPECT_EQs on the rest compare pointer identity.
    ProjectDocument child = parent;
    child.key = std::make_shared<KeySection const>(KeySection{"A", "minor", "natural", 0, false});
    EXPECT_NE(child.key, parent.key);
    EXPECT_EQ(child.progression, parent.progression);
    EXPECT_EQ(child.progressionLog, parent.progressionLog);
    EXPECT_EQ(child.voicing, parent.voicing);
    EXPECT_EQ(child.rhythm, parent.rhythm);
    EXPECT_EQ(child.gesture, parent.gesture);
    EXPECT_EQ(child.bassSplit, parent.bassSplit);
    EXPECT_EQ(child.clipSync, parent.clipSync);
    // The parent is untouched and still writes the initial text.
    EXPECT_EQ(projectDocumentToJson(parent).dump(), kInitialDocument);
    EXPECT_EQ(projectDocumentToJson(child)["key"]["root"].get<std::string>(), "A");
}

}  // namespace
}  // namespace tonquill
