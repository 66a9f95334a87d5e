/*
 * Checks the two orderings applied to rendered notes: the legato merge across slot boundaries and
 * the run-based note sort. literalLegatoMerge is a plain quadratic reference. Each worked example
 * must come out the same from mergeLegatoRenderedNotes and from the reference, and 300 random
 * phrases must come out identical from both. The sort cases fix how notes whose starts lie within
 * 0.0001 group into runs and how each run is ordered.
 */
#include "tonquill/performance/rendered_note_order.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace tonquill {
namespace {

using Notes = std::vector<RenderedPerformanceNote>;

// The merge exactly as stated: per boundary, scan the list front to back; search the whole
// list for each candidate's predecessor.
void literalLegatoMerge(Notes& notes, std::vector<double> const& boundaries) {
    // Boundaries are handled in the given order. A note lengthened at one boundary can then serve
    // as the predecessor at the next, which is how a pitch held through three slots ends up as one
    // note.
    for (double const b : boundaries) {
        std::size_t i = 0;
        // i is not advanced after an erase, because the following note moves into position i.
        while (i < notes.size()) {
            RenderedPerformanceNote const n = notes[i];
            // Candidates are matched on hitStartBeats, not startBeats. A strummed note starting at
            // 4.05 but hit at 4.0 still counts for boundary 4.0.
            if (std::fabs(n.hitStartBeats - b) > 0.0001) {
                ++i;
                continue;
            }
            std::size_t best = notes.size();
            for (std::size_t j = 0; j < notes.size(); ++j) {
                auto const& p = notes[j];
                // A predecessor has the same pitch, starts more than 0.0001 before the boundary
                // and ends within 0.0001 of it. A note ending at 2.0 therefore cannot absorb one
                // hit at 4.0.
                if (p.pitch != n.pitch || !(p.startBeats < b - 0.0001) ||
                    !(std::fabs(p.startBeats + p.durationBeats - b) <= 0.0001)) {
                    continue;
                }
                // The strict > keeps the earliest-listed note among predecessors with equal
                // starts. In the tie case, starts 1.0, 2.0 and 2.0 all end at 4.0, and the first
                // 2.0 note wins with length max(2, 4+1-2) = 3.
                if (best == notes.size() || p.startBeats > notes[best].startBeats) best = j;
            }
            if (best == notes.size()) {
                ++i;
                continue;
            }
            auto& p = notes[best];
            // max keeps a longer predecessor: 4.00005 beats against 4.0+0.00001-0 = 4.00001 stays
            // 4.00005. The predecessor keeps its own velocity; the candidate's velocity is dropped
            // with it.
            p.durationBeats = std::max(p.durationBeats, n.startBeats + n.durationBeats - p.startBeats);
            notes.erase(notes.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
}

// Exact comparison of every field, hit start included, in list order. Both merges must agree to
// the bit and keep the same order.
bool sameNotes(Notes const& a, Notes const& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].pitch != b[i].pitch || a[i].startBeats != b[i].startBeats ||
            a[i].durationBeats != b[i].durationBeats || a[i].velocity != b[i].velocity ||
            a[i].hitStartBeats != b[i].hitStartBeats) {
            return false;
        }
    }
    return true;
}

TEST(LegatoMerge, WorkedExamples) {
    struct Case {
        char const* name;
        Notes notes;
        std::vector<double> boundaries;
        Notes merged;
    };
    Case const cases[] = {
        {"two slots of pitch 60 become one note",
         {{60, 0.0, 4.0, 100, 0.0}, {64, 0.0, 4.0, 100, 0.0}, {60, 4.0, 4.0, 90, 4.0}, {67, 4.0, 4.0, 90, 4.0}},
         {4.0},
         {{60, 0.0, 8.0, 100, 0.0}, {64, 0.0, 4.0, 100, 0.0}, {67, 4.0, 4.0, 90, 4.0}}},
        {"a strummed note 0.05 after the boundary still merges and sets the end",
         {{60, 0.0, 4.0, 100, 0.0}, {60, 4.05, 3.95, 80, 4.0}},
         {4.0},
         {{60, 0.0, 8.0, 100, 0.0}}},
        {"held through three slots",
         {{60, 0.0, 2.0, 100, 0.0}, {60, 2.0, 2.0, 100, 2.0}, {60, 4.0, 2.0, 100, 4.0}},
         {2.0, 4.0},
         {{60, 0.0, 6.0, 100, 0.0}}},
        {"never across a rest",
         {{60, 0.0, 2.0, 100, 0.0}, {60, 4.0, 2.0, 100, 4.0}},
         {2.0, 4.0},
         {{60, 0.0, 2.0, 100, 0.0}, {60, 4.0, 2.0, 100, 4.0}}},
        {"repeats inside a slot stay apart",
         {{60, 0.0, 1.0, 100, 0.0}, {60, 1.0, 1.0, 100, 1.0}},
         {2.0},
         {{60, 0.0, 1.0, 100, 0.0}, {60, 1.0, 1.0, 100, 1.0}}},
        {"greatest start wins; on equal starts the first in the list",
         {{60, 1.0, 3.0, 10, 0.0}, {60, 2.0, 2.0, 20, 0.0}, {60, 2.0, 2.0, 30, 0.0}, {60, 4.0, 1.0, 40, 4.0}},
         {4.0},
         {{60, 1.0, 3.0, 10, 0.0}, {60, 2.0, 3.0, 20, 0.0}, {60, 2.0, 2.0, 30, 0.0}}},
        {"a longer predecessor keeps its length",
         {{60, 0.0, 4.00005, 100, 0.0}, {60, 4.0, 0.00001, 50, 4.0}},
         {4.0},
         {{60, 0.0, 4.00005, 100, 0.0}}},
    };
    // Each case runs on its own copy for each implementation, so both start from the same input.
    for (auto const& c : cases) {
        Notes indexed = c.notes;
        mergeLegatoRenderedNotes(indexed, c.boundaries);
        EXPECT_TRUE(sameNotes(indexed, c.merged)) << c.name;
        Notes literal = c.notes;
        literalLegatoMerge(literal, c.boundaries);
        EXPECT_TRUE(sameNotes(literal, c.merged)) << c.name << " (literal)";
    }
}

TEST(LegatoMerge, IndexedMergeMatchesLiteralMergeOnRandomPhrases) {
    std::mt19937 random(20261214);
    // The fixed seed makes every round, and any failing round number, reproducible.
    for (int round = 0; round < 300; ++round) {
        // A coarse grid of starts and lengths makes ties, shared ends and equal starts common.
        std::size_t const slots = 2 + random() % 6;
        std::vector<double> boundaries;
        for (std::size_t s = 1; s < slots; ++s) boundaries.push_back(static_cast<double>(s));
        Notes notes;
        std::size_t const count = random() % 60;
        for (std::size_t k = 0; k < count; ++k) {
            // Hits fall on a quarter-beat grid. About one note in four is pushed late by 0.00004
            // or 0.00008, and about one length in five gets 0.00003 extra. Both stay inside the
            // 0.0001 tolerance, so near-boundary matches and lengths that differ slightly are
            // common.
            double const hit = static_cast<double>(random() % (slots * 4)) * 0.25;
            double const strum = (random() % 4 == 0) ? static_cast<double>(random() % 3) * 0.00004 : 0.0;
            double const length = static_cast<double>(1 + random() % 8) * 0.25 + (random() % 5 == 0 ? 0.00003 : 0.0);
            // Pitches 60 to 62 only, so most candidates have several same-pitch notes to choose
            // from.
            notes.push_back({static_cast<std::int32_t>(60 + random() % 3), hit + strum, length,
                             static_cast<std::int32_t>(1 + random() % 127), hit});
        }
        Notes indexed = notes;
        Notes literal = notes;
        mergeLegatoRenderedNotes(indexed, boundaries);
        literalLegatoMerge(literal, boundaries);
        ASSERT_TRUE(sameNotes(indexed, literal)) << "round " << round;
    }
}

// Starts within 0.0001 of a run's first note form one run. Inside a run, notes order by pitch,
// then by duration, where durations within 0.0001 count as equal, then by velocity ascending. So
// at beat 1.0 the 1.0-beat note (120) comes first, then the 2.00005 and 2.0 notes by velocity: 50,
// then 90.
TEST(RenderedNoteSort, RunsOrderByPitchThenDurationThenVelocity) {
    Notes notes = {
        {64, 0.00005, 1.0, 100, 0.0},  // within 0.0001 of the run start: sorts by pitch
        {60, 0.0, 1.0, 100, 0.0},
        {60, 1.0, 2.00005, 50, 1.0},  // same pitch, durations within 0.0001: by velocity
        {60, 1.0, 2.0, 90, 1.0},
        {60, 1.0, 1.0, 120, 1.0},     // shorter first
        {55, 0.5, 1.0, 100, 0.5},
    };
    sortRenderedNotes(notes);
    std::vector<std::pair<std::int32_t, std::int32_t>> order;
    for (auto const& note : notes) order.emplace_back(note.pitch, note.velocity);
    std::vector<std::pair<std::int32_t, std::int32_t>> const expected = {{60, 100}, {64, 100}, {55, 100},
                                                                         {60, 120}, {60, 50},  {60, 90}};
    EXPECT_EQ(order, expected);
}

TEST(RenderedNoteSort, RunsAreMeasuredFromTheirFirstNote) {
    // 0.0, 0.00008 and 0.00016: the third is more than 0.0001 after the run's first note, so it
    // starts a run of its own even though it is close to the second.
    Notes notes = {{50, 0.00016, 1.0, 100, 0.0}, {70, 0.0, 1.0, 100, 0.0}, {60, 0.00008, 1.0, 100, 0.0}};
    // The run at 0.0 holds 70 and 60, so it sorts to 60, 70. The 0.00016 note alone follows.
    sortRenderedNotes(notes);
    EXPECT_EQ(notes[0].pitch, 60);
    EXPECT_EQ(notes[1].pitch, 70);
    EXPECT_EQ(notes[2].pitch, 50);
}

}  // namespace
}  // namespace tonquill
