/*
 * Checks the voicer port solver three ways: against a plain dynamic-programming search written out
 * here, through the exact debug and performance lines it emits, and through session reuse, which
 * must reuse unchanged leading chords yet always give the answer of a cold solve. The
 * parameterised fixture runs each test twice, the second time holding a
 * `detail::LazyListSizeScope` of 0 for the whole test. SetUp clears the solver caches and switches
 * both logs off, so tests that switch logging on see only their own lines and can expect cache
 * misses. Tests that read a log consume it first, so lines from earlier solves don't mix in.
 */
#include "tonquill/voicing/solver/search/voicer_port.hpp"

#include <gtest/gtest.h>

#include <optional>

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <numeric>
#include <random>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include "tonquill/document/perf_log.hpp"
#include "tonquill/theory/chord.hpp"
#include "tonquill/voicing/progression/voice_lead_style_profile.hpp"
#include "tonquill/voicing/solver/base/cache.hpp"
#include "tonquill/voicing/solver/enumerate/candidates.hpp"
#include "tonquill/voicing/solver/score/scoring.hpp"
#include "tonquill/voicing/solver/base/test_hooks_detail.hpp"
#include "../voicing_test_support.hpp"

namespace tonquill {
namespace {

using Voicings = std::vector<std::vector<int>>;

std::vector<Chord> chordsOf(std::vector<char const*> const& texts) {
    std::vector<Chord> chords;
    for (char const* text : texts) {
        auto chord = Chord::parse(text);
        EXPECT_TRUE(chord.has_value()) << text;
        // A failed parse records a test failure but still pushes a default Chord, so the result
        // always has one entry per text and indices stay aligned with the input.
        chords.push_back(chord.value_or(Chord{}));
    }
    return chords;
}

// The options voice leading derives from `anchor` for a segment of `chords`, bass changes allowed.
VoicerPortOptions segmentOptions(std::vector<int> const& anchor, VoicingStyle style,
                                 std::vector<char const*> const& chords) {
    return voiceLeadSegmentOptions(anchor, chordsOf(chords), style, true);
}

// The options of the C-major example: grid -2..1, floor 43, ceiling 59, any span.
VoicerPortOptions triadOptions(VoicingStyle style = VoicingStyle::Closed) {
    auto options = segmentOptions({48, 52, 55}, style, {"C"});
    options.minSpan = 0;
    options.maxSpan = 127;
    return options;
}

std::string solveThrows(std::vector<Chord> const& chords, VoicerPortOptions const& options,
                        FixedVoicings const& fixed, VoicerPortSessionState* session = nullptr) {
    // Only std::runtime_error is caught and turned into its message; any other exception escapes
    // and fails the test, and a normal return gives "no error".
    try {
        voiceWithVoicerPort(chords, options, fixed, session);
    } catch (std::runtime_error const& error) {
        return error.what();
    }
    return "no error";
}

// The search written out plainly: every predecessor in index order unless more than 160, in which
// case the best 160 best first with the stated early stop. No bound is used otherwise.
Voicings literalSolve(std::vector<Chord> const& chords, VoicerPortOptions const& options,
                      FixedVoicings const& fixed, bool earlyStop = true) {
    // The candidate lists come from the same enumeration the solver uses, so any difference in the
    // result can only come from the search.
    auto lists = enumerateVoicerPortCandidates(chords, options, fixed);
    VoiceLeadScorer scorer(options);
    auto& caches = voicerPortThreadCaches();  // roughness values are the same from any cache
    std::vector<ScoringChordTraits> traits;
    for (auto const& chord : chords) traits.push_back(voicerPortChordTraits(chord));
    // Returns indices ordered by descending value; stable_sort keeps ties in index order, so
    // values {2, 5, 5} give {1, 2, 0}.
    auto const bestFirst = [](std::vector<double> const& values) {
        std::vector<std::size_t> order(values.size());
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return values[a] > values[b]; });
        return order;
    };

