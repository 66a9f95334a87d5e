/*
 * Tests normalizeRhythmEvents, which checks a JSON array of rhythm events against limits read from
 * a document contract and returns the events in canonical order, throwing std::runtime_error with
 * messages that start with the caller's label. The fixture passes the project contract, a 16-step
 * length and kLabel, and turns a failure into its message text so each case compares strings. The
 * cases pin the order of the checks: the length comes first, then the container and event count,
 * then each event's shape and values one event at a time, then overlaps within one part. A defect
 * in the contract itself surfaces as a nlohmann json exception instead.
 */
#include "tonquill/document/rhythm_event_normalization.hpp"

#include <gtest/gtest.h>

#include <string>

#include "tonquill/document/document_contract.hpp"

namespace tonquill {
namespace {

using nlohmann::json;

// Every expected failure text below begins with this label, so changing it changes all of them.
constexpr char const* kLabel = "Rhythm preset events";

// Each argument is a json value, so a case can pass a float, a string, null, a bool or a 64-bit
// integer to probe the checks. Velocity defaults to 100, the value the built-in presets use.
json event(json offset, json duration, json part, json velocity = 100) {
    return {{"offset", std::move(offset)}, {"duration", std::move(duration)}, {"part", std::move(part)},
            {"velocity", std::move(velocity)}};
}

class RhythmEventNormalization : public ::testing::Test {
protected:
    // The default length of 16 is the largest the project contract accepts: 17 is rejected in
    // LengthIsCheckedFirst.
    json normalize(json const& events, std::int32_t length = 16) const {
        return normalizeRhythmEvents(events, length, projectDocumentContract(), kLabel);
    }

