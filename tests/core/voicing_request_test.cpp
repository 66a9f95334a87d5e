/*
 * Tests the voicing request handler, which turns a JSON request naming a chord and a voicing style
 * into MIDI note numbers. Replies are compared with literal payloads or with a second request
 * whose numbers already sit at their bounds, which shows how out-of-range numbers are clamped. One
 * test compares directly with voiceChordToMidi to show that the inversion passes through
 * unclamped. Wrongly typed members escape as the JSON library's type_error rather than as
 * voicing_error.
 */
#include "tonquill/core/voicing_request.hpp"

#include <gtest/gtest.h>

#include <climits>

#include "core_request_test_support.hpp"
#include "tonquill/theory/chord.hpp"
#include "tonquill/voicing/voicing_midi.hpp"

namespace tonquill {
namespace {

using nlohmann::json;
using testing::expectTypeError;
using testing::request;

// Returns the notes of a reply, or a null json when the payload has none, so an error reply never
// equals a note list.
json notesOf(char const* text) {
    CoreReply const reply = handleVoicingRequest(request(text));
    EXPECT_EQ(reply.type, "voicing_result") << text;
    return reply.payload.value("notes", json());
}

// Chord and style come back exactly as sent, spaces included, and request_id is not echoed. Closed
// Cmaj7 at the default octave gives 60 64 67 71 together with max_manual_inversion 4.
TEST(GenerateVoicing, AnswersTheTextsAsSentWithNotesAndInversionLimit) {
    CoreReply const reply =
        handleVoicingRequest(request(R"({"chord": " Cmaj7 ", "style": "pop", "request_id": "r1"})"));
    EXPECT_EQ(reply.type, "voicing_result");
    EXPECT_EQ(reply.payload["chord"], " Cmaj7 ");
    EXPECT_EQ(reply.payload["style"], "pop");
    EXPECT_FALSE(reply.payload.contains("request_id"));
    EXPECT_EQ(handleVoicingRequest(request(R"({"chord": "Cmaj7", "style": "closed"})")).payload,
              request(R"({"chord": "Cmaj7", "style": "closed", "notes": [60, 64, 67, 71], "max_manual_inversion": 4})"));
}

// A non-object request, a missing member, an unknown style, an unparsable chord and an empty chord
// each give voicing_error with nothing but a message.
TEST(GenerateVoicing, ErrorReplies) {
    struct Case {
        char const* request;
        char const* message;
    };
    Case const cases[] = {
        {R"({"chord": "C"})", "Missing chord or style"},
        {R"({"style": "closed"})", "Missing chord or style"},
        {R"(["C", "closed"])", "Missing chord or style"},
        {R"({"chord": "C", "style": "jazzy"})", "Invalid chord or style"},
        {R"({"chord": "H7", "style": "closed"})", "Invalid chord or style"},
        {R"({"chord": "", "style": "closed"})", "Invalid chord or style"},
        // Read only once chord and style are valid.
        {R"({"chord": "H7", "style": "closed", "semitone_transpose": "up", "request_id": "r"})",
         "Invalid chord or style"},
    };
    for (Case const& c : cases) {
        CoreReply const reply = handleVoicingRequest(request(c.request));
        EXPECT_EQ(reply.type, "voicing_error") << c.request;
        EXPECT_EQ(reply.payload, (json{{"message", c.message}})) << c.request;
    }
}

// octave is clamped to 0..7, octave_shift to -4..4 and semitone_transpose to -48..48. 3.9 reads as
// 3, true as 1, and values beyond any integer, such as 1e300 or the uint64 maximum, land on the
// nearest bound.
TEST(GenerateVoicing, NumbersAreClampedAsIfTheBoundWasSent) {
    struct Case {
        char const* request;
        char const* sameAs;
    };
    Case const cases[] = {
        {R"({"chord": "C", "style": "closed", "octave": 12})", R"({"chord": "C", "style": "closed", "octave": 7})"},
        {R"({"chord": "C", "style": "closed", "octave": -3})", R"({"chord": "C", "style": "closed", "octave": 0})"},
        {R"({"chord": "C", "style": "closed", "octave": 3.9})", R"({"chord": "C", "style": "closed", "octave": 3})"},
        {R"({"chord": "C", "style": "closed", "octave": 1e300})", R"({"chord": "C", "style": "closed", "octave": 7})"},
        {R"({"chord": "C", "style": "closed", "octave": -1e300})", R"({"chord": "C", "style": "closed", "octave": 0})"},
        {R"({"chord": "C", "style": "closed", "octave": true})", R"({"chord": "C", "style": "closed", "octave": 1})"},
        {R"({"chord": "C", "style": "closed", "octave_shift": 9})", R"({"chord": "C", "style": "closed", "octave_shift": 4})"},
        {R"({"chord": "C", "style": "closed", "octave_shift": -9})", R"({"chord": "C", "style": "closed", "octave_shift": -4})"},
        {R"({"chord": "C", "style": "closed", "octave_shift": 18446744073709551615})",
         R"({"chord": "C", "style": "closed", "octave_shift": 4})"},
        {R"({"chord": "C", "style": "closed", "semitone_transpose": 100})",
         R"({"chord": "C", "style": "closed", "semitone_transpose": 48})"},
        {R"({"chord": "C", "style": "closed", "semitone_transpose": -100})",
         R"({"chord": "C", "style": "closed", "semitone_transpose": -48})"},
        {R"({"chord": "C", "style": "closed", "semitone_transpose": -1e300})",
         R"({"chord": "C", "style": "closed", "semitone_transpose": -48})"},
    };
    for (Case const& c : cases) EXPECT_EQ(notesOf(c.request), notesOf(c.sameAs)) << c.request;
    // Worked: each octave step moves the notes by 12. Octave 7 puts C at 96 and octave 0 puts it
    // at 12, which is consistent with 60 at octave 4.
    EXPECT_EQ(notesOf(R"({"chord": "C", "style": "closed", "octave": 12})"), json({96, 100, 103}));
    EXPECT_EQ(notesOf(R"({"chord": "C", "style": "closed", "octave": -3})"), json({12, 16, 19}));
}

TEST(GenerateVoicing, InversionReachesTheVoicingEngineUnbounded) {
    Chord const chord = *Chord::parse("Cmaj7");
    for (auto [text, inversion] : {std::pair{R"({"chord": "Cmaj7", "style": "closed", "inversion": 25})", 25},
                                   std::pair{R"({"chord": "Cmaj7", "style": "closed", "inversion": 1e300})", INT_MAX},
                                   std::pair{R"({"chord": "Cmaj7", "style": "closed", "inversion": -2.5})", -2}}) {
        EXPECT_EQ(notesOf(text), json(voiceChordToMidi(chord, VoicingStyle::Closed, 4, {0, false, inversion}, 0)))
            << text;
    }
}

// The library's own type message surfaces instead of a voicing_error. The numeric and boolean
// members are read before the chord is parsed, so their type errors win over the invalid chord H.
TEST(GenerateVoicing, WrongMemberTypesThrowTheLibraryTypeError) {
    struct Case {
        char const* request;
        char const* message;
    };
    Case const cases[] = {
        {R"({"chord": 5, "style": "closed"})", "type must be string, but is number"},
        {R"({"chord": "C", "style": null})", "type must be string, but is null"},
        {R"({"chord": "C", "style": "closed", "octave": "4"})", "type must be number, but is string"},
        // Read before the chord is parsed, so it wins over "Invalid chord or style".
        {R"({"chord": "H", "style": "closed", "octave": "4"})", "type must be number, but is string"},
        {R"({"chord": "H", "style": "closed", "drop_bass": 1})", "type must be boolean, but is number"},
        {R"({"chord": "C", "style": "closed", "inversion": null})", "type must be number, but is null"},
        {R"({"chord": "C", "style": "closed", "octave_shift": [1]})", "type must be number, but is array"},
        {R"({"chord": "C", "style": "closed", "semitone_transpose": "1"})", "type must be number, but is string"},
    };
    for (Case const& c : cases) {
        expectTypeError([&] { handleVoicingRequest(request(c.request)); }, c.message);
    }
}

}  // namespace
}  // namespace tonquill
