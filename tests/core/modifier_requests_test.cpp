/*
 * Exercises the two modifier request handlers through JSON requests built by the shared request
 * helper. handleGetAvailableModifiers answers "available_modifiers" with the catalogue, the
 * chord's active and disabled ids, and the ids whose click would change the voicing under a sent
 * style. handleApplyModifiers answers "modified_chord" with the new symbol and, for a known style,
 * MIDI notes. Several expectations are computed by calling getAvailableModifiers, applyModifiers
 * or voiceChordToMidi directly, so the tests tie the handlers to those functions rather than to
 * fixed tables. Bad input either comes back as an "error" payload or escapes as the json library's
 * type error, and each test checks which.
 */
#include "tonquill/core/modifier_requests.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>

#include "core_request_test_support.hpp"
#include "tonquill/theory/chord.hpp"
#include "tonquill/theory/chord_modifiers.hpp"
#include "tonquill/theory/chord_quality.hpp"
#include "tonquill/voicing/voicing_midi.hpp"

namespace tonquill {
namespace {

using nlohmann::json;
using testing::expectTypeError;
using testing::request;

// True when the JSON array holds a string equal to id; json compares element by element, so
// non-string elements never match.
bool holds(json const& list, std::string const& id) { return std::find(list.begin(), list.end(), id) != list.end(); }

// No voicing style is sent, so causesVoicingChange must be empty; disabled ids are checked against
// the theory function with an empty selection instead of a fixed list.
TEST(GetAvailableModifiers, CatalogueActiveAndDisabledOfTheChord) {
    CoreReply const reply = handleGetAvailableModifiers(request(R"({"chord": "C7", "request_id": "m1"})"));
    EXPECT_EQ(reply.type, "available_modifiers");
    json const& payload = reply.payload;
    EXPECT_EQ(payload["request_id"], "m1");
    ASSERT_EQ(payload["modifiers"].size(), kModifierCount);
    EXPECT_EQ(payload["modifiers"][0], request(R"({"id": "third-major", "label": "3", "category": "third"})"));
    EXPECT_EQ(payload["modifiers"][23], request(R"({"id": "slash", "label": "/", "category": "slash"})"));
    EXPECT_EQ(payload["active"], request(R"(["third-major", "fifth-perfect", "seventh-flat7"])"));
    AvailableModifiers const expected = getAvailableModifiers(*Chord::parse("C7"), {});
    EXPECT_EQ(payload["disabled"], json(expected.disabledIds));
    EXPECT_EQ(payload["causesVoicingChange"], json::array());
}

// For each listed id across shell, closed and split styles, checks three exclusions: it is never
// slash, never a disabled id and never an id already in the starting selection.
TEST(GetAvailableModifiers, VoicingChangesSkipSlashDisabledAndSelectedIds) {
    for (char const* text : {R"({"chord": "C", "voicingStyle": "shell"})",
                             R"({"chord": "C", "voicingStyle": "shell", "selected": ["third-minor"]})",
                             R"({"chord": "Cm7", "voicingStyle": "closed"})",
                             R"({"chord": "C5", "voicingStyle": "split"})"}) {
        json const payload = handleGetAvailableModifiers(request(text)).payload;
        json const selected = request(text).value("selected", json::array());
        // A sent "selected" list replaces the chord's own active ids as the starting point, so a
        // listed id must not already be in it.
        json const base = selected.empty() ? payload["active"] : selected;
        for (json const& id : payload["causesVoicingChange"]) {
            EXPECT_NE(id, "slash") << text;
            EXPECT_FALSE(holds(payload["disabled"], id)) << text << id;
            EXPECT_FALSE(holds(base, id)) << text << id;
        }
    }
    // Shell suits no quality, so every click that gives a known quality is listed.
    json const shell = handleGetAvailableModifiers(request(R"({"chord": "C", "voicingStyle": "shell"})")).payload;
    // The active ids of plain C serve as the current selection for each simulated click.
    std::vector<std::string> const active = shell["active"];
    for (ModifierCatalogEntry const& entry : kModifierCatalog) {
        std::string const id(entry.id);
        // Slash, disabled and already active ids are never candidates, whatever the click would
        // produce.
        bool const skipped = id == "slash" || holds(shell["disabled"], id) || holds(shell["active"], id);
        // resolveModifierClick turns the click into a new id list and applyModifiers builds the
        // symbol on C; the id counts as known when ChordQuality recognises that symbol.
        bool const known = ChordQuality::fromSymbol(applyModifiers(*Chord::parse("C"), resolveModifierClick(active, id)))
                               .has_value();
        // An id is listed exactly when it is a candidate and its result is known, so a click
        // giving an unrecognised quality is never listed.
        EXPECT_EQ(holds(shell["causesVoicingChange"], id), !skipped && known) << id;
    }
    // Keeps the loop from passing when every id is skipped or unknown.
    EXPECT_FALSE(shell["causesVoicingChange"].empty());
    // Split suits every chord of three or more tones: a seventh on C changes nothing.
    json const split = handleGetAvailableModifiers(request(R"({"chord": "C", "voicingStyle": "split"})")).payload;
    EXPECT_FALSE(holds(split["causesVoicingChange"], "seventh-flat7"));
}

TEST(GetAvailableModifiers, RepeatedIdsCollapseAndLongListsAreRefused) {
    // A repeated id counts once, where it was listed last; without repeats nothing changes.
    struct Case {
        char const* repeated;
        char const* once;
    };
    // In the second case seventh-major7 appears at positions 0 and 2; keeping its last place gives
    // flat7 then major7, the order of the once-only list.
    Case const cases[] = {
        {R"({"chord": "C7", "voicingStyle": "closed", "selected": ["ninth-9", "ninth-9", "ninth-9"]})",
         R"({"chord": "C7", "voicingStyle": "closed", "selected": ["ninth-9"]})"},
        {R"({"chord": "C", "voicingStyle": "shell", "selected": ["seventh-major7", "seventh-flat7", "seventh-major7"]})",
         R"({"chord": "C", "voicingStyle": "shell", "selected": ["seventh-flat7", "seventh-major7"]})"},
    };
    for (Case const& c : cases) {
        EXPECT_EQ(handleGetAvailableModifiers(request(c.repeated)).payload,
                  handleGetAvailableModifiers(request(c.once)).payload)
            << c.repeated;
    }
    json many = request(R"({"chord": "C7", "voicingStyle": "closed", "request_id": "q"})");
    many["selected"] = json::array();
    // The ids alternate, so the last ninth-9 sits at 199998 and the last third-minor at 199999;
    // the 200000 entries collapse to ["ninth-9", "third-minor"] and the length limit does not
    // refuse them.
    for (int i = 0; i < 200000; ++i) many["selected"].push_back(i % 2 == 0 ? "ninth-9" : "third-minor");
    json few = many;
    few["selected"] = json::array({"ninth-9", "third-minor"});
    EXPECT_EQ(handleGetAvailableModifiers(many).payload, handleGetAvailableModifiers(few).payload);

    json distinct = many;
    distinct["selected"] = json::array();
    // kModifierCount + 1 distinct unknown ids, "x0" upward, exceed the catalogue size and give an
    // error that echoes the request_id.
    for (std::size_t i = 0; i <= kModifierCount; ++i) distinct["selected"].push_back("x" + std::to_string(i));
    EXPECT_EQ(handleGetAvailableModifiers(distinct).payload,
              (json{{"error", "Selected modifier list is longer than the catalogue"}, {"request_id", "q"}}));
    // With one removed, the list is exactly the catalogue size and is accepted, though none of its
    // ids is in the catalogue.
    distinct["selected"].erase(0);
    EXPECT_FALSE(handleGetAvailableModifiers(distinct).payload.contains("error"));
}

// A missing, unknown or empty style leaves causesVoicingChange empty for plain C.
TEST(GetAvailableModifiers, NoStyleOrAnUnknownStyleChangesNothing) {
    for (char const* text : {R"({"chord": "C"})", R"({"chord": "C", "voicingStyle": "bogus"})",
                             R"({"chord": "C", "voicingStyle": ""})"}) {
        EXPECT_EQ(handleGetAvailableModifiers(request(text)).payload["causesVoicingChange"], json::array()) << text;
    }
}

// Every error payload here carries the request_id and reply.type stays "available_modifiers". A
// type error from a "selected" entry or from "voicingStyle" is caught and reported with an
// "Exception: " prefix.
TEST(GetAvailableModifiers, ErrorsEchoTheRequestId) {
    struct Case {
        char const* request;
        char const* error;
    };
    Case const cases[] = {
        {R"({"request_id": "q"})", "Missing chord"},
        {R"({"chord": "H7", "request_id": "q"})", "Invalid chord: H7"},
        {R"({"chord": " ", "request_id": "q"})", "Invalid chord:  "},
        {R"({"chord": "C", "selected": [3], "request_id": "q"})",
         "Exception: [json.exception.type_error.302] type must be string, but is number"},
        {R"({"chord": "C", "voicingStyle": 1, "request_id": "q"})",
         "Exception: [json.exception.type_error.302] type must be string, but is number"},
    };
    for (Case const& c : cases) {
        CoreReply const reply = handleGetAvailableModifiers(request(c.request));
        EXPECT_EQ(reply.type, "available_modifiers");
        EXPECT_EQ(reply.payload, (json{{"error", c.error}, {"request_id", "q"}})) << c.request;
    }
    // A non-object request has no readable chord or id, so only the message comes back.
    EXPECT_EQ(handleGetAvailableModifiers(json::array()).payload, (json{{"error", "Missing chord"}}));
    // A non-string chord is not caught, unlike a bad "selected" entry, and reaches the caller as a
    // type error.
    expectTypeError([] { handleGetAvailableModifiers(request(R"({"chord": ["C"]})")); },
                    "type must be string, but is array");
}

// The root is named from the flat list when the sent text holds a 'b' anywhere, even inside the
// quality as in "C#7b5" giving "Db7b5", and from the sharp list otherwise. "bbm" shows that the
// root letter is upper-cased, and with no modifiers the plain triad is written "Cmaj".
TEST(ApplyModifiers, SpellsTheRootFromTheTextAsSent) {
    struct Case {
        char const* request;
        char const* chord;
    };
    // A "modifiers" value that is not an array is ignored, and non-string entries inside an array
    // are skipped. A "bass" that is empty, null or not a string leaves the chord's own bass in
    // place.
    Case const cases[] = {
        {R"({"chord": "C", "modifiers": ["seventh-flat7"]})", "C7"},
        {R"({"chord": "C"})", "Cmaj"},
        {R"({"chord": "C", "modifiers": "seventh-flat7"})", "Cmaj"},
        {R"({"chord": "C", "modifiers": [7, "seventh-major7", null]})", "Cmaj7"},
        // No 'b' anywhere: sharps, even for a diminished chord.
        {R"({"chord": "C#dim"})", "C#dim"},
        {R"({"chord": "Gb", "modifiers": ["third-minor"]})", "Gbm"},
        {R"({"chord": "bbm"})", "Bbm"},
        {R"({"chord": "C#7b5"})", "Db7b5"},
        // The chord's own slash bass is kept and spelled from the same list.
        {R"({"chord": "C/G#", "modifiers": ["third-minor"]})", "Cm/G#"},
        {R"({"chord": "Eb/G#"})", "Ebmaj/Ab"},
        {R"({"chord": "C/G#", "bass": ""})", "Cmaj/G#"},
        {R"({"chord": "C/G#", "bass": null})", "Cmaj/G#"},
        {R"({"chord": "C/G#", "bass": 4})", "Cmaj/G#"},
        // A sent bass replaces it, written exactly as sent.
        {R"({"chord": "C/G#", "bass": "eb"})", "Cmaj/eb"},
    };
    // With no style and no request_id sent, the payload holds only the symbol.
    for (Case const& c : cases) {
        CoreReply const reply = handleApplyModifiers(request(c.request));
        EXPECT_EQ(reply.type, "modified_chord");
        EXPECT_EQ(reply.payload, (json{{"chord", c.chord}})) << c.request;
    }
}

// With a known style the reply adds notes voiced from the modified chord, and a sent request_id is
// echoed.
TEST(ApplyModifiers, StyleAddsNotesVoicedFromTheNewChord) {
    json const reply =
        handleApplyModifiers(request(R"({"chord": "C", "bass": "eb", "style": "closed", "request_id": "a1"})")).payload;
    // The expected chord is C major with bass pitch class 3 from "eb", voiced closed at octave 4
    // with default options.
    Chord const voiced = Chord::fromParts(0, *ChordQuality::fromSymbol("maj"), 3, "Cmaj/eb");
    EXPECT_EQ(reply, (json{{"chord", "Cmaj/eb"},
                           {"request_id", "a1"},
                           {"notes", voiceChordToMidi(voiced, VoicingStyle::Closed, 4, {}, 0)}}));

    // "octave_shift" goes to the voicing engine unchanged; it bounds octave plus shift to 0..7.
    Chord const c7 = Chord::fromParts(0, *ChordQuality::fromSymbol("7"), std::nullopt, "C7");
    // Floating shifts out of int range are expected to reach the engine as INT_MAX or INT_MIN, the
    // same as the largest and smallest int.
    for (auto [text, shift] :
         {std::pair{R"({"chord": "C7", "style": "closed", "octave_shift": 9})", 9},
          std::pair{R"({"chord": "C7", "style": "closed", "octave_shift": 2147483647})", INT_MAX},
          std::pair{R"({"chord": "C7", "style": "closed", "octave_shift": 1e300})", INT_MAX},
          std::pair{R"({"chord": "C7", "style": "closed", "octave_shift": -1e300})", INT_MIN}}) {
        json const notes = handleApplyModifiers(request(text)).payload["notes"];
        EXPECT_EQ(notes, json(voiceChordToMidi(c7, VoicingStyle::Closed, 4, {shift, false, 0}, 0))) << text;
    }
    // Octave 4 plus the huge shift is bounded to 7, giving C, E, G and Bb from MIDI 96.
    EXPECT_EQ(handleApplyModifiers(request(R"({"chord": "C7", "style": "closed", "octave_shift": 2147483647})"))
                  .payload["notes"],
              json({96, 100, 103, 106}));
    // A huge "octave" is bounded the same way and gives the same notes.
    EXPECT_EQ(handleApplyModifiers(request(R"({"chord": "C7", "style": "closed", "octave": 1e300})")).payload["notes"],
              json({96, 100, 103, 106}));
    // A transpose of 100 gives notes one octave above that top voicing, 108 to 118.
    EXPECT_EQ(handleApplyModifiers(request(R"({"chord": "C7", "style": "closed", "semitone_transpose": 100})"))
                  .payload["notes"],
              json({108, 112, 115, 118}));
    // An unknown style voices nothing and reads no voicing member.
    EXPECT_EQ(handleApplyModifiers(request(R"({"chord": "C7", "style": "jazzy", "octave": "x"})")).payload,
              (json{{"chord", "C7"}}));
}

// A missing or unreadable chord is reported without the request_id even when one was sent. Later
// failures echo a string id, while a numeric id is not echoed.
TEST(ApplyModifiers, ErrorReplies) {
    struct Case {
        char const* request;
        char const* payload;
    };
    Case const cases[] = {
        {R"({"request_id": "a"})", R"({"error": "Missing chord"})"},
        {R"([1])", R"({"error": "Missing chord"})"},
        {R"({"chord": "Q", "request_id": "a"})", R"({"error": "Invalid chord: Q"})"},
        {R"({"chord": "C", "modifiers": ["third-minor", "fifth-sharp5", "sixth-6", "ninth-flat9sharp9",
             "eleventh-flat11"], "request_id": "a"})",
         R"({"error": "Unable to apply modifiers to chord quality", "request_id": "a"})"},
        {R"({"chord": "C", "bass": "H", "request_id": "a"})", R"({"error": "Invalid bass: H", "request_id": "a"})"},
        {R"({"chord": "C", "bass": " E", "request_id": 5})", R"({"error": "Invalid bass:  E"})"},
    };
    for (Case const& c : cases) {
        CoreReply const reply = handleApplyModifiers(request(c.request));
        EXPECT_EQ(reply.type, "modified_chord");
        EXPECT_EQ(reply.payload, request(c.payload)) << c.request;
    }
    // These members escape as the library's type error rather than as an error payload; the
    // voicing members are read here only because "style" names a known style.
    struct TypeCase {
        char const* request;
        char const* message;
    };
    TypeCase const typeCases[] = {
        {R"({"chord": 1})", "type must be string, but is number"},
        {R"({"chord": "C", "style": 1})", "type must be string, but is number"},
        {R"({"chord": "C", "style": "closed", "octave": "4"})", "type must be number, but is string"},
        {R"({"chord": "C", "style": "closed", "drop_bass": 0})", "type must be boolean, but is number"},
        {R"({"chord": "C", "style": "closed", "octave_shift": null})", "type must be number, but is null"},
        {R"({"chord": "C", "style": "closed", "semitone_transpose": {}})", "type must be number, but is object"},
    };
    for (TypeCase const& c : typeCases) {
        expectTypeError([&] { handleApplyModifiers(request(c.request)); }, c.message);
    }
}

}  // namespace
}  // namespace tonquill
