/*
 * Pins the JSON shapes that rendered notes and render failures take. Notes go either into a flat
 * number array or into a clip object with length, label metadata and per-note fields. Failures
 * become a performance_render_error reply built from whatever the request carries. Bass
 * disposition text parses only from exact strings. kNotes feeds both note forms, so the two
 * expected texts describe the same two notes.
 */
#include "tonquill/performance/rendered_note_json.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

#include "tonquill/performance/bass_disposition_json.hpp"
#include "tonquill/performance/performance_render_error.hpp"

namespace tonquill {
namespace {

using nlohmann::json;

// The fifth field, the hit start, appears in neither JSON form. The value 0.33333 checks that
// starts are written without rounding.
std::vector<RenderedPerformanceNote> const kNotes = {{60, 0.0, 1.5, 100, 0.0}, {64, 0.33333, 0.25, 7, 0.0}};

TEST(RenderedNoteJson, FlatArrayHoldsFourUnroundedNumbersPerNote) {
    json const flat = renderedNotesToFlatJson(kNotes);
    // Four numbers per note, in the order pitch, start, length, velocity. Floats keep their ".0"
    // and integers stay integers, so flat[0] and flat[1] differ in JSON type.
    EXPECT_EQ(flat.dump(), "[60,0.0,1.5,100,64,0.33333,0.25,7]");
    EXPECT_TRUE(flat[0].is_number_integer());
    EXPECT_TRUE(flat[1].is_number_float());
    EXPECT_EQ(renderedNotesToFlatJson({}).dump(), "[]");
}

TEST(RenderedNoteJson, ClipDocument) {
    // nlohmann's default object type keeps keys sorted. The expected text therefore lists length,
    // metadata and notes, and each note's duration, pitch, start_time and velocity, alphabetically
    // rather than in insertion order.
    json const clip = renderedNotesToClipJson(8.0, kNotes, "TQ [C E]");
    EXPECT_EQ(clip.dump(),
              R"({"length":8.0,"metadata":{"clipLabel":"TQ [C E]"},"notes":[)"
              R"({"duration":1.5,"pitch":60,"start_time":0.0,"velocity":100},)"
              R"({"duration":0.25,"pitch":64,"start_time":0.33333,"velocity":7}]})");
    // An empty note list still yields an empty notes array.
    EXPECT_EQ(renderedNotesToClipJson(4.0, {}, "TQ [Empty]")["notes"], json::array());
}

TEST(PerformanceRenderError, FlatPayloadWithStringIdAndOperationOnly) {
    struct Case {
        json request;
        char const* requestId;
        char const* operation;
    };
    // request_id and operation are copied only when the request is an object and the value is a
    // string; anything else becomes an empty string. A number id, a number operation, an array and
    // a bare string all show this. The message is written under both message and error.
    Case const cases[] = {
        {{{"request_id", "r1"}, {"operation", "phrase"}}, "r1", "phrase"},
        {{{"request_id", 7}, {"operation", "clip_payload"}}, "", "clip_payload"},
        {{{"operation", 3}}, "", ""},
        {json::array({"request_id", "r1"}), "", ""},
        {json("text"), "", ""},
    };
    for (auto const& c : cases) {
        CoreReply const reply = makePerformanceRenderError(c.request, "performance_render_failed", "Broken");
        EXPECT_EQ(reply.type, "performance_render_error");
        EXPECT_EQ(reply.payload, (json{{"request_id", c.requestId},
                                       {"operation", c.operation},
                                       {"code", "performance_render_failed"},
                                       {"message", "Broken"},
                                       {"error", "Broken"}}))
            << c.request.dump();
    }
}

TEST(BassDispositionJson, ExactTextsOnly) {
    EXPECT_EQ(parseBassDisposition("none"), BassDisposition::none);
    EXPECT_EQ(parseBassDisposition("duplicate"), BassDisposition::duplicate);
    EXPECT_EQ(parseBassDisposition("migrate"), BassDisposition::migrate);
    struct Case {
        json value;
        char const* message;
    };
    // A number or null gets the "must be a string" text. A string of the wrong case, or an empty
    // string, gets the "is invalid" text.
    Case const cases[] = {
        {json(1), "Phrase render bassDisposition must be a string"},
        {json(nullptr), "Phrase render bassDisposition must be a string"},
        {json("Migrate"), "Phrase render bassDisposition is invalid"},
        {json(""), "Phrase render bassDisposition is invalid"},
    };
    for (auto const& c : cases) {
        try {
            parseBassDisposition(c.value);
            // Reached only when the parse returned instead of throwing.
            ADD_FAILURE() << c.value.dump();
        } catch (std::runtime_error const& error) {
            EXPECT_STREQ(error.what(), c.message);
        }
    }
}

}  // namespace
}  // namespace tonquill
