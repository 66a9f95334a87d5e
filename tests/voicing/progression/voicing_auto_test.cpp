/*
 * These tests cover compileProgressionVoicings with auto_voice_lead set: manual and automatic
 * anchors, transposition, drop bass, debug lines, session reuse, parse and solver errors, and the
 * size bounds on slots and manual lists. Requests are built as JSON by small helpers that merge
 * extra members last, so a test can override any default. Each call goes through compile, which
 * takes an optional session pointer; a null pointer gives a stateless solve. Tests that use a
 * session compare its replies with a fresh stateless solve of the same request. The fixture's
 * TearDown requires every test to leave the thread's debug flag off.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tonquill/voicing/progression/voicing.hpp"
#include "tonquill/voicing/solver/base/cache.hpp"
#include "tonquill/voicing/solver/base/options.hpp"

namespace tonquill {
namespace {

using nlohmann::json;

// The extra members are merged last with update, so an extra chord or style replaces the one given
// positionally.
json slot(std::string const& chord, std::string const& style, json extra = json::object()) {
    json result = {{"chord", chord}, {"style", style}};
    result.update(extra);
    return result;
}

// The request is keyed on C and voice-led; because extra is merged afterwards, it can also turn
// auto_voice_lead off, as the slot-bound test does.
json voiceLed(json slots, json extra = json::object()) {
    json result = {{"slots", std::move(slots)}, {"key", {{"root", "C"}}}, {"auto_voice_lead", true}};
    result.update(extra);
    return result;
}

// update replaces whole top-level members rather than merging nested objects, so a nested key in
// extra replaces the entire member.
json with(json value, json extra) {
    value.update(extra);
    return value;
}

// These are the three string members a reply echoes back. Tests require them on both success and
// error payloads.
json const kEchoes = {{"source", "performance-plan"}, {"request_id", "r-2"}, {"fingerprint", "fp-2"}};

// at() throws when voicings or the index is missing, so a short reply fails the test instead of
// reading null. On the voice-led path each voicing is an object that holds its notes.
json notesOf(CoreReply const& reply, std::size_t index) { return reply.payload.at("voicings").at(index).at("notes"); }

// Adds the same offset to each note. Tests use it to predict how far a solve moves between two
// transpositions that share a remainder mod 12.
json shifted(json notes, int semitones) {
    for (auto& note : notes) note = note.get<int>() + semitones;
    return notes;
}

// Every test leaves the calling thread's debug logging as it found it: off.
class ProgressionVoicingAutoTest : public ::testing::Test {
protected:
    // The check runs first so that a leaked flag is reported. The reset afterwards keeps that
    // failure from carrying into the next test on this thread.
    void TearDown() override {
        EXPECT_FALSE(voicerPortDebugEnabled());
        setVoicerPortDebugEnabled(false);
    }

    // Passing a null session means nothing is read from or kept in session memory.
    static CoreReply compile(json const& request, VoicerPortSessionState* session = nullptr) {
        return compileProgressionVoicings(request, session);
    }
};

// A manual anchor keeps its written notes: octave 6 and drop_bass are not applied. Only the
// transpose of 2 moves them, so 60,64,67 becomes 62,66,69, and the labels spell D major as
// written.
TEST_F(ProgressionVoicingAutoTest, ManualAnchorMovesByTheTranspositionOnly) {
    json const request =
        voiceLed(json::array({slot("D", "closed", {{"manual_midi", {60, 64, 67}}, {"auto_voiced", false}, {"drop_bass", true},
                                        {"octave", 6}})}),
                 {{"semitone_transpose", 2}});
    CoreReply const reply = compile(request);
    ASSERT_EQ(reply.type, "progression_voicings");
    EXPECT_EQ(reply.payload, json({{"voicings", {{{"notes", {62, 66, 69}}}}},
                                   {"max_manual_inversions", {3}},
                                   {"voicing_slash_basses", {nullptr}},
                                   {"voicing_note_labels", {{"D", "F#", "A"}}}}));
}

// manual_midi is a string here, so it supplies no notes. The notes member is read instead, and the
// labels follow those two notes (C, E).
TEST_F(ProgressionVoicingAutoTest, NotesAreReadWhenManualMidiIsNotAnArray) {
    CoreReply const reply = compile(voiceLed(json::array({slot("C", "closed", {{"manual_midi", "x"}, {"notes", {60, 64}}})})));
    ASSERT_EQ(reply.type, "progression_voicings");
    EXPECT_EQ(notesOf(reply, 0), json({60, 64}));
    EXPECT_EQ(reply.payload["voicing_note_labels"][0], json::array({"C", "E"}));
}

// Anchors are voiced at octave 3 and moved to their octave when rendered, so a progression of
// anchors only answers the notes and labels of the plain way.
TEST_F(ProgressionVoicingAutoTest, AnchorsRenderLikeThePlainWay) {
    // These seven slots mix styles, inversions, octave settings, drop bass and a slash chord.
    // Every slot is marked non-auto, so each one is an anchor.
    json slots = {slot("Cmaj7", "closed", {{"inversion", 2}}),
                  slot("Am9", "anthem", {{"octave_shift", -1}}),
                  slot("Dm7", "shell", {{"drop_bass", true}}),
                  slot("G13", "split", {{"octave", 3}}),
                  slot("C", "split", {{"inversion", 1}}),
                  slot("Ebmaj7", "closed", {{"octave", 5}, {"inversion", -1}}),
                  slot("F/A", "closed", {{"drop_bass", true}})};
    for (auto& s : slots) s["auto_voiced"] = false;
    // The transpositions are zero, a small positive one, and a negative one that is more than an
    // octave down.
    for (int transpose : {0, 2, -14}) {
        json const plainRequest = {{"slots", slots}, {"key", {{"root", "Eb"}}}, {"semitone_transpose", transpose}};
        CoreReply const plain = compile(plainRequest);
        CoreReply const led = compile(with(plainRequest, {{"auto_voice_lead", true}}));
        ASSERT_EQ(plain.type, "progression_voicings");
        ASSERT_EQ(led.type, "progression_voicings") << led.payload.dump();
        // On the plain path a voicing is a bare note array, while the led path wraps it under
        // notes. The comparison therefore reads the notes out of the led reply.
        for (std::size_t k = 0; k < slots.size(); ++k) EXPECT_EQ(notesOf(led, k), plain.payload["voicings"][k]) << k;
        for (char const* member : {"max_manual_inversions", "voicing_slash_basses", "voicing_note_labels"}) {
            EXPECT_EQ(led.payload[member], plain.payload[member]) << member << " at transpose " << transpose;
        }
    }
}

// Slot 0 has no manual list and is auto-voiced by default, yet it is still voiced as an anchor:
// closed C at the default octave gives 60,64,67. Slots 1 and 2 are solved, so only the size of
// their labels is fixed.
TEST_F(ProgressionVoicingAutoTest, FirstSlotIsAnAnchorEvenWhenAutoVoiced) {
    CoreReply const reply = compile(voiceLed(json::array({slot("C", "closed"), slot("F", "closed"), slot("G", "closed")})));
    ASSERT_EQ(reply.type, "progression_voicings");
    EXPECT_EQ(notesOf(reply, 0), json({60, 64, 67}));
    EXPECT_EQ(reply.payload["max_manual_inversions"], json({3, 3, 3}));
    EXPECT_EQ(reply.payload["voicing_note_labels"][1].size(), 3u);
}

TEST_F(ProgressionVoicingAutoTest, TranspositionMovesTheRegisterAndKeepsTheLabels) {
    json const slots = {slot("C", "closed"), slot("Am7", "closed"), slot("Dm7", "closed"), slot("G7", "closed")};
    // Equal remainders give the same solve; the octave part of t moves every note.
    for (auto [small, large] : {std::pair{2, 14}, std::pair{-2, -14}, std::pair{5, 41}}) {
        CoreReply const a = compile(voiceLed(slots, {{"semitone_transpose", small}}));
        CoreReply const b = compile(voiceLed(slots, {{"semitone_transpose", large}}));
        ASSERT_EQ(a.type, "progression_voicings");
        ASSERT_EQ(b.type, "progression_voicings");
        for (std::size_t k = 0; k < slots.size(); ++k) EXPECT_EQ(notesOf(b, k), shifted(notesOf(a, k), large - small));
        EXPECT_EQ(a.payload["voicing_note_labels"], b.payload["voicing_note_labels"]);
    }
    // Labels name the chords as written, whatever the transposition.
    CoreReply const reply = compile(voiceLed(slots, {{"semitone_transpose", -14}}));
    // These are the written roots in slot order. At -14 the sounding pitches differ, but the
    // labels must still contain these letters.
    std::vector<std::string> const roots = {"C", "A", "D", "G"};
    for (std::size_t k = 0; k < slots.size(); ++k) {
        auto const& labels = reply.payload["voicing_note_labels"][k];
        // The test only checks that the root is present, not where it is, because a solved voicing
        // may place the root at any position.
        EXPECT_NE(std::find(labels.begin(), labels.end(), json(roots[k])), labels.end()) << labels.dump();
    }
}

// Only slot 1 is dropped. Its lowest solved note moves down 12, and slot 2 is solved from the
// undropped slot 1, so it matches the plain run.
TEST_F(ProgressionVoicingAutoTest, DropBassLowersTheSolvedLowestNote) {
    json const slots = {slot("C", "closed"), slot("F", "closed"), slot("G7", "closed")};
    json dropped = slots;
    dropped[1]["drop_bass"] = true;
    CoreReply const plain = compile(voiceLed(slots));
    CoreReply const withDrop = compile(voiceLed(dropped));
    ASSERT_EQ(withDrop.type, "progression_voicings");
    // If slot 1 solved to [a,b,c], the expected result is [a-12,b,c]. The notes are ordered with
    // the lowest first.
    json expected = notesOf(plain, 1);
    expected[0] = expected[0].get<int>() - 12;
    EXPECT_EQ(notesOf(withDrop, 1), expected);
    EXPECT_EQ(notesOf(withDrop, 2), notesOf(plain, 2));  // applied after solving, never inside
}

TEST_F(ProgressionVoicingAutoTest, AutoModeTextDoesNotMatter) {
    json const request = voiceLed(json::array({slot("Dm7", "closed"), slot("G7", "closed"), slot("Cmaj7", "closed")}));
    CoreReply const reference = compile(request);
    // Differently cased and empty mode text all give the reference payload, so the text is never
    // compared against a value.
    for (json mode : {json("auto"), json("Auto"), json("")}) {
        EXPECT_EQ(compile(with(request, {{"auto_mode", mode}})).payload, reference.payload) << mode;
    }
}

TEST_F(ProgressionVoicingAutoTest, DebugLinesOnlyWhenAsked) {
    json const request = voiceLed(json::array({slot("C", "closed"), slot("F", "closed"), slot("G", "closed"), slot("C", "closed")}),
                                  kEchoes);
    CoreReply const quiet = compile(request);
    CoreReply const verbose = compile(with(request, {{"include_avl_debug", true}}));
    ASSERT_EQ(verbose.type, "progression_voicings");
    EXPECT_FALSE(quiet.payload.contains("avl_debug"));
    ASSERT_TRUE(verbose.payload.contains("avl_debug"));
    // This is the first debug line, for the segment that covers slots 0 through 3. anchor_midi
    // sits an octave below the rendered C at 60, which fits anchors being solved low and moved up
    // when rendered.
    EXPECT_EQ(verbose.payload["avl_debug"][0],
              "AVL segment start=0 end=3 anchor_style=closed anchor_octave=4 anchor_midi=[48,52,55] top=59 "
              "bottom=43 middle=52 minSpan=0 maxSpan=127 minNotes=3 maxNotes=3");
    // Removing avl_debug must leave exactly the quiet payload, so asking for debug lines changes
    // nothing else.
    json withoutDebug = verbose.payload;
    withoutDebug.erase("avl_debug");
    EXPECT_EQ(withoutDebug, quiet.payload);
    EXPECT_EQ(quiet.payload["request_id"], "r-2");
    // Debug lines go only into the payload. The thread's debug log stays empty after both calls.
    EXPECT_TRUE(consumeVoicerPortDebugLog().empty());
}

TEST_F(ProgressionVoicingAutoTest, DeletingTheLastChordKeepsTheVoicingsOfAFreshSolve) {
    // The retype takes every row of the session over, the new last row included, and reads its
    // choice from the row's values; that row was read in part by the step after it.
    std::vector<std::string> const chords = {"Am7",    "Bsus4",  "D#aug",  "B11",    "D#7#11", "F#9",    "F7b13",
                                             "A#m7b9", "Bbm9",   "Gbmaj7", "Gbm7b5", "A#m7b5", "Fdim7",  "Ebsus4"};
    // Fourteen guide-color chords are solved with bass changes off. The session's first solve is
    // then followed by a retype without the last chord.
    json slots = json::array();
    for (auto const& chord : chords) slots.push_back(slot(chord, "guide-color"));
    json const options = {{"allow_bass_changes", false}};
    VoicerPortSessionState session;
    ASSERT_EQ(compile(voiceLed(slots, options), &session).type, "progression_voicings");
    // erase with an index removes the final array element.
    slots.erase(slots.size() - 1);
    CoreReply const retyped = compile(voiceLed(slots, options), &session);
    // Caches are cleared so that the fresh solve cannot reuse anything the session calls left
    // behind.
    clearVoicerPortCaches();
    CoreReply const fresh = compile(voiceLed(slots, options));
    ASSERT_EQ(fresh.type, "progression_voicings");
    EXPECT_EQ(retyped.payload.at("voicings"), fresh.payload.at("voicings"));
}

// Debug is on and one line is already logged, so the test can show that an empty request neither
// adds to the log nor clears it.
TEST_F(ProgressionVoicingAutoTest, EmptySlotsTouchNeitherSolverNorDebugLog) {
    setVoicerPortDebugEnabled(true);
    appendVoicerPortDebugLog("earlier line");
    VoicerPortSessionState session;
    // avl_debug is asked for but is not in the reply, and the reply holds just the four empty
    // per-slot arrays.
    CoreReply const reply = compile(voiceLed(json::array(), {{"include_avl_debug", true}}), &session);
    EXPECT_EQ(reply.payload, json({{"voicings", json::array()},
                                   {"max_manual_inversions", json::array()},
                                   {"voicing_slash_basses", json::array()},
                                   {"voicing_note_labels", json::array()}}));
    EXPECT_TRUE(voicerPortDebugEnabled());
    EXPECT_EQ(consumeVoicerPortDebugLog(), std::vector<std::string>{"earlier line"});
    // The session is not marked valid because no solve ran.
    EXPECT_FALSE(session.valid);
    // The flag is turned off here so that the expectation in TearDown holds.
    setVoicerPortDebugEnabled(false);
}

// On this path the error names no index. The extra argument adds the failing slot's chord and
// style only when the reply carries them.
json parseFailure(json extra) {
    json payload = {{"error", "auto_voice_lead could not parse one or more slots"},
                    {"message", "auto_voice_lead could not parse one or more slots"},
                    {"code", "auto_voice_lead_parse_failed"},
                    {"voicings", json::array()}};
    payload.update(extra);
    return payload;
}

TEST_F(ProgressionVoicingAutoTest, UnparsedSlotAnswersWithoutSolving) {
    struct Case {
        json slots;
        json expected;
    };
    // The failures are: an empty style (only the chord is named), an H7 chord (both are named), a
    // slot with no chord (only the style is named), and an empty slot (neither is named). In the
    // third case "pop" in slot 0 parses.
    std::vector<Case> const cases = {
        {json::array({slot("C", "")}), parseFailure({{"chord", "C"}})},
        {json::array({slot("C", "closed"), slot("H7", "closed")}), parseFailure({{"chord", "H7"}, {"style", "closed"}})},
        {json::array({slot("C", "pop"), json{{"style", "anthem"}}}), parseFailure({{"style", "anthem"}})},
        {json::array({slot("C", "closed"), slot("F", "closed"), json::object()}), parseFailure(json::object())},
    };
    for (Case const& c : cases) {
        VoicerPortSessionState session;
        // Debug lines are asked for, but a parse failure answers before solving, so the payload is
        // only the error plus the echoes.
        CoreReply const reply = compile(voiceLed(c.slots, with(kEchoes, {{"include_avl_debug", true}})), &session);
        EXPECT_EQ(reply.type, "progression_error");
        EXPECT_EQ(reply.payload, with(c.expected, kEchoes)) << reply.payload.dump();
        EXPECT_FALSE(session.valid);
    }
}

TEST_F(ProgressionVoicingAutoTest, SolverFailureAnswersWithItsMessage) {
    // A manual anchor spanning the whole keyboard asks every later chord for a span no grid voicing has.
    json const slots = {slot("C", "closed", {{"manual_midi", {0, 30, 60, 90, 127}}, {"auto_voiced", false}}),
                        slot("F", "closed")};
    json const expected = with({{"error", "auto_voice_lead failed"},
                                {"message", "no legal revoicings found"},
                                {"code", "auto_voice_lead_failed"},
                                {"voicings", json::array()}},
                               kEchoes);
    VoicerPortSessionState session;
    CoreReply const quiet = compile(voiceLed(slots, kEchoes), &session);
    EXPECT_EQ(quiet.type, "progression_error");
    EXPECT_EQ(quiet.payload, expected);
    // A failed solve leaves the session invalid, so a later call cannot reuse it.
    EXPECT_FALSE(session.valid);

    CoreReply const verbose = compile(voiceLed(slots, with(kEchoes, {{"include_avl_debug", true}})));
    ASSERT_TRUE(verbose.payload.contains("avl_debug"));
    // rfind at position 0 returning 0 is a prefix test. The segment runs from slot 0 to 1, so the
    // debug line is written before the solver fails.
    EXPECT_EQ(verbose.payload["avl_debug"][0].get<std::string>().rfind("AVL segment start=0 end=1 ", 0), 0u);
    json withoutDebug = verbose.payload;
    withoutDebug.erase("avl_debug");
    EXPECT_EQ(withoutDebug, expected);
}

TEST_F(ProgressionVoicingAutoTest, SessionStateIsReusedAcrossCalls) {
    json const request = voiceLed(json::array({slot("Cmaj7", "closed"), slot("Am7", "closed"), slot("Dm7", "closed"),
                                   slot("G7", "closed"), slot("Em7", "closed")}));
    CoreReply const stateless = compile(request);
    VoicerPortSessionState session;
    CoreReply const first = compile(request, &session);
    // After one solve the session is valid and holds one chord symbol per slot.
    EXPECT_TRUE(session.valid);
    EXPECT_EQ(session.chordSymbols.size(), 5u);
    CoreReply const again = compile(request, &session);
    // A reused session must give the same payload as a stateless call, both the first time and on
    // the repeat.
    EXPECT_EQ(first.payload, stateless.payload);
    EXPECT_EQ(again.payload, stateless.payload);

    // An edit of the last chord re-solves with the kept memory and matches a fresh solve.
    json edited = request;
    // Only the last chord changes, to A7. The session solve must then match a stateless solve of
    // the edited request.
    edited["slots"][4]["chord"] = "A7";
    EXPECT_EQ(compile(edited, &session).payload, compile(edited).payload);
}

// A manual list only counts where it supplied the notes: a solved slot that carries one, and an
// anchor whose list is empty, are rendered in their octave like any voice-led slot.
TEST_F(ProgressionVoicingAutoTest, ManualListsThatSupplyNoNotesRenderInTheSlotsOctave) {
    json const slots = {slot("C", "closed"), slot("F", "closed"), slot("G7", "closed"), slot("C", "closed")};
    CoreReply const reference = compile(voiceLed(slots));
    ASSERT_EQ(reference.type, "progression_voicings");

    // Slots 1 and 2 are solved, so their manual and notes lists are ignored and the payload equals
    // the reference.
    json solvedWithList = slots;
    solvedWithList[1]["manual_midi"] = {1, 2, 3};
    solvedWithList[2]["notes"] = {100, 101};
    EXPECT_EQ(compile(voiceLed(solvedWithList)).payload, reference.payload);

    // Slot 0 and slot 3 are anchors whose lists are empty. Both are voiced from their chord at the
    // default octave, giving 60,64,67.
    json emptyLists = slots;
    emptyLists[0]["manual_midi"] = json::array();
    emptyLists[3]["notes"] = json::array();
    emptyLists[3]["auto_voiced"] = false;
    CoreReply const anchored = compile(voiceLed(emptyLists));
    EXPECT_EQ(notesOf(anchored, 0), json({60, 64, 67}));
    EXPECT_EQ(notesOf(anchored, 3), json({60, 64, 67}));
}

TEST_F(ProgressionVoicingAutoTest, CollectionErrorsLeaveTheCallWithDebugOff) {
    // The cases are a non-integer in manual_midi, a string auto_voiced, a slot that is not an
    // object, and a number where allow_bass_changes expects a boolean.
    std::vector<json> const requests = {
        voiceLed(json::array({slot("C", "closed", {{"manual_midi", {60, "x"}}})}), {{"include_avl_debug", true}}),
        voiceLed(json::array({slot("C", "closed", {{"auto_voiced", "no"}})}), {{"include_avl_debug", true}}),
        voiceLed(json::array({json(1)}), {{"include_avl_debug", true}}),
        voiceLed(json::array({slot("C", "closed")}), {{"allow_bass_changes", 1}}),
    };
    for (json const& r : requests) {
        // Each throws nlohmann's type_error. The debug flag must be off afterwards even where
        // include_avl_debug was asked for.
        EXPECT_THROW(compile(r), nlohmann::json::type_error) << r.dump();
        EXPECT_FALSE(voicerPortDebugEnabled());
    }
}

}  // namespace
}  // namespace tonquill

namespace tonquill {
namespace {

// Returns the mean pitch. An empty list divides 0 by 0 and yields NaN.
double centreOf(json const& notes) {
    double sum = 0.0;
    for (auto const& note : notes) sum += note.get<double>();
    return sum / static_cast<double>(notes.size());
}

class ProgressionVoicingAutoBoundsTest : public ::testing::Test {
protected:
    // These bounds tests only need the debug flag reset.
    void TearDown() override { setVoicerPortDebugEnabled(false); }
};

// A manual anchor and the slots solved around it sound in the same octave: the solver sees the
// manual notes moved to its frame, and the anchor is rendered exactly as written.
TEST_F(ProgressionVoicingAutoBoundsTest, ManualAnchorAndItsNeighbourShareTheOctave) {
    for (int octave : {4, 5}) {
        // This is the MIDI number of C in that octave: octave 4 gives 60 and octave 5 gives 72.
        // The anchor is C-E-G-C.
        int const c = 12 * (octave + 1);
        json const manual = {c, c + 4, c + 7, c + 12};
        CoreReply const reply = compileProgressionVoicings(
            voiceLed(json::array({slot("C", "anthem", {{"manual_midi", manual}, {"octave", octave}}),
                      slot("F", "anthem", {{"octave", octave}})})),
            nullptr);
        ASSERT_EQ(reply.type, "progression_voicings") << reply.payload.dump();
        EXPECT_EQ(notesOf(reply, 0), manual);
        // The two means must lie within 4 semitones, which means the same octave. For octave 4 the
        // anchor's mean is (60+64+67+72)/4 = 65.75.
        double const distance = centreOf(notesOf(reply, 1)) - centreOf(manual);
        EXPECT_LE(std::abs(distance), 4.0) << "octave " << octave << ": " << notesOf(reply, 1).dump();
    }
}

TEST_F(ProgressionVoicingAutoBoundsTest, LongManualListOfAnAnchorIsRefusedNamingItsSlot) {
    // One list is a single note over kVoiceLeadMaxManualNotes and one is exactly at the bound. The
    // expected message hardcodes 128, so the constant must stay at that value.
    json const tooLong = json(std::vector<int>(kVoiceLeadMaxManualNotes + 1, 60));
    json const longest = json(std::vector<int>(kVoiceLeadMaxManualNotes, 60));
    struct Case {
        char const* name;
        json slots;
        std::optional<std::size_t> refused;  // the slot named, or none when the request is answered
    };
    // Only an anchor's list is bounded, whether it comes from manual_midi or notes. A solved
    // slot's list and a list exactly at the bound are answered normally.
    std::vector<Case> const cases = {
        {"first slot", {slot("C", "closed", {{"manual_midi", tooLong}}), slot("F", "closed")}, 0},
        {"later anchor, from \"notes\"",
         {slot("C", "closed"), slot("F", "closed"), slot("G", "closed", {{"notes", tooLong}, {"auto_voiced", false}})},
         2},
        {"a solved slot's list is ignored", {slot("C", "closed"), slot("F", "closed", {{"manual_midi", tooLong}})},
         std::nullopt},
        {"exactly the bound", {slot("C", "closed", {{"manual_midi", longest}}), slot("F", "closed")}, std::nullopt},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        CoreReply const reply = compileProgressionVoicings(voiceLed(c.slots, kEchoes), nullptr);
        if (!c.refused) {
            EXPECT_EQ(reply.type, "progression_voicings") << reply.payload.dump().substr(0, 300);
            continue;
        }
        ASSERT_EQ(reply.type, "progression_error");
        EXPECT_EQ(reply.payload.at("code"), "manual_midi_too_long");
        // The error names the refused slot through its index member. The optional is dereferenced
        // only after the nullopt cases have continued.
        EXPECT_EQ(reply.payload.at("index"), *c.refused);
        EXPECT_EQ(reply.payload.at("message"),
                  "Manual MIDI list of slot " + std::to_string(*c.refused) + " has more than 128 notes");
        EXPECT_EQ(reply.payload.at("request_id"), "r-2");
        EXPECT_EQ(reply.payload.at("voicings"), json::array());
    }
}

TEST_F(ProgressionVoicingAutoBoundsTest, MoreSlotsThanTheBoundAreRefusedOnlyWhenVoiceLed) {
    json slots = json::array();
    // The loop uses <=, so there is one slot more than kVoiceLeadMaxSlots.
    for (std::size_t i = 0; i <= kVoiceLeadMaxSlots; ++i) slots.push_back(slot("C", "closed"));
    CoreReply const refused = compileProgressionVoicings(voiceLed(slots, kEchoes), nullptr);
    ASSERT_EQ(refused.type, "progression_error");
    EXPECT_EQ(refused.payload.at("code"), "auto_voice_lead_too_many_slots");
    EXPECT_EQ(refused.payload.at("message"), "auto_voice_lead accepts at most 128 slots");
    // The error still carries the echoes, as shown here by fingerprint.
    EXPECT_EQ(refused.payload.at("fingerprint"), "fp-2");

    // The same slot count is accepted when auto_voice_lead is false, so the bound applies only to
    // voice leading.
    CoreReply const plain = compileProgressionVoicings(voiceLed(slots, {{"auto_voice_lead", false}}), nullptr);
    EXPECT_EQ(plain.type, "progression_voicings");
    // With exactly kVoiceLeadMaxSlots slots the voice-led request is accepted.
    slots.erase(slots.size() - 1);
    EXPECT_EQ(compileProgressionVoicings(voiceLed(slots), nullptr).type, "progression_voicings");
}

}  // namespace
}  // namespace tonquill
