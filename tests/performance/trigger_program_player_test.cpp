/*
 * Exercises TriggerProgramPlayer through a fixture holding a heap program and player, a 4096-event
 * buffer and the count that start and render both write. start checks the program and row, then
 * either writes a gesture row's events at once or prepares a rhythm template that render walks
 * phrase by phrase over a beat window. The tests cover start statuses, note tokens, page rotation
 * and overrides, window bounds, legato merging and template limits.
 */
#include "tonquill/performance/trigger_program_player.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "trigger_row_builders.hpp"

namespace tonquill {
namespace {

using testing::chordRow;
using testing::gesturePage;
using testing::rhythmRow;
using testing::rhythmStep;

constexpr std::size_t kCapacity = 4096;

// The program (5.5 MB) and the player (112 KB) live on the heap, as they do inside the host object.
struct TriggerProgramPlayerTest : ::testing::Test {
    std::unique_ptr<TriggerProgram> program = makeEmptyTriggerProgram();
    std::unique_ptr<TriggerProgramPlayer> player = std::make_unique<TriggerProgramPlayer>();
    std::vector<TriggerBeatEvent> events = std::vector<TriggerBeatEvent>(kCapacity);
    std::size_t count = 0;

    // Copies rows into the first program slots; the rest keep makeEmptyTriggerProgram's default
    // rows, which are not chord rows.
    void install(std::vector<TriggerRow> const& rows, double phraseLength = 4.0) {
        program->enabled = true;
        program->phraseLengthBeats = phraseLength;
        for (std::size_t i = 0; i < rows.size(); ++i) program->rows[i] = rows[i];
    }
    int start(std::size_t row, int velocity = 100, std::uint64_t token = 1) {
        return player->start(*program, row, velocity, token, events.data(), events.size(), count);
    }
    // capacity can be set below the buffer size to reach render's overflow path.
    bool render(double from, double through, std::size_t capacity = kCapacity) {
        return player->render(from, through, events.data(), capacity, count);
    }
};

std::uint64_t token(std::uint64_t hit, std::uint64_t note, std::uint64_t phrase, std::uint64_t playback) {
    return triggerNoteToken(hit, note, phrase, playback);
}

TEST(TriggerNoteToken, Example) {
    // Fixed values pin how triggerNoteToken packs hit, note, phrase and playback, so any change to
    // that layout shows up here.
    EXPECT_EQ(token(0, 0, 0, 1), (std::uint64_t{1} << 40) + (1u << 24) + (1u << 8) + 1);
    EXPECT_EQ(token(2, 3, 1, 0), (3u << 8) ^ (2u << 24) ^ 4u);
}

TEST_F(TriggerProgramPlayerTest, StartStatuses) {
    // Before install the program is disabled, and a refused start leaves the player holding no
    // program.
    EXPECT_EQ(start(0), kTriggerStartDisabled);
    EXPECT_EQ(player->program(), nullptr);

    install({chordRow({60, 64, 67})});
    struct Case {
        std::size_t row;
        int velocity;
        int status;
    };
    // Row 128 is past the last row, velocities 0 and 128 fall outside 1..127, and row 1 is still a
    // default row with no chord.
    Case const cases[] = {
        {128, 100, kTriggerStartInvalid}, {0, 0, kTriggerStartInvalid},   {0, 128, kTriggerStartInvalid},
        {1, 100, kTriggerStartNotChordRow}, {0, 1, kTriggerStartStarted}, {0, 127, kTriggerStartStarted},
    };
    for (auto const& c : cases) {
        EXPECT_EQ(start(c.row, c.velocity), c.status) << c.row << " " << c.velocity;
        EXPECT_EQ(player->program() != nullptr, c.status == kTriggerStartStarted);
    }

    program->rows[2] = chordRow({60});
    program->rows[2].pageCount = 9;  // more pages than a row holds
    EXPECT_EQ(start(2), kTriggerStartInvalid);
    // A phrase length of 0.0001 beat is refused, and a refused start leaves count at 0.
    program->phraseLengthBeats = 0.0001;
    EXPECT_EQ(start(0), kTriggerStartInvalid);
    EXPECT_EQ(count, 0u);
}

TEST_F(TriggerProgramPlayerTest, GestureRowEventsWithAndWithoutStepGate) {
    TriggerRow row = chordRow({67, 60, 64});
    // With multipliers 0, 1, 2 and every timing at 0.25, the notes start at 0, 0.25 and 0.5 in
    // page order, not pitch order; without a step gate only note-ons are written.
    row.pages[0].offsetMultiplier = {0.0, 1.0, 2.0};
    row.timing.start = row.timing.mid = row.timing.end = 0.25;
    install({row});
    ASSERT_EQ(start(0, 100, 3), kTriggerStartStarted);
    ASSERT_EQ(count, 3u);
    for (std::size_t i = 0; i < count; ++i) EXPECT_TRUE(events[i].noteOn);
    EXPECT_EQ(events[0].pitch, 67);
    EXPECT_EQ(events[1].beat, 0.25);
    EXPECT_EQ(events[1].token, token(0, 1, 0, 3));

    program->rows[0].gateStep = 1;
    ASSERT_EQ(start(0, 100, 3), kTriggerStartStarted);
    ASSERT_EQ(count, 6u);
    // 67 on at 0, off at 0.25 with 60 on; 60 off and 64 on at 0.5; 64 sounds to the phrase end.
    struct Expected {
        double beat;
        std::uint8_t pitch;
        bool noteOn;
    };
    Expected const expected[] = {{0.0, 67, true},  {0.25, 67, false}, {0.25, 60, true},
                                 {0.5, 60, false}, {0.5, 64, true},   {4.0, 64, false}};
    for (std::size_t i = 0; i < count; ++i) {
        EXPECT_EQ(events[i].beat, expected[i].beat) << i;
        EXPECT_EQ(events[i].pitch, expected[i].pitch) << i;
        EXPECT_EQ(events[i].noteOn, expected[i].noteOn) << i;
    }
    // A note-off carries the token of its note-on, so the pair shares one token.
    EXPECT_EQ(events[0].token, events[1].token);

    // Six events do not fit in five slots: start is refused, count is reset to 0 and the player
    // drops the program held since the previous start.
    EXPECT_EQ(player->start(*program, 0, 100, 3, events.data(), 5, count), kTriggerStartInvalid);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(player->program(), nullptr);
}

TEST_F(TriggerProgramPlayerTest, GesturePagesRotateUnlessOverridden) {
    TriggerRow row = chordRow({60}, 4.0, 3);
    row.pages[1] = gesturePage({62});
    row.pages[2] = gesturePage({64});
    install({row});
    // Page 2 exists, but pageCount 2 limits the rotation to pages 0 and 1, so three starts give
    // 60, 62, 60.
    program->rows[0].pageCount = 2;
    std::vector<int> pitches;
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(start(0), kTriggerStartStarted);
        pitches.push_back(events[0].pitch);
    }
    EXPECT_EQ(pitches, (std::vector<int>{60, 62, 60}));