    std::vector<std::vector<double>> unary(chords.size());
    for (std::size_t t = 0; t < chords.size(); ++t) {
        for (auto const& v : lists[t]) unary[t].push_back(scorer.unary(v, traits[t], caches));
        // Lists over 500 keep the 500 with the best unary scores, reordered best first; unary is
        // rebuilt in the same order so position i of both still names the same candidate.
        if (lists[t].size() > 500) {
            auto order = bestFirst(unary[t]);
            order.resize(500);
            Voicings kept;
            std::vector<double> keptUnary;
            for (auto i : order) {
                kept.push_back(lists[t][i]);
                keptUnary.push_back(unary[t][i]);
            }
            lists[t] = kept;
            unary[t] = keptUnary;
        }
    }
    using enum ScoreFeature;
    auto const& c = scorer.coefficients();
    // The early stop below treats this as the most a transition can add: 14 times the positive
    // part of the NoteCountChange coefficient plus the positive part of HiddenOctave, so
    // coefficients 0.2 and 1.0 give 3.8, and negative ones add nothing.
    double const bound = 14 * std::max(coefficient(c, NoteCountChange), 0.0) + std::max(coefficient(c, HiddenOctave), 0.0);
    std::vector<std::vector<double>> score(chords.size());
    std::vector<std::vector<int>> back(chords.size());
    // The first chord has no predecessor, so its score is its unary score and its back pointers
    // are -1.
    score[0] = unary[0];
    back[0].assign(lists[0].size(), -1);
    for (std::size_t t = 1; t < chords.size(); ++t) {
        std::size_t const n = lists[t - 1].size();
        std::vector<std::size_t> predecessors(n);
        std::iota(predecessors.begin(), predecessors.end(), 0);
        // With 160 or fewer predecessors all are scanned in index order; above that, only the best
        // 160 by score are scanned, best first.
        if (n > 160) {
            predecessors = bestFirst(score[t - 1]);
            predecessors.resize(160);
        }
        // Starting at minus infinity lets any finite total win; a NaN total never compares
        // greater, so such an entry keeps back pointer -1.
        score[t].assign(lists[t].size(), -std::numeric_limits<double>::infinity());
        back[t].assign(lists[t].size(), -1);
        for (std::size_t j = 0; j < lists[t].size(); ++j) {
            double const u = unary[t][j];
            for (auto p : predecessors) {
                double const s = score[t - 1][p];
                // Predecessors arrive in descending score order, so once bound + u + s cannot beat
                // the current best, no later one can either; the check applies only to the
                // best-first scan of more than 160 predecessors.
                if (earlyStop && n > 160 && bound + u + s <= score[t][j]) break;
                // The grouping (u + s) first and the transition second fixes the floating-point
                // rounding of the total, which decides ties between candidates.
                double const total = (u + s) + scorer.transition(lists[t - 1][p], lists[t][j], traits[t - 1], traits[t]);
                // A strict comparison keeps the first predecessor that reaches the best total, so
                // ties go to the earlier one in scan order.
                if (total > score[t][j]) {
                    score[t][j] = total;
                    back[t][j] = static_cast<int>(p);
                }
            }
        }
    }
    Voicings result(chords.size());
    auto const& last = score.back();
    // max_element returns the first maximum, so a tie in the last row picks the lowest index.
    std::size_t index = static_cast<std::size_t>(std::max_element(last.begin(), last.end()) - last.begin());
    // The `t-- > 0` form visits t down to 0 without wrapping the unsigned counter.
    for (std::size_t t = chords.size(); t-- > 0;) {
        result[t] = lists[t][index];
        if (t > 0) index = static_cast<std::size_t>(back[t][index]);
    }
    return result;
}

// Every solve test runs twice: as the solver chooses, and with rows always worked out on demand
// (the on-demand search otherwise skips the small lists most of these tests use).
class VoicerPortSolveTest : public ::testing::TestWithParam<bool> {
protected:
    // A true parameter holds a LazyListSizeScope of 0 for the test's life; clearing the caches
    // makes the cold-cache debug lines predictable, and the logs start off.
    void SetUp() override {
        if (GetParam()) m_alwaysOnDemand.emplace(0);
        clearVoicerPortCaches();
        setVoicerPortDebugEnabled(false);
        setTonquillPerfLogEnabled(false);
    }
    // Switching the logs off again keeps a test that stops early from leaving logging on for the
    // next one.
    void TearDown() override {
        setVoicerPortDebugEnabled(false);
        setTonquillPerfLogEnabled(false);
    }

    // Empty unless the parameter is true; the scope ends when the fixture is destroyed, after
    // TearDown.
    std::optional<detail::LazyListSizeScope> m_alwaysOnDemand;

    // Ninth and thirteenth chords in many keys: long candidate lists in every style.
    static std::vector<char const*> const& richChordPool() {
        // Built once on first use and shared by every test that draws random chords.
        static std::vector<char const*> const pool = {"Cmaj9", "Am9", "Dm9", "G13", "Em7", "A7b9", "Fmaj7", "Bb7",
                                                      "Ebmaj7", "Ab9", "Db7", "Gm7", "C7b9", "F#m7b5", "B7", "E9"};
        return pool;
    }

    static Voicings coldSolve(std::vector<Chord> const& chords, VoicerPortOptions const& options,
                              FixedVoicings const& fixed = {}) {
        // Clearing the caches and passing no session gives the reference answer that every cached
        // or reused solve must match.
        clearVoicerPortCaches();
        return voiceWithVoicerPort(chords, options, fixed, nullptr);
    }

    // The solve's performance line, which also tells the reused prefix.
    static std::string perfLine(std::vector<Chord> const& chords, VoicerPortOptions const& options,
                                FixedVoicings const& fixed, VoicerPortSessionState* session) {
        // Consuming right after enabling throws away older lines, so what follows belongs to this
        // solve; anything but exactly one line yields "", which prefixOf turns into -1.
        setTonquillPerfLogEnabled(true);
        consumeTonquillPerfLog();
        voiceWithVoicerPort(chords, options, fixed, session);
        auto lines = consumeTonquillPerfLog();
        setTonquillPerfLogEnabled(false);
        return lines.size() == 1 ? lines[0] : "";
    }

    static int prefixOf(std::string const& line) {
        std::smatch match;
        // The spaces on both sides make prefix match only as a whole field with more fields after
        // it; no match gives -1.
        static std::regex const pattern(" prefix=([0-9]+) ");
        return std::regex_search(line, match, pattern) ? std::stoi(match[1]) : -1;
    }
};