    // The message of the failure, or "" when the call succeeds.
    std::string failure(json const& events, std::int32_t length = 16) const {
        // Only std::runtime_error is caught. nlohmann json exceptions derive from std::exception,
        // not runtime_error, so they pass straight out of failure and fail the test.
        try {
            normalize(events, length);
        } catch (std::runtime_error const& e) {
            return e.what();
        }
        return "";
    }
};

TEST_F(RhythmEventNormalization, EmptyArrayIsAccepted) { EXPECT_EQ(normalize(json::array()), json::array()); }

TEST_F(RhythmEventNormalization, LengthIsCheckedFirst) {
    // The length is rejected even though the events are not an array, which shows it is checked
    // first. 0 and 17 sit just outside the accepted 1..16, and the 32-bit extremes check that no
    // arithmetic wraps.
    for (std::int32_t length : {0, 17, -1, INT32_MIN, INT32_MAX}) {
        EXPECT_EQ(failure(json("not an array"), length), "Rhythm preset events length is invalid") << length;
    }
    // A length of 1 is the smallest accepted: one step at offset 0 fills it exactly.
    EXPECT_EQ(normalize(json::array({event(0, 1, "bass")}), 1), json::array({event(0, 1, "bass")}));
}

TEST_F(RhythmEventNormalization, ContainerAndEventCount) {
    // The same message covers input that is not an array and an array that is too long.
    std::string const tooMany = "Rhythm preset events must be an array of at most 48 events";
    for (json const& notArray : {json(nullptr), json::object(), json("x"), json(3)}) {
        EXPECT_EQ(failure(notArray), tooMany) << notArray.dump();
    }
    json events = json::array();
    // 16 steps times 3 parts is exactly 48 one-step events, none overlapping, so the list reaches
    // the limit and still passes.
    for (int step = 0; step < 16; ++step) {
        for (char const* part : {"bass", "middle", "top"}) events.push_back(event(step, 1, part));
    }
    EXPECT_EQ(normalize(events).size(), 48u);
    // The 49th event also overlaps an existing bass event, yet the count error is reported, so the
    // count is checked before the overlaps.
    events.push_back(event(0, 1, "bass"));
    EXPECT_EQ(failure(events), tooMany);
}

// Shape rules shown here: exactly the four members, with case-sensitive keys; integer offset,
// duration and velocity, where even an integral float such as 1.0 is refused; a string part; and
// an object for each event.
TEST_F(RhythmEventNormalization, MalformedEventsHaveAnInvalidShape) {
    json withExtra = event(0, 1, "bass");
    withExtra["extra"] = 1;
    json missing = event(0, 1, "bass");
    missing.erase("velocity");
    json const cases[] = {
        withExtra,
        missing,
        event(1.0, 1, "bass"),
        event(0, 2.5, "bass"),
        event(0, 1, "bass", 100.0),
        event(true, 1, "bass"),
        event(0, 1, 7),
        event(0, 1, nullptr),
        event("0", 1, "bass"),
        json::array({0, 1, "bass", 100}),
        json(nullptr),
        json::parse(R"({"offset":0,"duration":1,"part":"bass","Velocity":100})"),
    };
    for (auto const& bad : cases) {
        // Each bad event comes second, after a valid one, so the check runs past a first event
        // that passes.
        EXPECT_EQ(failure(json::array({event(0, 1, "top"), bad})), "Rhythm preset events event has an invalid shape")
            << bad.dump();
    }
}

TEST_F(RhythmEventNormalization, OutOfRangeValues) {
    // Offset 15 plus duration 1 ends at 16, exactly the pattern length, so it is accepted.
    EXPECT_EQ(normalize(json::array({event(15, 1, "bass")})).size(), 1u);
    // Rejected values: an end past the length (14 + 3 = 17 > 16), an offset below 0, a duration
    // below 1, a velocity outside 1..100, and a part other than an exact lowercase name. Values of
    // 2^32 + 1 must not wrap to 1, and 1 + INT32_MAX must not overflow into a small or negative
    // end.
    json const cases[] = {
        event(16, 1, "bass"),         event(14, 3, "bass"),          event(-1, 1, "bass"),
        event(0, 0, "bass"),          event(0, -1, "bass"),          event(0, 17, "bass"),
        event(0, 1, "bass", 0),       event(0, 1, "bass", 101),      event(0, 1, "bass", 127),
        event(0, 1, "Bass"),          event(0, 1, ""),               event(4294967297ULL, 1, "bass"),
        event(0, 4294967297ULL, "bass"), event(0, 1, "bass", 4294967397ULL),
        event(0, 18446744073709551615ULL, "bass"),
        event(INT64_MIN, 1, "bass"),  event(0, INT64_MAX, "bass"),   event(1, INT32_MAX, "bass"),
    };
    for (auto const& bad : cases) {
        EXPECT_EQ(failure(json::array({bad})), "Rhythm preset events event has invalid values") << bad.dump();
    }
}

TEST_F(RhythmEventNormalization, ShorterPatternLimitsOffsets) {
    // With length 4, offset 3 plus duration 1 ends at 4 and fits, while duration 2 ends at 5 and
    // does not.
    EXPECT_EQ(normalize(json::array({event(3, 1, "top")}), 4).size(), 1u);
    EXPECT_EQ(failure(json::array({event(3, 2, "top")}), 4), "Rhythm preset events event has invalid values");
}

TEST_F(RhythmEventNormalization, FirstFailingEventDecides) {
    // A value error in the first event wins over a shape error in the second.
    EXPECT_EQ(failure(json::array({event(0, 0, "bass"), json(1)})), "Rhythm preset events event has invalid values");
}

// The output is sorted by offset, then by part in the order bass, middle, top. Each event keeps
// its own members, such as velocity 1 or 70, untouched.
TEST_F(RhythmEventNormalization, SortsByOffsetThenPartAndKeepsEventsUnchanged) {
    json const input = json::array(
        {event(0, 2, "top", 90), event(4, 1, "bass"), event(0, 2, "middle", 70), event(0, 4, "bass", 1)});
    json const expected = json::array(
        {event(0, 4, "bass", 1), event(0, 2, "middle", 70), event(0, 2, "top", 90), event(4, 1, "bass")});
    EXPECT_EQ(normalize(input), expected);
    // Normalizing an already canonical list returns it unchanged, so the operation is idempotent.
    EXPECT_EQ(normalize(expected), expected);
}

TEST_F(RhythmEventNormalization, KeepsUnsignedAndSignedIntegerFormsAsGiven) {
    // Unsigned and signed integers are both accepted, and the result keeps the unsigned form
    // instead of converting it.
    json const unsignedEvent = event(3u, 2u, "top", 50u);
    json const result = normalize(json::array({unsignedEvent}));
    EXPECT_TRUE(result[0]["offset"].is_number_unsigned());
    EXPECT_EQ(result[0], unsignedEvent);
}

TEST_F(RhythmEventNormalization, OverlapWithinAPart) {
    // Spans are end-exclusive: [0,4) and [4,8) only touch, so they do not overlap.
    EXPECT_EQ(normalize(json::array({event(0, 4, "bass"), event(4, 4, "bass")})).size(), 2u);
    // The overlap is found even when the input is unsorted, and the message names the part
    // concerned.
    EXPECT_EQ(failure(json::array({event(4, 4, "bass"), event(0, 5, "bass")})),
              "Rhythm preset events contains overlapping bass events");
    // Two identical events in the same part count as an overlap.
    EXPECT_EQ(failure(json::array({event(2, 1, "middle"), event(2, 1, "middle")})),
              "Rhythm preset events contains overlapping middle events");
    EXPECT_EQ(failure(json::array({event(0, 16, "top"), event(15, 1, "top")})),
              "Rhythm preset events contains overlapping top events");
    // Different parts overlap freely.
    EXPECT_EQ(normalize(json::array({event(0, 16, "bass"), event(0, 16, "middle"), event(3, 2, "top")})).size(), 3u);
}

TEST_F(RhythmEventNormalization, LimitsComeFromTheContractGiven) {
    json contract = projectDocumentContract();
    // Velocity is now 10..120 in steps of 10, so 115 is rejected only because it misses the step.
    // A maximum of 32 steps admits offset 20 plus duration 12, which ends at 32.
    contract["constraints"]["rhythmEventVelocity"] = {{"minimum", 10}, {"maximum", 120}, {"step", 10}};
    contract["constraints"]["rhythmPattern"]["maximumEvents"] = 1;
    contract["constraints"]["rhythmPattern"]["maximumStepCount"] = 32;
    EXPECT_NO_THROW(normalizeRhythmEvents(json::array({event(20, 12, "bass", 120)}), 32, contract, "X"));
    EXPECT_THROW(normalizeRhythmEvents(json::array({event(0, 1, "bass", 115)}), 16, contract, "X"), std::runtime_error);
    try {
        normalizeRhythmEvents(json::array({event(0, 1, "bass", 10), event(1, 1, "bass", 10)}), 16, contract, "X");
        // This line is reached only if the call did not throw.
        FAIL();
    } catch (std::runtime_error const& e) {
        // Both the label and the limit in the message come from the arguments: "X" and
        // maximumEvents 1.
        EXPECT_STREQ(e.what(), "X must be an array of at most 1 events");
    }
}

TEST_F(RhythmEventNormalization, ContractDefectsSurfaceAsJsonErrors) {
    json contract = projectDocumentContract();
    contract["constraints"].erase("rhythmPattern");
    // The limits are read with checked access before any event is looked at, so even an empty
    // array throws json::out_of_range when rhythmPattern is missing.
    EXPECT_THROW(normalizeRhythmEvents(json::array(), 16, contract, "X"), json::out_of_range);
}

}  // namespace
}  // namespace tonquill