    program->rows[0].pageCount = 3;
    // With three pages, override 5 is accepted and plays pitch 64 of page index 2. The rotation
    // counter stays still while an override is set; 8 and -2 are refused and leave 5 in place.
    ASSERT_TRUE(player->setPageOverride(5));
    std::uint64_t const counter = player->pageCounter();
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(start(0), kTriggerStartStarted);
        EXPECT_EQ(events[0].pitch, 64);
    }
    EXPECT_EQ(player->pageCounter(), counter);
    EXPECT_FALSE(player->setPageOverride(8));
    EXPECT_FALSE(player->setPageOverride(-2));
    EXPECT_EQ(player->pageOverride(), 5);

    // Another generation starts the rotation at page 0 again.
    ASSERT_TRUE(player->setPageOverride(-1));
    program->generation = 9;
    ASSERT_EQ(start(0), kTriggerStartStarted);
    EXPECT_EQ(events[0].pitch, 60);
}

TEST_F(TriggerProgramPlayerTest, RhythmWindowsWalkPhrases) {
    // start writes nothing for a rhythm row; render produces the one-beat hits at beats 0 and 2 of
    // each 4-beat phrase.
    install({rhythmRow({60}, 2, 4.0, 4.0, 1.0)});  // hits at 0 and 2, one beat each, L = 4
    ASSERT_EQ(start(0, 100, 2), kTriggerStartStarted);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(player->phraseLengthBeats(), 4.0);

    struct Case {
        double from;
        double through;
        std::vector<double> beats;
        std::vector<std::uint64_t> phrases;
    };
    // Windows are half-open: [0, 4) holds the on at 0, off at 1, on at 2 and off at 3, while the
    // on at 4 belongs to phrase 1 and to the next window.
    Case const cases[] = {
        {0, 4, {0, 1, 2, 3}, {0, 0, 0, 0}},
        {4, 8, {4, 5, 6, 7}, {1, 1, 1, 1}},
        {8, 12, {8, 9, 10, 11}, {2, 2, 2, 2}},
        {2.5, 4.5, {3, 4}, {0, 1}},  // a note-off from the earlier phrase, then a note-on
    };
    for (auto const& c : cases) {
        ASSERT_TRUE(render(c.from, c.through));
        ASSERT_EQ(count, c.beats.size()) << c.from;
        for (std::size_t i = 0; i < count; ++i) {
            EXPECT_EQ(events[i].beat, c.beats[i]);
            // The hit follows from the beat's place in its phrase: beat 7 in phrase 1 lies 3 beats
            // in, which is at least 2, so it is hit 1.
            std::uint64_t const hit = events[i].beat - 4.0 * static_cast<double>(c.phrases[i]) >= 2.0 ? 1 : 0;
            EXPECT_EQ(events[i].token, token(hit, 0, c.phrases[i], 2)) << c.from << " " << i;
        }
    }

    // A reversed window and a negative start are refused; [0, 8) holds 8 events, so a capacity of
    // 7 fails and leaves count at 0.
    EXPECT_FALSE(render(4, 3));
    EXPECT_EQ(count, 0u);
    EXPECT_FALSE(render(-1, 3));
    EXPECT_FALSE(render(0, 8, 7));  // eight events do not fit into seven
    EXPECT_EQ(count, 0u);
    EXPECT_FALSE(render(1e300, 2e300));  // phrase indices beyond 2^53
    EXPECT_FALSE(render(0, 1e12));       // more phrases than the buffer could ever hold
    // An empty window [4, 4) succeeds and writes no events.
    EXPECT_TRUE(render(4, 4));
    EXPECT_EQ(count, 0u);

    // After stop, render is refused and the playback token reads 0.
    player->stop();
    EXPECT_FALSE(render(0, 4));
    EXPECT_EQ(player->playbackToken(), 0u);
}