// ---------------------------------------------------------------------------------------------
// Basic contract

TEST_P(VoicerPortSolveTest, EmptyRunReturnsNothingAndTouchesNothing) {
    // Both logs are on so that their emptiness afterwards shows the empty run wrote nothing.
    setVoicerPortDebugEnabled(true);
    setTonquillPerfLogEnabled(true);
    VoicerPortSessionState session;
    EXPECT_TRUE(voiceWithVoicerPort({}, triadOptions(), {}, &session).empty());
    EXPECT_TRUE(consumeVoicerPortDebugLog().empty());
    EXPECT_TRUE(consumeTonquillPerfLog().empty());
    // The session stays as constructed: not valid and with no cache.
    EXPECT_FALSE(session.valid);
    EXPECT_EQ(session.cache, nullptr);
}

TEST_P(VoicerPortSolveTest, FixedListOfWrongLengthFailsBeforeAnyCandidate) {
    setVoicerPortDebugEnabled(true);
    auto const chords = chordsOf({"C", "F", "G"});
    // Two fixed entries for three chords must fail, and the empty candidate cache shows the check
    // runs before any enumeration.
    FixedVoicings const fixed(2);
    EXPECT_EQ(solveThrows(chords, triadOptions(), fixed), "fixedChords must be empty or match chords length");
    EXPECT_TRUE(consumeVoicerPortDebugLog().empty());
    EXPECT_EQ(voicerPortCandidateCacheSize(), 0u);
}

TEST_P(VoicerPortSolveTest, OneChordTakesTheBestUnaryCandidate) {
    for (auto style : {VoicingStyle::Closed, VoicingStyle::Split, VoicingStyle::KennyBarron}) {
        auto const chords = chordsOf({"Dm7"});
        auto const options = voiceLeadSegmentOptions({50, 53, 57, 60}, chords, style, true);
        // The expected choice is the first candidate with the highest unary score, the same tie
        // rule the plain search uses.
        auto const list = enumerateVoicerPortCandidates(chords, options, {})[0];
        VoicerPortCacheState caches;
        std::size_t best = 0;
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (voicerPortUnaryScore(list[i], chords[0], options, caches) >
                voicerPortUnaryScore(list[best], chords[0], options, caches)) {
                best = i;
            }
        }
        EXPECT_EQ(voiceWithVoicerPort(chords, options, {}, nullptr), Voicings{list[best]});
    }
}

TEST_P(VoicerPortSolveTest, FixedVoicingsComeBackAsGiven) {
    // Fixed voicings come from requests unchecked: unsorted, empty, very long, extreme notes.
    std::vector<int> twenty;
    for (int i = 0; i < 20; ++i) twenty.push_back(40 + 2 * i);
    // INT_MIN and INT_MAX, repeated and unsorted, test that fixed notes are passed through and
    // never used as ordinary pitches.
    std::vector<int> const extreme = {INT_MAX, INT_MIN, 0, INT_MAX};
    // Each fixed voicing must come back element for element, including the unsorted, empty and
    // extreme ones.
    FixedVoicings const fixed = {std::vector<int>{67, 60, 64}, twenty, std::vector<int>{}, extreme, twenty};
    auto const chords = chordsOf({"C", "F", "G", "C7", "F"});
    Voicings const expected = {{67, 60, 64}, twenty, {}, extreme, twenty};
    EXPECT_EQ(voiceWithVoicerPort(chords, triadOptions(VoicingStyle::Split), fixed, nullptr), expected);
}

TEST_P(VoicerPortSolveTest, LongAndExtremeFixedVoicingsSteerTheirNeighbours) {
    std::vector<int> fourteen;
    for (int i = 0; i < 14; ++i) fourteen.push_back(36 + 3 * i);
    auto const chords = chordsOf({"C", "Am", "F", "G", "C"});
    auto const options = triadOptions(VoicingStyle::Shell);
    // The fixed middle chord is fourteen notes, two extreme notes or empty; its free neighbours
    // must match what the plain search picks around it.
    for (auto const& middle : {fourteen, std::vector<int>{INT_MIN, INT_MAX}, std::vector<int>{}}) {
        FixedVoicings fixed(chords.size());
        fixed[2] = middle;
        auto const result = voiceWithVoicerPort(chords, options, fixed, nullptr);
        EXPECT_EQ(result[2], middle);
        EXPECT_EQ(result, literalSolve(chords, options, fixed));
    }
}

TEST_P(VoicerPortSolveTest, FixedChordInTheMiddleChangesItsNeighbours) {
    auto const chords = chordsOf({"C", "F", "G"});
    auto const options = triadOptions();
    auto const free = voiceWithVoicerPort(chords, options, {}, nullptr);
    FixedVoicings fixed(3);
    fixed[1] = std::vector<int>{41, 45, 48};
    auto const steered = voiceWithVoicerPort(chords, options, fixed, nullptr);
    EXPECT_EQ(steered[1], (std::vector<int>{41, 45, 48}));
    // The free solve must differ at the fixed position, otherwise fixing it would prove nothing
    // about steering.
    EXPECT_NE(free[1], steered[1]);
    EXPECT_EQ(steered, literalSolve(chords, options, fixed));
}

