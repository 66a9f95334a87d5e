/*
 * Checks sortTriggerEvents and mergeTriggerLegatoContinuations. Events whose beats lie within a
 * small tolerance of a group's earliest beat count as simultaneous. The sort puts a group's
 * note-offs first and then orders by pitch and token. The merge folds a same-pitch note-off into a
 * note-on of its group and shrinks the count it is given. A plain nested-loop merge is the
 * reference that the library merge must match on random sorted buffers.
 */
#include "tonquill/performance/trigger_event_order.hpp"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace tonquill {
namespace {

using Events = std::vector<TriggerBeatEvent>;

TriggerBeatEvent on(double beat, std::uint8_t pitch, std::uint64_t token) { return {beat, token, pitch, 100, true, false}; }
TriggerBeatEvent off(double beat, std::uint8_t pitch, std::uint64_t token) { return {beat, token, pitch, 0, false, false}; }

// The merge as stated: per group, each note-on takes the first unconsumed same-pitch note-off.
void literalMerge(Events& events) {
    // A group grows while the next beat is within 0.0001 of the group's earliest beat, not of the
    // previous event, so beats 1.0, 1.00008 and 1.00015 split into two groups.
    std::size_t first = 0;
    while (first < events.size()) {
        std::size_t end = first + 1;
        double earliest = events[first].beat;
        while (end < events.size() && events[end].beat - earliest <= 0.0001) {
            earliest = std::min(earliest, events[end].beat);
            ++end;
        }
        for (std::size_t i = first; i < end; ++i) {
            if (!events[i].noteOn) continue;
            for (std::size_t j = first; j < end; ++j) {
                // A token of 0 marks a note-off already taken by an earlier note-on, so real
                // tokens must be non-zero. Each note-off pairs with at most one note-on, and the
                // note-on keeps its own token.
                if (!events[j].noteOn && events[j].token != 0 && events[j].pitch == events[i].pitch) {
                    events[j].token = 0;
                    events[i].continuation = true;
                    break;
                }
            }
        }
        first = end;
    }
    std::erase_if(events, [](auto const& e) { return e.token == 0; });
}

TEST(TriggerEventOrder, SimultaneousEventsNoteOffsFirstThenPitchThenToken) {
    Events events = {on(1.0, 64, 5), on(1.00005, 60, 9), off(1.00002, 67, 3), on(1.0, 60, 2), off(0.5, 72, 1),
                     off(1.0, 60, 4)};
    sortTriggerEvents(events.data(), events.size());
    struct Expected {
        bool noteOn;
        std::uint8_t pitch;
        std::uint64_t token;
    };
    // Inside the group near beat 1.0 the beat is ignored: on 60 at 1.00005 comes before on 64 at
    // 1.0 because pitch decides, and the two pitch-60 note-ons fall back to token order, 2 then 9.
    Expected const expected[] = {{false, 72, 1}, {false, 60, 4}, {false, 67, 3},
                                 {true, 60, 2},  {true, 60, 9},  {true, 64, 5}};
    ASSERT_EQ(events.size(), std::size(expected));
    for (std::size_t i = 0; i < events.size(); ++i) {
        EXPECT_EQ(events[i].noteOn, expected[i].noteOn) << i;
        EXPECT_EQ(events[i].pitch, expected[i].pitch) << i;
        EXPECT_EQ(events[i].token, expected[i].token) << i;
    }
}

TEST(TriggerEventOrder, LegatoNoteOffAndNoteOnBecomeOneContinuation) {
    Events events = {on(2.00005, 60, 7), off(2.0, 60, 6), off(2.0, 64, 8)};
    sortTriggerEvents(events.data(), events.size());
    std::size_t count = events.size();
    // The count is in-out: the off and on of pitch 60 at 2.0 and 2.00005 share a group and merge,
    // so three events become two and the survivor keeps the note-on's token 7.
    mergeTriggerLegatoContinuations(events.data(), count);
    ASSERT_EQ(count, 2u);
    EXPECT_FALSE(events[0].noteOn);
    EXPECT_EQ(events[0].pitch, 64);
    EXPECT_TRUE(events[1].noteOn);
    EXPECT_TRUE(events[1].continuation);
    EXPECT_EQ(events[1].token, 7u);
}

TEST(TriggerEventOrder, MergeMatchesLiteralMergeOnRandomBuffers) {
    std::mt19937 random(7);
    for (int round = 0; round < 300; ++round) {
        Events events;
        std::size_t const count = random() % 40;
        for (std::size_t k = 0; k < count; ++k) {
            // Offsets of 0, 0.00006 and 0.00012 beat straddle the 0.0001 tolerance, three pitches
            // keep same-pitch pairs frequent, and tokens k+1 stay non-zero as literalMerge needs.
            double const beat = static_cast<double>(random() % 6) * 0.5 + static_cast<double>(random() % 3) * 0.00006;
            auto const pitch = static_cast<std::uint8_t>(60 + random() % 3);
            events.push_back(random() % 2 ? on(beat, pitch, k + 1) : off(beat, pitch, k + 1));
        }
        sortTriggerEvents(events.data(), events.size());
        Events literal = events;
        literalMerge(literal);
        std::size_t kept = events.size();
        mergeTriggerLegatoContinuations(events.data(), kept);
        events.resize(kept);
        ASSERT_EQ(events.size(), literal.size()) << round;
        for (std::size_t i = 0; i < kept; ++i) {
            EXPECT_EQ(events[i].token, literal[i].token) << round;
            EXPECT_EQ(events[i].continuation, literal[i].continuation) << round;
        }
    }
}

}  // namespace
}  // namespace tonquill