TEST_F(TriggerProgramPlayerTest, RenderRefusesGesturePlayback) {
    install({chordRow({60})});
    ASSERT_EQ(start(0), kTriggerStartStarted);
    // A chord row without rhythm plays only through start, so render is refused.
    EXPECT_FALSE(render(0, 4));
    EXPECT_EQ(count, 0u);
}

TEST_F(TriggerProgramPlayerTest, LegatoMergesNoteOffAndNoteOnOfOnePitch) {
    TriggerRow row = chordRow({60}, 4.0);
    row.rhythmic = 1;
    row.stepCount = 2;
    // The first note ends at 2.0 and the second starts at 2.00005, within the simultaneity
    // tolerance, so the window [1, 2.5) holds one off and one on of pitch 60.
    row.steps[0] = rhythmStep(0.0, {60}, 2.0);
    row.steps[1] = rhythmStep(2.00005, {60}, 1.0);
    install({row});
    for (bool const legato : {true, false}) {
        program->legato = legato;
        ASSERT_EQ(start(0), kTriggerStartStarted);
        ASSERT_TRUE(render(1.0, 2.5));
        if (legato) {
            ASSERT_EQ(count, 1u);
            EXPECT_TRUE(events[0].noteOn && events[0].continuation);
        } else {
            ASSERT_EQ(count, 2u);
            EXPECT_FALSE(events[0].noteOn);
            EXPECT_TRUE(events[1].noteOn && !events[1].continuation);
        }
    }
}

TEST_F(TriggerProgramPlayerTest, TemplateLimits) {
    // 16 hits of 16 notes per 4-beat cycle fill 256 spans a cycle: 9 cycles overflow 2048.
    TriggerRow full = chordRow({60}, 36.0);
    full.rhythmic = 1;
    full.stepCount = 16;
    for (std::size_t k = 0; k < 16; ++k) {
        full.steps[k] = rhythmStep(0.25 * static_cast<double>(k),
                                   {48, 50, 52, 53, 55, 57, 59, 60, 62, 64, 65, 67, 69, 71, 72, 74}, 0.25);
    }
    install({full, full}, 72.0);
    program->retriggerOnBlock = true;
    program->rows[1].slotDurationBeats = 32.0;
    // Row 0's 36-beat slot is 9 cycles, 2304 spans, and is refused without setting a playback
    // token; row 1's 32 beats are 8 cycles, exactly 2048 spans.
    EXPECT_EQ(start(0), kTriggerStartInvalid);
    EXPECT_EQ(player->playbackToken(), 0u);
    ASSERT_EQ(start(1), kTriggerStartStarted);
    EXPECT_EQ(player->rhythmTemplateCount(), 2048u);

    // A 1e7-beat slot with retrigger would repeat its cycle 2.5 million times; without retrigger
    // the phrase is one cycle and plays.
    program->rows[2] = rhythmRow({60}, 4, 4.0, 1e7, 0.5);
    EXPECT_EQ(start(2), kTriggerStartInvalid);
    program->retriggerOnBlock = false;
    EXPECT_EQ(start(2), kTriggerStartStarted);
    EXPECT_EQ(player->rhythmTemplateCount(), 4u);

    // A hand-made cycle of 0.0002 beat would make millions of silent hit visits.
    program->retriggerOnBlock = true;
    // 16 beats of a 0.0002-beat cycle are 80,000 cycles, 1.28 million visits to its 16 hits.
    program->rows[2] = rhythmRow({60}, 16, 0.0002, 16.0, 0.00001);
    EXPECT_EQ(start(2), kTriggerStartInvalid);
}

}  // namespace
}  // namespace tonquill