TEST_P(VoicerPortSolveTest, MatchesThePlainSearchInEveryStyle) {
    // The solver's bounded scans must give exactly what the plain search gives, for lists of at
    // most 160 candidates, of 161 to 500, and of more than 500 (cut to 500).
    std::vector<char const*> const pool = {"Cmaj7", "Dm7", "G7", "Am9", "Fmaj9", "E7b9", "Bm7b5", "C6", "Gsus4", "Db9"};
    std::mt19937 random(3);
    std::uniform_int_distribution<std::size_t> pick(0, pool.size() - 1);
    std::vector<std::vector<int>> const anchors = {{48, 52, 55, 59}, {48, 55, 64, 71, 74}, {50, 53, 57, 60, 64}};
    std::vector<int> rawSizes;
    setVoicerPortDebugEnabled(true);
    for (auto style : test_support::allVoicingStyles()) {
        for (auto const& anchor : anchors) {
            std::vector<char const*> texts;
            for (int i = 0; i < 3; ++i) texts.push_back(pool[pick(random)]);
            auto const chords = chordsOf(texts);
            // Options derive from the whole pool, so their range fits every chord the random draw
            // can pick.
            auto const options = segmentOptions(anchor, style, pool);  // the widest chord the pool can draw
            EXPECT_EQ(voiceWithVoicerPort(chords, options, {}, nullptr), literalSolve(chords, options, {}))
                << "style " << static_cast<int>(style) << " anchor size " << anchor.size();
            for (auto const& line : consumeVoicerPortDebugLog()) {
                std::smatch match;
                // The raw list sizes from the debug lines show which size bands the draws actually
                // reached.
                if (std::regex_search(line, match, std::regex(" raw=([0-9]+) "))) rawSizes.push_back(std::stoi(match[1]));
            }
        }
    }
    // The random draws must cover all three bands, or the comparison above has not tested every
    // scan path.
    EXPECT_TRUE(std::any_of(rawSizes.begin(), rawSizes.end(), [](int n) { return n <= 160; }));
    EXPECT_TRUE(std::any_of(rawSizes.begin(), rawSizes.end(), [](int n) { return n > 160 && n <= 500; }));
    EXPECT_TRUE(std::any_of(rawSizes.begin(), rawSizes.end(), [](int n) { return n > 500; }));
}

TEST_P(VoicerPortSolveTest, MatchesThePlainSearchWithRecurringChordsAndUnusualWeights) {
    // Recurring chords share their scored lists; weights that reward roughness, top motion or
    // voice-leading distance leave the solver no bounds, so it must scan everything.
    auto const chords = chordsOf({"Dm7", "G7", "Dm7", "G7", "Cmaj7", "Dm7"});
    auto options = voiceLeadSegmentOptions({48, 55, 64, 71, 74}, chords, VoicingStyle::KennyBarron, true);
    EXPECT_EQ(voiceWithVoicerPort(chords, options, {}, nullptr), literalSolve(chords, options, {}));

    struct Unusual {
        char const* name;
        std::size_t feature;
        double weight;
    };
    for (auto const& unusual : {Unusual{"rough is good", 7, -1.0}, Unusual{"distance is good", 11, -0.5},
                                Unusual{"leaps are good", 8, -2.0}}) {
        // Options are rebuilt for each case so that only one feature weight differs from the
        // defaults.
        options = voiceLeadSegmentOptions({48, 52, 55, 59, 62}, chords, VoicingStyle::Split, true);
        // The feature is chosen by index, with mask 0xFF so the weight applies under every style
        // bit.
        options.featureWeights[unusual.feature] = {unusual.weight, 0xFF};
        EXPECT_EQ(voiceWithVoicerPort(chords, options, {}, nullptr), literalSolve(chords, options, {})) << unusual.name;
    }
}

TEST_P(VoicerPortSolveTest, EarlyStopStaysExactBeforeALongFixedVoicing) {
    // A fixed voicing of many notes after a wide list changes the note count by more than the usual
    // bound allows for; the scan of the best 160 must still find what a full scan of them finds.
    std::vector<int> wide;
    for (int i = 0; i < 30; ++i) wide.push_back(36 + 2 * i);
    auto const chords = chordsOf({"Cmaj7", "Am9", "Dm9", "G13"});
    auto const options = voiceLeadSegmentOptions({48, 55, 64, 71, 74}, chords, VoicingStyle::Split, true);
    FixedVoicings fixed(chords.size());
    fixed[3] = wide;
    auto const result = voiceWithVoicerPort(chords, options, fixed, nullptr);
    EXPECT_EQ(result.back(), wide);
    // The comparison is with early stop switched off: a full scan of the best 160 predecessors.
    EXPECT_EQ(result, literalSolve(chords, options, fixed, false));
}

