/*
 * Tests handleParseRequest, which answers "parse_result" with root name, quality, symbol, category
 * and, for a slash chord, bass. Failures answer "parse_error" with only a message, and a sent
 * request_id is never echoed.
 */
#include "tonquill/core/parse_chord_request.hpp"

#include <gtest/gtest.h>

#include "core_request_test_support.hpp"

namespace tonquill {
namespace {

using nlohmann::json;
using testing::expectTypeError;
using testing::request;

// The root name is the pitch class named from the flat or sharp list, not the written letter: "Cb"
// gives B, "E#" gives F and "Bbb7" gives A, while "symbol" keeps the text as written, trimmed. The
// bass follows the same choice, so C/Eb names its bass D#.
TEST(ParseChord, NamesComeFromTheFixedFlatOrSharpList) {
    struct Case {
        json chord;
        char const* payload;
    };
    Case const cases[] = {
        {"Dm7", R"({"root": "D", "quality": "m7", "symbol": "Dm7", "category": "minor"})"},
        {"C", R"({"root": "C", "quality": "maj", "symbol": "C", "category": "major"})"},
        {"Cb", R"({"root": "B", "quality": "maj", "symbol": "Cb", "category": "major"})"},
        {"E#", R"({"root": "F", "quality": "maj", "symbol": "E#", "category": "major"})"},
        {"Bbb7", R"({"root": "A", "quality": "7", "symbol": "Bbb7", "category": "dominant"})"},
        {"c#m", R"({"root": "C#", "quality": "m", "symbol": "c#m", "category": "minor"})"},
        {"Ebm", R"({"root": "Eb", "quality": "m", "symbol": "Ebm", "category": "minor"})"},
        // Unmarked root: sharps unless the quality is diminished.
        {"C/Eb", R"({"root": "C", "quality": "maj", "symbol": "C/Eb", "category": "major", "bass": "D#"})"},
        {"Cdim/Eb", R"({"root": "C", "quality": "dim", "symbol": "Cdim/Eb", "category": "diminished", "bass": "Eb"})"},
        {"F#dim7", R"({"root": "F#", "quality": "dim7", "symbol": "F#dim7", "category": "diminished"})"},
        {"Am7b5", R"({"root": "A", "quality": "m7b5", "symbol": "Am7b5", "category": "half-diminished"})"},
        // The root token is read from the untrimmed text: a leading blank leaves it empty.
        {" Gb", R"({"root": "F#", "quality": "maj", "symbol": "Gb", "category": "major"})"},
        {"Gb ", R"({"root": "Gb", "quality": "maj", "symbol": "Gb", "category": "major"})"},
        {"Csus4", R"({"root": "C", "quality": "sus4", "symbol": "Csus4", "category": "suspended"})"},
        {"Caug", R"({"root": "C", "quality": "aug", "symbol": "Caug", "category": "augmented"})"},
    };
    for (Case const& c : cases) {
        // The id is sent only to show that it is left out of the reply.
        CoreReply const reply = handleParseRequest({{"chord", c.chord}, {"request_id", "never echoed"}});
        EXPECT_EQ(reply.type, "parse_result") << c.chord;
        EXPECT_EQ(reply.payload, request(c.payload)) << c.chord;
    }
}

// Only a JSON object with a "chord" member gets past "Missing chord". Empty text, stray
// characters, an unknown quality or an unknown bass letter give "Invalid chord" with no detail.
TEST(ParseChord, ErrorRepliesCarryOnlyTheMessage) {
    struct Case {
        char const* request;
        char const* message;
    };
    Case const cases[] = {
        {R"({})", "Missing chord"},
        {R"("C")", "Missing chord"},
        {R"({"symbol": "C", "request_id": "r"})", "Missing chord"},
        {R"({"chord": "", "request_id": "r"})", "Invalid chord"},
        {R"({"chord": "|"})", "Invalid chord"},
        {R"({"chord": "Cxyz"})", "Invalid chord"},
        {R"({"chord": "C/H"})", "Invalid chord"},
    };
    for (Case const& c : cases) {
        CoreReply const reply = handleParseRequest(request(c.request));
        EXPECT_EQ(reply.type, "parse_error") << c.request;
        EXPECT_EQ(reply.payload, (json{{"message", c.message}})) << c.request;
    }
    // A null chord is not reported as missing but escapes as the library's type error.
    expectTypeError([] { handleParseRequest(request(R"({"chord": null})")); }, "type must be string, but is null");
}

}  // namespace
}  // namespace tonquill