TEST_P(VoicerPortSolveTest, ProblemsOfEnumerationAbortTheSolve) {
    auto options = triadOptions(VoicingStyle::Shell);
    // A two-note limit on three-note chords in Shell style must fail with the enumeration's own
    // message.
    options.maxNotes = 2;
    EXPECT_EQ(solveThrows(chordsOf({"C", "F"}), options, {}),
              "cannot voice this chord with requested maxNotes without omitting pitch classes");
    options = triadOptions(VoicingStyle::Shell);
    // A span fixed at 120 leaves no legal candidate, so the solve must fail rather than return
    // something.
    options.minSpan = 120;
    options.maxSpan = 120;
    EXPECT_EQ(solveThrows(chordsOf({"C", "F"}), options, {}), "no legal revoicings found");
}

TEST_P(VoicerPortSolveTest, UnorderableScoresStillBacktrackWithinTheLists) {
    // A NaN scale makes every score NaN, so no predecessor is ever accepted; the backtrack must
    // not follow the missing back pointers outside the lists.
    auto options = triadOptions();
    // A NaN scale turns every score NaN, so every comparison against it is false.
    options.middleScale = std::numeric_limits<double>::quiet_NaN();
    auto const chords = chordsOf({"C", "F", "G", "C"});
    auto const lists = enumerateVoicerPortCandidates(chords, options, {});
    auto const result = voiceWithVoicerPort(chords, options, {}, nullptr);
    ASSERT_EQ(result.size(), chords.size());
    for (std::size_t t = 0; t < chords.size(); ++t) {
        // Each chosen voicing must be a member of that chord's candidate list.
        EXPECT_NE(std::find(lists[t].begin(), lists[t].end(), result[t]), lists[t].end()) << t;
    }
}

// ---------------------------------------------------------------------------------------------
// Debug and performance lines

struct DebugRun {
    // Label used in failure messages.
    char const* name;
    // Whether the run passes the shared session or none.
    bool withSession;
    // The three chord lines expected from this run.
    std::vector<std::string> chordLines;
};

TEST_P(VoicerPortSolveTest, DebugLinesTellWhereCandidatesCameFrom) {
    setVoicerPortDebugEnabled(true);
    auto const chords = chordsOf({"C", "G/B", "C"});
    auto const options = triadOptions();
    VoicerPortSessionState session;
    // The runs share one session and the thread caches in this order, so each expects what the
    // earlier ones left: chord[2] hits because it repeats chord[0], a fresh session misses again,
    // and a second session run reports retained.
    std::vector<DebugRun> const runs = {
        {"cold thread caches", false,
         {"AVL chord[0] Cmaj unique=3 min=3 max=3 raw=8 cache=miss",
          "AVL chord[1] Gmaj/B unique=3 min=3 max=3 raw=1 cache=miss",
          "AVL chord[2] Cmaj unique=3 min=3 max=3 raw=8 cache=hit"}},
        {"warm thread caches", false,
         {"AVL chord[0] Cmaj unique=3 min=3 max=3 raw=8 cache=hit",
          "AVL chord[1] Gmaj/B unique=3 min=3 max=3 raw=1 cache=hit",
          "AVL chord[2] Cmaj unique=3 min=3 max=3 raw=8 cache=hit"}},
        {"fresh session caches", true,
         {"AVL chord[0] Cmaj unique=3 min=3 max=3 raw=8 cache=miss",
          "AVL chord[1] Gmaj/B unique=3 min=3 max=3 raw=1 cache=miss",
          "AVL chord[2] Cmaj unique=3 min=3 max=3 raw=8 cache=hit"}},
        {"session reuse", true,
         {"AVL chord[0] Cmaj unique=3 min=3 max=3 raw=8 cache=retained",
          "AVL chord[1] Gmaj/B unique=3 min=3 max=3 raw=1 cache=retained",
          "AVL chord[2] Cmaj unique=3 min=3 max=3 raw=8 cache=retained"}},
    };
    std::regex const solveLine("AVL solve chords=3 gen_ms=[0-9]+ total_ms=[0-9]+");
    for (auto const& run : runs) {
        voiceWithVoicerPort(chords, options, {}, run.withSession ? &session : nullptr);
        auto const lines = consumeVoicerPortDebugLog();
        // Three chord lines, the beam line and the solve line.
        ASSERT_EQ(lines.size(), 5u) << run.name;
        for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(lines[i], run.chordLines[i]) << run.name;
        // With lists this small the beam counts equal the raw counts 8, 1 and 8.
        EXPECT_EQ(lines[3], "AVL beam candidates=8/1/8") << run.name;
        EXPECT_TRUE(std::regex_match(lines[4], solveLine)) << lines[4];
    }
}

TEST_P(VoicerPortSolveTest, DebugLinesOfWideListsCountTheirEffectiveNotes) {
    setVoicerPortDebugEnabled(true);
    auto const options = segmentOptions({48, 55, 64, 70}, VoicingStyle::Split, {"C7", "F9"});
    voiceWithVoicerPort(chordsOf({"C7", "F9"}), options, {}, nullptr);
    auto const lines = consumeVoicerPortDebugLog();
    ASSERT_EQ(lines.size(), 4u);
    // rfind at position 0 is a starts-with test; the raw count depends on the style and is left
    // unchecked.
    EXPECT_EQ(lines[0].rfind("AVL chord[0] C7 unique=4 min=4 max=5 raw=", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1].rfind("AVL chord[1] F9 unique=5 min=5 max=5 raw=", 0), 0u) << lines[1];
    // More than 500 candidates are cut to the best 500.
    std::smatch match;
    ASSERT_TRUE(std::regex_match(lines[2], match, std::regex("AVL beam candidates=([0-9]+)/([0-9]+)")));
    // Both kept counts are at most 500 even though the raw lists may be longer.
    EXPECT_LE(std::stoi(match[1]), 500);
    EXPECT_LE(std::stoi(match[2]), 500);
}

TEST_P(VoicerPortSolveTest, PerformanceLineCountsTheKeptCandidates) {
    setVoicerPortDebugEnabled(true);
    auto const chords = chordsOf({"C", "G/B", "C"});
    // cands=17 is the kept total 8 + 1 + 8, and a solve without a session reuses nothing, so
    // prefix=0.
    auto const line = perfLine(chords, triadOptions(), {}, nullptr);
    EXPECT_TRUE(std::regex_match(
        line, std::regex("voicer_solve chords=3 gen_ms=[0-9]+ total_ms=[0-9]+ prefix=0 cands=17 thread=0x[0-9a-f]+")))
        << line;
    // The debug log filled by this solve is drained so it can't leak into later assertions.
    consumeVoicerPortDebugLog();

    // Switched off, the solver leaves no line.
    voiceWithVoicerPort(chords, triadOptions(), {}, nullptr);
    // Logging is switched on only after the solve, so an empty log shows the solve buffered
    // nothing while it was off.
    setTonquillPerfLogEnabled(true);
    EXPECT_TRUE(consumeTonquillPerfLog().empty());
}

// ---------------------------------------------------------------------------------------------
// Session reuse

TEST_P(VoicerPortSolveTest, SessionReusesExactlyTheUnchangedLeadingChords) {
    auto const base = chordsOf({"Cmaj7", "Am7", "Dm7", "G7"});
    auto const options = voiceLeadSegmentOptions({48, 52, 55, 59}, base, VoicingStyle::Anthem, true);
    VoicerPortSessionState session;
    // The first solve reuses nothing; repeating it unchanged reuses all 4 chords.
    EXPECT_EQ(prefixOf(perfLine(base, options, {}, &session)), 0);
    EXPECT_TRUE(session.valid);
    EXPECT_EQ(session.chordSymbols, (std::vector<std::string>{"Cmaj7", "Am7", "Dm7", "G7"}));
    EXPECT_EQ(session.fixedChords.size(), 4u);
    EXPECT_EQ(prefixOf(perfLine(base, options, {}, &session)), 4);

    auto appended = base;
    appended.push_back(chordsOf({"Cmaj7"})[0]);
    // Appending one chord keeps the 4 stored ones.
    EXPECT_EQ(prefixOf(perfLine(appended, options, {}, &session)), 4);

    auto edited = appended;
    edited[2] = chordsOf({"D7"})[0];
    // Changing the chord at index 2 reuses only the two before it.
    EXPECT_EQ(prefixOf(perfLine(edited, options, {}, &session)), 2);

    // Other spellings of the same chords render the same symbols and count as unchanged.
    auto respelled = edited;
    respelled[0] = chordsOf({"B#maj7"})[0];
    respelled[1] = chordsOf({"Amin7"})[0];
    // The respelled chords render the same symbols as the stored 5-chord run, so all 5 are reused.
    EXPECT_EQ(prefixOf(perfLine(respelled, options, {}, &session)), 5);

    FixedVoicings fixed(respelled.size());
    fixed[3] = std::vector<int>{43, 47, 50, 53};
    // A new fixed voicing at index 3 stops reuse at 3.
    EXPECT_EQ(prefixOf(perfLine(respelled, options, fixed, &session)), 3);

    auto changed = options;
    // Flipping one bit of one rule's mask makes the options unequal, which discards the whole
    // memory.
    changed.lowTensionRule.styleMask ^= 0x40;  // an unused style bit still counts as a change
    EXPECT_EQ(prefixOf(perfLine(respelled, changed, fixed, &session)), 0);
}

TEST_P(VoicerPortSolveTest, FailedSolveLeavesTheSessionMemory) {
    auto const options = triadOptions(VoicingStyle::Shell);
    auto const chords = chordsOf({"C", "F", "G"});
    VoicerPortSessionState session;
    // A successful solve fills the session that the failing one must leave as it was.
    voiceWithVoicerPort(chords, options, {}, &session);
    auto const symbols = session.chordSymbols;
    auto const scores = session.scores;
    auto const candidates = session.candidates;

    auto failing = options;
    failing.maxNotes = 2;
    EXPECT_NE(solveThrows(chords, failing, {}, &session), "no error");
    // After the throw the session still holds the earlier options, symbols, scores and candidates.
    EXPECT_TRUE(session.options == options);
    EXPECT_EQ(session.chordSymbols, symbols);
    EXPECT_EQ(session.scores, scores);
    EXPECT_EQ(session.candidates, candidates);
}

TEST_P(VoicerPortSolveTest, DamagedSessionRowsAreRecomputedNotRead) {
    // A memory whose rows do not match their lists (filled by hand) must not steer the backtrack
    // outside a list; the rows from the first damaged chord on are recomputed.
    auto const options = triadOptions();
    auto const chords = chordsOf({"C", "F", "G", "C"});
    auto const expected = coldSolve(chords, options);
    VoicerPortSessionState session;
    voiceWithVoicerPort(chords, options, {}, &session);
    // Back pointers outside their lists at index 2 keep reuse to the two rows before it.
    session.backPointers[2].assign(session.backPointers[2].size(), 9999);
    EXPECT_EQ(prefixOf(perfLine(chords, options, {}, &session)), 2);
    // A score row one entry short at index 1 cuts reuse to 1.
    session.scores[1].pop_back();
    EXPECT_EQ(prefixOf(perfLine(chords, options, {}, &session)), 1);
    // A missing candidate list at index 0 leaves nothing to reuse.
    session.candidates[0] = nullptr;
    EXPECT_EQ(prefixOf(perfLine(chords, options, {}, &session)), 0);
    // After all the damage the answer is still the cold one.
    EXPECT_EQ(voiceWithVoicerPort(chords, options, {}, &session), expected);
}

TEST_P(VoicerPortSolveTest, ResultDependsNeitherOnCachesNorOnReuse) {
    auto const& pool = richChordPool();
    std::mt19937 random(42);
    std::uniform_int_distribution<std::size_t> pick(0, pool.size() - 1);
    // The generator is captured by reference so every call draws the next chord.
    auto randomChord = [&] { return chordsOf({pool[pick(random)]})[0]; };

    for (auto style : test_support::allVoicingStyles()) {
        SCOPED_TRACE(static_cast<int>(style));
        auto const options = segmentOptions({48, 52, 55, 59, 62}, style, {"Dm9"});
        std::vector<Chord> chords;
        for (int i = 0; i < 5; ++i) chords.push_back(randomChord());
        auto const cold = coldSolve(chords, options);
        EXPECT_EQ(voiceWithVoicerPort(chords, options, {}, nullptr), cold) << "warm thread caches";

        VoicerPortSessionState session;
        EXPECT_EQ(voiceWithVoicerPort(chords, options, {}, &session), cold) << "fresh session";
        EXPECT_EQ(voiceWithVoicerPort(chords, options, {}, &session), cold) << "full reuse";

        auto lastEdited = chords;
        lastEdited.back() = randomChord();
        EXPECT_EQ(voiceWithVoicerPort(lastEdited, options, {}, &session), coldSolve(lastEdited, options)) << "last";

        auto firstEdited = lastEdited;
        firstEdited.front() = randomChord();
        EXPECT_EQ(voiceWithVoicerPort(firstEdited, options, {}, &session), coldSolve(firstEdited, options)) << "first";

        auto middleFixed = firstEdited;
        FixedVoicings fixed(middleFixed.size());
        fixed[0] = std::vector<int>{48, 52, 55, 59, 62};
        // The fixed voicing at index 3 is the first candidate enumerated for that chord alone.
        fixed[3] = enumerateVoicerPortCandidates({middleFixed[3]}, options, {})[0].front();
        EXPECT_EQ(voiceWithVoicerPort(middleFixed, options, fixed, &session), coldSolve(middleFixed, options, fixed))
            << "fixed";

        auto longer = middleFixed;
        longer.push_back(randomChord());
        // An empty fixed entry for the appended chord keeps the fixed list as long as the chords,
        // which the solver requires.
        fixed.emplace_back();
        EXPECT_EQ(voiceWithVoicerPort(longer, options, fixed, &session), coldSolve(longer, options, fixed)) << "append";

        // Caches so small that every entry is evicted at once change nothing either.
        VoicerPortSessionState tiny;
        tiny.cache = std::make_shared<VoicerPortCacheState>(1, 1);
        EXPECT_EQ(voiceWithVoicerPort(longer, options, fixed, &tiny), coldSolve(longer, options, fixed)) << "tiny";
    }
}

TEST_P(VoicerPortSolveTest, GrowingRunWorksOutTheLastChordItLeftOpen) {
    // A solve prices only those candidates of its last chord that can still be chosen; the next solve
    // that runs past that chord must see the full row, whatever the style or the lists' sizes.
    auto const& pool = richChordPool();
    std::mt19937 random(5);
    std::uniform_int_distribution<std::size_t> pick(0, pool.size() - 1);
    // A back pointer below -1 marks an entry left open; at least one must appear across all styles
    // or the open path was never exercised.
    bool leftOpen = false;
    for (auto style : test_support::allVoicingStyles()) {
        SCOPED_TRACE(static_cast<int>(style));
        auto const options = segmentOptions({48, 52, 55, 59, 62}, style, {"Dm9"});
        std::vector<Chord> chords = chordsOf({pool[pick(random)], pool[pick(random)]});
        VoicerPortSessionState session;
        for (int length = 2; length <= 5; ++length) {
            auto const solved = voiceWithVoicerPort(chords, options, {}, &session);
            EXPECT_EQ(solved, coldSolve(chords, options)) << "length " << length;
            // The kept row still names the chosen voicing as the best one.
            auto const& last = session.scores.back();
            // The first maximum of the kept last row must index the voicing the solve returned.
            auto const best = static_cast<std::size_t>(std::max_element(last.begin(), last.end()) - last.begin());
            EXPECT_EQ((*session.candidates.back())[best], solved.back());
            auto const& backs = session.backPointers.back();
            leftOpen = leftOpen || std::any_of(backs.begin(), backs.end(), [](std::int32_t b) { return b < -1; });
            // Solving again at once reuses everything and must return the same voicings.
            EXPECT_EQ(voiceWithVoicerPort(chords, options, {}, &session), solved) << "full reuse";
            // The next length appends a chord, so the next solve runs past the row left open.
            chords.push_back(chordsOf({pool[pick(random)]})[0]);
        }
    }
    EXPECT_TRUE(leftOpen);
}

TEST_P(VoicerPortSolveTest, RowsLeftOpenInTheMiddleAreWorkedOutWhenReused) {
    // A solve settles only the entries later steps read; the others keep ceilings in the session.
    // Every later solve that reads those rows must still give the cold answer.
    auto const& pool = richChordPool();
    std::mt19937 random(8);
    std::uniform_int_distribution<std::size_t> pick(0, pool.size() - 1);
    bool middleOpen = false;
    for (auto style : {VoicingStyle::Anthem, VoicingStyle::Split, VoicingStyle::KennyBarron}) {
        SCOPED_TRACE(static_cast<int>(style));
        auto const options = segmentOptions({48, 52, 55, 59, 62}, style, {"Dm9"});
        std::vector<Chord> chords;
        for (int i = 0; i < 6; ++i) chords.push_back(chordsOf({pool[pick(random)]})[0]);
        VoicerPortSessionState session;
        EXPECT_EQ(voiceWithVoicerPort(chords, options, {}, &session), coldSolve(chords, options));
        // Only rows before the last are counted, since only middle rows are open here.
        for (std::size_t row = 0; row + 1 < session.backPointers.size(); ++row) {
            auto const& backs = session.backPointers[row];
            middleOpen = middleOpen || std::any_of(backs.begin(), backs.end(), [](std::int32_t b) { return b < -1; });
        }
        for (std::size_t edited = 1; edited < chords.size(); edited += 2) {
            auto const before = chords[edited].symbol(true);
            while (chords[edited].symbol(true) == before) chords[edited] = chordsOf({pool[pick(random)]})[0];
            // Reuse must stop exactly at the edited index.
            EXPECT_EQ(prefixOf(perfLine(chords, options, {}, &session)), static_cast<int>(edited));
            // Appending then makes the next solve read middle rows that earlier solves left open.
            chords.push_back(chordsOf({pool[pick(random)]})[0]);
            EXPECT_EQ(voiceWithVoicerPort(chords, options, {}, &session), coldSolve(chords, options)) << edited;
        }
    }
    EXPECT_TRUE(middleOpen);
}

TEST_P(VoicerPortSolveTest, ShorterRetypeTakesTheRowsOverWholeAndKeepsTheColdChoice) {
    // Deleting chords from the end takes every row over, the new last row included, and reads the
    // choice from its values: a row a later step read in part must have its best value exact.
    auto const& pool = richChordPool();
    std::mt19937 random(11);
    std::uniform_int_distribution<std::size_t> pick(0, pool.size() - 1);
    // Every style is run by index, up to kVoicingStyleCount.
    for (std::size_t s = 0; s < kVoicingStyleCount; ++s) {
        auto const style = static_cast<VoicingStyle>(s);
        SCOPED_TRACE(s);
        auto const options = segmentOptions({48, 52, 55, 59, 62}, style, {"Dm9"});
        for (int round = 0; round < 6; ++round) {
            std::vector<Chord> chords;
            for (int i = 0; i < 7; ++i) chords.push_back(chordsOf({pool[pick(random)]})[0]);
            VoicerPortSessionState session;
            EXPECT_EQ(voiceWithVoicerPort(chords, options, {}, &session), coldSolve(chords, options));
            // Each removal keeps every remaining chord, so the prefix equals the new length.
            while (chords.size() > 2) {
                chords.pop_back();
                EXPECT_EQ(prefixOf(perfLine(chords, options, {}, &session)), static_cast<int>(chords.size()));
                EXPECT_EQ(voiceWithVoicerPort(chords, options, {}, &session), coldSolve(chords, options)) << chords.size();
            }
        }
    }
}

TEST_P(VoicerPortSolveTest, SessionlessSolveKeepsNoMemory) {
    auto const options = triadOptions();
    auto const chords = chordsOf({"C", "F"});
    voiceWithVoicerPort(chords, options, {}, nullptr);
    // Without a session nothing is stored, so a second solve still reuses no prefix.
    EXPECT_EQ(prefixOf(perfLine(chords, options, {}, nullptr)), 0);
}

// Instances are named OnDemand for the true parameter and AsChosen for false.
INSTANTIATE_TEST_SUITE_P(ChosenAndOnDemand, VoicerPortSolveTest, ::testing::Bool(),
                         [](::testing::TestParamInfo<bool> const& info) { return info.param ? "OnDemand" : "AsChosen"; });

}  // namespace
}  // namespace tonquill
