/*
 * Checks the library's chord-candidate generation against hand-worked lists, exact error messages
 * and a reference search. The literal namespace takes the library's own chord setup and enumerates
 * voicings by plain recursion over octave bases. It then relaxes the floor and ceiling by binary
 * search, and the randomized test requires the library to match it voicing for voicing and error
 * for error. Other tests cover the setup fields, slash basses, doubling order, the candidate cache
 * and its hit reporting, fixed voicings, and the per-chord public entry point. They also cover
 * extreme options under a step limit with a streaming sink, and agreement between the register
 * walk and its counting shortcut.
 */
#include "tonquill/voicing/solver/enumerate/candidates.hpp"
#include "tonquill/voicing/solver/enumerate/register_walk.hpp"
#include "tonquill/voicing/solver/enumerate/step_limit_detail.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <random>
#include <set>
#include <stdexcept>
#include <string>

namespace tonquill {
namespace {

using Voicings = std::vector<std::vector<int>>;

// Extremes fed to the hostile-options cases for note counts, octaves, registers and spans.
constexpr int kIntMin = std::numeric_limits<int>::min();
constexpr int kIntMax = std::numeric_limits<int>::max();

// Parses a chord name. A parse failure is reported as a test failure tagged with the text, and a
// default-constructed Chord is returned so the test can go on.
Chord chord(char const* text) {
    auto parsed = Chord::parse(text);
    EXPECT_TRUE(parsed.has_value()) << text;
    return parsed.value_or(Chord{});
}

// The register automatic voice leading derives from the closed anchor 48, 52, 55.
VoicerPortOptions anchorOptions(VoicingStyle style = VoicingStyle::Closed) {
    // Octaves -2 to 1 give the bases 36, 48, 60 and 72 (60 + 12 × octave); exactly three notes,
    // any span from 0 to 127, register 43 to 59.
    VoicerPortOptions o;
    o.lowestOctave = -2;
    o.highestOctave = 1;
    o.allowDoubling = true;
    o.minNotes = 3;
    o.maxNotes = 3;
    o.minSpan = 0;
    o.maxSpan = 127;
    o.top = 59;
    o.middle = 52;
    o.bottom = 43;
    o.targetNotes = 3;
    o.style = style;
    return o;
}

// Returns the message of a std::runtime_error thrown by the action, or an empty string when it
// returns normally; other exception types propagate.
std::string errorOf(std::function<void()> const& action) {
    try {
        action();
    } catch (std::runtime_error const& e) {
        return e.what();
    }
    return "";
}

// The enumeration written out literally, without caches, budgets or shortcuts: the yardstick for
// the library's search order and contents on small inputs.
namespace literal {

// Gives each entry of list, in list order, an octave from bases (note = pitch class + base) inside
// [low, high], depth first with bases in their given order. A note already used is skipped, so a
// repeated pitch class must land in different octaves. Finished voicings are sorted, span-checked
// and appended only if seen lacks them, so out keeps first-found order.
void place(std::vector<int> const& list, std::vector<int> const& bases, long low, long high, long minSpan, long maxSpan,
           std::set<std::vector<int>>& seen, Voicings& out) {
    std::vector<int> notes;
    std::function<void(std::size_t)> step = [&](std::size_t i) {
        if (i == list.size()) {
            auto sorted = notes;
            std::sort(sorted.begin(), sorted.end());
            long const span = sorted.back() - sorted.front();
            if (span >= minSpan && span <= maxSpan && seen.insert(sorted).second) out.push_back(sorted);
            return;
        }
        for (int base : bases) {
            int const note = list[i] + base;
            if (note < low || note > high) continue;
            if (std::find(notes.begin(), notes.end(), note) != notes.end()) continue;
            notes.push_back(note);
            auto const [lo, hi] = std::minmax_element(notes.begin(), notes.end());
            // Pruning on the partial span is sound because adding notes can only widen it; minSpan
            // can only be judged once every note is placed.
            if (*hi - *lo <= maxSpan) step(i + 1);
            notes.pop_back();
        }
    };
    step(0);
}

// Visits every multiset of the given size drawn from set as an index-non-decreasing sequence. For
// {0, 4, 7}, size 1 visits {0}, {4}, {7} and size 2 visits {0,0}, {0,4}, {0,7}, {4,4} and so on;
// size 0 visits the empty list once.
void multisets(std::vector<int> const& set, std::size_t size, std::function<void(std::vector<int> const&)> const& visit) {
    std::vector<int> current;
    std::function<void(std::size_t)> step = [&](std::size_t from) {
        if (current.size() == size) {
            visit(current);
            return;
        }
        for (std::size_t i = from; i < set.size(); ++i) {
            current.push_back(set[i]);
            step(i);
            current.pop_back();
        }
    };
    step(0);
}

// Without a fixed bass every placement is made and then filtered by the lowest note's pitch class;
// with one, each bass note is chosen first and the rest are placed strictly above it. With
// doubling, sizes run from first to maxNotes, each adding every multiset of extra pitch classes,
// so the list comes out grouped by increasing size.
Voicings enumerate(ChordCandidateSetup const& setup, VoicerPortOptions const& o, long floor, long ceiling) {
    std::vector<int> set = setup.pitchClasses;
    std::sort(set.begin(), set.end());
    // Only checked with doubling; without it exactly the set size is placed, so maxNotes is not
    // consulted here.
    if (o.allowDoubling && setup.maxNotes < static_cast<int>(set.size())) {
        throw std::runtime_error("cannot voice this pitch-class set with requested maxNotes without omitting pitch classes");
    }
    std::vector<int> bases;
    for (int octave = o.lowestOctave; octave <= o.highestOctave; ++octave) bases.push_back(60 + 12 * octave);
    Voicings out;
    std::set<std::vector<int>> seen;
    // Note counts below the set size are raised to it, so n - set.size() below never underflows.
    int const first = std::max<int>(setup.minNotes, static_cast<int>(set.size()));
    auto withExtra = [](std::vector<int> list, std::vector<int> const& extra) {
        list.insert(list.end(), extra.begin(), extra.end());
        return list;
    };
    if (!setup.bassFixed) {
        if (!o.allowDoubling) {
            place(set, bases, floor, ceiling, o.minSpan, o.maxSpan, seen, out);
        } else {
            for (int n = first; n <= setup.maxNotes; ++n) {
                multisets(set, n - set.size(), [&](std::vector<int> const& extra) {
                    place(withExtra(set, extra), bases, floor, ceiling, o.minSpan, o.maxSpan, seen, out);
                });
            }
        }
        Voicings kept;
        for (auto const& v : out) {
            // Keeps a voicing only if bit (lowest note mod 12) of requiredBassMask is set. For C
            // with mask 0x091, bits 0, 4 and 7 are set, so any of its three pitch classes may be
            // lowest.
            if (!v.empty() && (setup.requiredBassMask >> (v.front() % 12) & 1)) kept.push_back(v);
        }
        return kept;
    }
    // The bass is the first entry of the unsorted pitch-class list; upper holds the other pitch
    // classes in sorted order.
    int const b = setup.pitchClasses.front();
    std::vector<int> upper;
    for (int pc : set) {
        if (pc != b) upper.push_back(pc);
    }
    std::vector<int> basses;
    // The bass pitch class in each octave inside [floor, ceiling]; if none fits, the result is
    // empty and generate relaxes the register.
    for (int base : bases) {
        if (b + base >= floor && b + base <= ceiling) basses.push_back(b + base);
    }
    // Voices list above bass m: placement starts at m + 1 so no upper note sits at or below the
    // bass, the upper notes alone are held only to maxSpan, and the full span from m up is then
    // checked against both limits. A bass on its own is accepted only when a zero span meets the
    // limits.
    auto above = [&](std::vector<int> const& list, int m) {
        if (list.empty()) {
            if (o.minSpan < 1 && o.maxSpan >= 0 && seen.insert({m}).second) out.push_back({m});
            return;
        }
        // innerSeen is fresh per call, so duplicates across basses and extras are caught only by
        // seen on the full voicing.
        std::set<std::vector<int>> innerSeen;
        Voicings inner;
        place(list, bases, std::max<long>(m + 1, floor), ceiling, 0, o.maxSpan, innerSeen, inner);
        for (auto const& v : inner) {
            std::vector<int> full{m};
            full.insert(full.end(), v.begin(), v.end());
            long const span = full.back() - m;
            if (span >= o.minSpan && span <= o.maxSpan && seen.insert(full).second) out.push_back(full);
        }
    };
    if (!o.allowDoubling) {
        for (int m : basses) above(upper, m);
    } else {
        for (int n = first; n <= setup.maxNotes; ++n) {
            multisets(set, n - set.size(), [&](std::vector<int> const& extra) {
                // Extras come from the whole set, bass pitch class included, so the bass may be
                // doubled above itself.
                for (int m : basses) above(withExtra(upper, extra), m);
            });
        }
    }
    return out;
}

// First tries the register from the options; if nothing fits, it searches for the highest floor
// that works, and failing that it raises the ceiling to the lowest that works from the lowest
// floor.
Voicings generate(Chord const& c, VoicerPortOptions const& o) {
    ChordCandidateSetup const setup = voicerPortChordSetup(c, o);
    // Unlike the check in enumerate, this one applies with or without doubling.
    if (setup.maxNotes < static_cast<int>(setup.pitchClasses.size())) {
        throw std::runtime_error("cannot voice this chord with requested maxNotes without omitting pitch classes");
    }
    long const lowestFloor = 60 + 12 * o.lowestOctave;
    // A fixed bass must start at bottom; otherwise the floor is an octave below bottom but not
    // below the lowest base. With the anchor options that is max(36, 43 - 12 = 31) = 36.
    long floor = setup.bassFixed ? o.bottom : std::max<long>(lowestFloor, o.bottom - 12);
    Voicings result = enumerate(setup, o, floor, o.top);
    if (!result.empty()) return result;
    // Binary search over [lowestFloor, floor] for the highest floor with a nonempty list, keeping
    // that list. Example: C with a fixed bass, bottom 80 and top 83: floor 80 finds no 0 pitch
    // class in [80, 83], floor 72 yields {72, 76, 79}, and 73 yields nothing, so 72 is kept.
    if (floor > lowestFloor) {
        long lo = lowestFloor, hi = floor, found = lowestFloor;
        Voicings best;
        while (lo <= hi) {
            long const mid = lo + (hi - lo) / 2;
            auto probe = enumerate(setup, o, mid, o.top);
            if (!probe.empty()) {
                best = probe;
                found = mid;
                lo = mid + 1;
            } else {
                hi = mid - 1;
            }
        }
        if (!best.empty()) return best;
        // found is never raised when every probe fails, so this drops the floor to the lowest base
        // before the ceiling search.
        floor = found;
    }
    // The highest base plus 11: 71 + 12 × 1 = 83 for the anchor grid.
    long const highestCeiling = 71 + 12 * o.highestOctave;
    // Binary search for the lowest ceiling in [top, highestCeiling] with a nonempty list. Example:
    // bass fixed, bottom 36, top 38: only 36 can be the bass, and pitch classes 4 and 7 need 40
    // and 43, so ceiling 43 is the lowest that works and {36, 40, 43} is returned. A top already
    // at or past the limit gives an empty result.
    if (o.top < highestCeiling) {
        long lo = o.top, hi = highestCeiling;
        Voicings best;
        while (lo <= hi) {
            long const mid = lo + (hi - lo) / 2;
            auto probe = enumerate(setup, o, floor, mid);
            if (!probe.empty()) {
                best = probe;
                hi = mid - 1;
            } else {
                lo = mid + 1;
            }
        }
        return best;
    }
    return {};
}

}  // namespace literal

// Runs the library with a cache used only for this call, so the result is always freshly computed.
Voicings generated(Chord const& c, VoicerPortOptions const& o) {
    VoicerPortCacheState caches;
    return *generateChordCandidates(c, o, caches, std::nullopt).list;
}

// Checks the pitch-class order and setup fields per chord. The bass comes first in the list; a
// slash chord or disallowed bass changes fix the bass and leave the mask zero. The note-count
// range depends on the style.
TEST(VoicerPortCandidatesTest, PitchClassListAndSetup) {
    struct Case {
        char const* chord;
        bool allowBassChanges;
        VoicingStyle style;
        std::vector<int> pitchClasses;
        bool bassFixed;
        std::uint16_t mask;
        int minNotes;
        int maxNotes;
    };
    auto const closed = VoicingStyle::Closed;
    auto const shell = VoicingStyle::Shell;
    Case const cases[] = {
        {"C", true, closed, {0, 4, 7}, false, 0x091, 3, 3},
        {"C", false, closed, {0, 4, 7}, true, 0, 3, 3},
        {"C/E", true, closed, {4, 0, 7}, true, 0, 3, 3},
        {"C/Bb", true, closed, {10, 0, 4, 7}, true, 0, 4, 4},
        {"Am7", true, shell, {9, 0, 4, 7}, false, 0x291, 4, 6},
        {"C9", true, shell, {0, 2, 4, 7, 10}, false, 0x491, 5, 6},  // the ninth may not be the bass
        {"G7b9", true, shell, {7, 2, 5, 8, 11}, false, 0x8A4, 5, 6},  // not the flat nine
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.chord);
        // minNotes 3 and maxNotes 6 are the same for every case, so differences in the expected
        // range come from style and chord alone.
        auto options = anchorOptions(c.style);
        options.allowBassChanges = c.allowBassChanges;
        options.minNotes = 3;
        options.maxNotes = 6;
        auto const setup = voicerPortChordSetup(chord(c.chord), options);
        EXPECT_EQ(voicerPortPitchClassList(chord(c.chord)), c.pitchClasses);
        EXPECT_EQ(setup.pitchClasses, c.pitchClasses);
        EXPECT_EQ(setup.bassFixed, c.bassFixed);
        EXPECT_EQ(setup.requiredBassMask, c.mask);
        EXPECT_EQ(setup.minNotes, c.minNotes);
        EXPECT_EQ(setup.maxNotes, c.maxNotes);
    }
}

TEST(VoicerPortCandidatesTest, ClosedCMajorWorkedExample) {
    struct Case {
        bool allowBassChanges;
        Voicings expected;
    };
    // With bass changes, every octave choice in [36, 59] survives: 0 at 36 or 48, 4 at 40 or 52, 7
    // at 43 or 55, giving 2 × 2 × 2 = 8 in the order the bases are tried. Without them, the floor
    // is bottom 43, the only bass for 0 is 48, and 4 and 7 fit above it only at 52 and 55.
    Case const cases[] = {
        {true,
         {{36, 40, 43}, {36, 40, 55}, {36, 43, 52}, {36, 52, 55}, {40, 43, 48}, {40, 48, 55}, {43, 48, 52}, {48, 52, 55}}},
        {false, {{48, 52, 55}}},
    };
    for (auto const& c : cases) {
        auto options = anchorOptions();
        options.allowBassChanges = c.allowBassChanges;
        EXPECT_EQ(generated(chord("C"), options), c.expected) << "allowBassChanges " << c.allowBassChanges;
    }
}

TEST(VoicerPortCandidatesTest, RegisterRelaxation) {
    struct Case {
        char const* name;
        int bottom;
        int top;
        Voicings expected;
    };
    // Traced through literal::generate: 80–83 lowers the floor to 72; 36–38 raises the ceiling to
    // 43; bottom 50 above top 40 finds no floor and raises the ceiling from 36 to 43; 90–95 lowers
    // the floor to 72.
    Case const cases[] = {
        {"floor lowered to the highest workable one", 80, 83, {{72, 76, 79}}},
        {"ceiling raised to the lowest workable one", 36, 38, {{36, 40, 43}}},
        {"no floor works, ceiling raised from the lowest floor", 50, 40, {{36, 40, 43}}},
        {"register far above the grid", 90, 95, {{72, 76, 79}}},
    };
    for (auto const& c : cases) {
        auto options = anchorOptions();
        options.bottom = c.bottom;
        options.top = c.top;
        EXPECT_EQ(generated(chord("C"), options), c.expected) << c.name;
    }
}

// For each slash chord, with or without bass changes, the lowest note must carry the named bass
// pitch class and lie strictly below the next note.
TEST(VoicerPortCandidatesTest, SlashBassIsAlwaysLowest) {
    for (char const* text : {"C/E", "C/G", "C/Bb", "Am7/G"}) {
        for (bool bassChanges : {false, true}) {
            auto options = anchorOptions(VoicingStyle::Shell);
            options.allowBassChanges = bassChanges;
            options.minNotes = 3;
            options.maxNotes = 5;
            Chord const c = chord(text);
            auto const list = generated(c, options);
            ASSERT_FALSE(list.empty()) << text;
            for (auto const& v : list) {
                EXPECT_EQ(v.front() % 12, *c.bass) << text << ::testing::PrintToString(v);
                EXPECT_TRUE(std::is_sorted(v.begin(), v.end()));
                // Requires at least two notes per voicing; the strict comparison rules out a
                // second note on the bass pitch.
                EXPECT_LT(v[0], v[1]);
            }
        }
    }
    // A bass from outside the chord stands under all three chord tones.
    for (auto const& v : generated(chord("C/Bb"), anchorOptions())) {
        // Four notes although the anchor asks for three: the setup for C/Bb fixes minNotes and
        // maxNotes at 4, as the setup test shows.
        ASSERT_EQ(v.size(), 4u);
        std::vector<int> above;
        for (std::size_t i = 1; i < v.size(); ++i) above.push_back(v[i] % 12);
        std::sort(above.begin(), above.end());
        EXPECT_EQ(above, (std::vector<int>{0, 4, 7}));
    }
}

// With doubling from 3 to 5 notes, every size must appear, no voicing may repeat, and sizes must
// never decrease along the list, matching the size-by-size enumeration in literal::enumerate.
TEST(VoicerPortCandidatesTest, DoublingListsEverySizeInOrderOnce) {
    auto options = anchorOptions(VoicingStyle::Anthem);
    options.allowBassChanges = true;
    options.minNotes = 3;
    options.maxNotes = 5;
    options.top = 71;
    auto const list = generated(chord("C"), options);
    std::set<std::vector<int>> distinct(list.begin(), list.end());
    EXPECT_EQ(distinct.size(), list.size());
    std::set<std::size_t> sizes;
    for (std::size_t i = 0; i < list.size(); ++i) {
        sizes.insert(list[i].size());
        if (i > 0) {
            EXPECT_LE(list[i - 1].size(), list[i].size());
        }
    }
    EXPECT_EQ(sizes, (std::set<std::size_t>{3, 4, 5}));
}

TEST(VoicerPortCandidatesTest, NoteCountFieldsByStyle) {
    auto closed = anchorOptions(VoicingStyle::Closed);
    closed.maxNotes = 3;
    auto const list = generated(chord("Cmaj7"), closed);
    ASSERT_FALSE(list.empty());
    // Closed style takes the note count from the chord, so four notes come back despite maxNotes
    // 3. Shell honours maxNotes and fails the same count check as literal::generate.
    for (auto const& v : list) EXPECT_EQ(v.size(), 4u);

    auto shell = anchorOptions(VoicingStyle::Shell);
    shell.maxNotes = 3;
    EXPECT_EQ(errorOf([&] { generated(chord("Cmaj7"), shell); }),
              "cannot voice this chord with requested maxNotes without omitting pitch classes");
}

// Calls the lower-level enumerator directly. Each malformed request (an empty set, maxNotes below
// the set size, or a fixed bass whose pitch class is not in the set) must raise its own message,
// and none may leave a cache entry.
TEST(VoicerPortCandidatesTest, EnumerationErrors) {
    auto const options = anchorOptions();
    VoicerPortCacheState caches;
    bool hit = false;
    struct Case {
        std::vector<int> pitchClasses;
        bool bassFixed;
        int first;
        int maxNotes;
        char const* message;
    };
    Case const cases[] = {
        {{}, false, 0, 3, "empty pitch-class set not permitted"},
        {{0, 4, 7}, false, 0, 2, "cannot voice this pitch-class set with requested maxNotes without omitting pitch classes"},
        {{0, 4, 7}, true, 2, 3, "fixed bass pitch class missing from pitch-class set"},
    };
    for (auto const& c : cases) {
        EXPECT_EQ(errorOf([&] {
                      enumeratePitchClassSetVoicings(c.pitchClasses, 0x091, options, 3, c.maxNotes, caches, c.bassFixed,
                                                     c.first, 43, 59, hit);
                  }),
                  c.message);
    }
    EXPECT_EQ(caches.candidates.size(), 0u);
}

// Two identical requests must share one list object, the second reported as a hit, with a single
// cache entry.
TEST(VoicerPortCandidatesTest, CacheSharesTheListAndReportsHits) {
    VoicerPortCacheState caches;
    auto options = anchorOptions();
    options.allowBassChanges = true;
    auto const first = generateChordCandidates(chord("C"), options, caches, std::nullopt);
    auto const second = generateChordCandidates(chord("C"), options, caches, std::nullopt);
    EXPECT_FALSE(first.cacheHit);
    EXPECT_TRUE(second.cacheHit);
    EXPECT_EQ(first.list.get(), second.list.get());
    EXPECT_EQ(caches.candidates.size(), 1u);

    // A relaxation's probes only test for a fit; the one list it settles on (floor 72) is cached.
    VoicerPortCacheState relaxed;
    auto high = anchorOptions();
    high.bottom = 80;
    high.top = 83;
    auto const found = generateChordCandidates(chord("C"), high, relaxed, std::nullopt);
    EXPECT_FALSE(found.cacheHit);
    ASSERT_EQ(relaxed.candidates.size(), 1u);
    EXPECT_EQ(relaxed.candidates.order().front().floor, 72);
    auto const again = generateChordCandidates(chord("C"), high, relaxed, std::nullopt);
    EXPECT_TRUE(again.cacheHit);
    EXPECT_EQ(again.list.get(), found.list.get());
}

// A fixed voicing comes back exactly as given (unsorted, with a repeated 48 and a 500 outside any
// grid) and is never cached.
TEST(VoicerPortCandidatesTest, FixedVoicingIsTheOnlyCandidateAsGiven) {
    VoicerPortCacheState caches;
    std::vector<int> const fixed{67, 48, 64, 48, 500};
    auto const result = generateChordCandidates(chord("C"), anchorOptions(), caches, fixed);
    EXPECT_FALSE(result.cacheHit);
    EXPECT_EQ(*result.list, (Voicings{fixed}));
    EXPECT_EQ(caches.candidates.size(), 0u);
}

// Uses the process-wide caches, cleared before and after so other tests see none of these entries.
TEST(VoicerPortCandidatesTest, PublicEnumerationPerChord) {
    clearVoicerPortCaches();
    auto options = anchorOptions();
    options.allowBassChanges = true;
    std::vector<Chord> const chords{chord("C"), chord("F")};
    EXPECT_TRUE(enumerateVoicerPortCandidates({}, options, {}).empty());

    auto const lists = enumerateVoicerPortCandidates(chords, options, {});
    ASSERT_EQ(lists.size(), 2u);
    EXPECT_EQ(lists[0].size(), 8u);
    // One cache entry per distinct chord.
    EXPECT_EQ(voicerPortCandidateCacheSize(), 2u);

    // fixedChords is positional: nullopt means enumerate that chord, and a list replaces its
    // candidates.
    auto const withFixed = enumerateVoicerPortCandidates(chords, options, {std::nullopt, std::vector<int>{53, 57, 60}});
    EXPECT_EQ(withFixed[0], lists[0]);
    EXPECT_EQ(withFixed[1], (Voicings{{53, 57, 60}}));

    EXPECT_EQ(errorOf([&] { enumerateVoicerPortCandidates(chords, options, {std::nullopt}); }),
              "fixedChords must be empty or match chords length");
    auto impossible = options;
    // The widest span the grid allows is 83 - 36 = 47 even after relaxation, so minSpan 100 leaves
    // no voicing for either chord.
    impossible.minSpan = 100;
    EXPECT_EQ(errorOf([&] { enumerateVoicerPortCandidates(chords, impossible, {}); }), "no legal revoicings found");
    clearVoicerPortCaches();
}

// Random small requests against the literal enumeration: same voicings in the same order, same errors.
TEST(VoicerPortCandidatesTest, MatchesTheLiteralSearch) {
    std::vector<Chord> pool;
    for (char const* text : {"C", "Cm7", "C7/E", "C/Bb", "Cmaj9", "F#dim", "Bb7b9", "Csus4", "Am", "E7#9", "Dm6", "C5", "G5/D"}) {
        pool.push_back(chord(text));
    }
    pool.push_back(Chord::fromParts(2, ChordQuality{"", {0}}, std::nullopt, ""));  // a lone pitch class
    pool.push_back(Chord::fromParts(2, ChordQuality{"", {0}}, PitchClass{9}, ""));
    // Fixed seed, so a failure reproduces at the same round number.
    std::mt19937 random(20240611);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    int compared = 0;
    for (int round = 0; round < 1500; ++round) {
        Chord const& c = pool[static_cast<std::size_t>(pick(0, static_cast<int>(pool.size()) - 1))];
        VoicerPortOptions o;
        o.lowestOctave = pick(-2, -1);
        o.highestOctave = pick(0, 1);
        o.allowBassChanges = pick(0, 1) == 1;
        o.allowDoubling = pick(0, 1) == 1;
        o.style = static_cast<VoicingStyle>(pick(0, static_cast<int>(kVoicingStyleCount) - 1));
        int const count = static_cast<int>(voicerPortPitchClassList(c).size());
        // minNotes may exceed the pitch-class count and maxNotes may fall one below it, so the
        // count errors are exercised. minSpan can be negative, maxSpan can sit below minSpan, and
        // top can lie up to 4 below bottom.
        o.minNotes = pick(1, count + 1);
        o.maxNotes = pick(count - 1, count + (count <= 4 ? 2 : 1));
        o.minSpan = pick(0, 2) == 0 ? pick(-3, 30) : 0;
        o.maxSpan = pick(0, 2) == 0 ? pick(o.minSpan - 4, 40) : 127;
        o.bottom = pick(30, 72);
        o.top = o.bottom + pick(-4, 30);
        std::string expectedError;
        Voicings expected;
        try {
            expected = literal::generate(c, o);
        } catch (std::runtime_error const& e) {
            expectedError = e.what();
        }
        VoicerPortCacheState caches;
        std::string actualError;
        Voicings actual;
        try {
            actual = *generateChordCandidates(c, o, caches, std::nullopt).list;
            // Served again from the cache, the answer must not change.
            EXPECT_EQ(*generateChordCandidates(c, o, caches, std::nullopt).list, actual);
        } catch (std::runtime_error const& e) {
            actualError = e.what();
        }
        // Errors are compared first, so a failing request must fail with the same message in both
        // searches.
        ASSERT_EQ(actualError, expectedError) << "round " << round << " " << c.text;
        ASSERT_EQ(actual, expected) << "round " << round << " " << c.text;
        compared += expected.empty() ? 0 : 1;
    }
    // Guards against a vacuous comparison: more than half of the 1500 rounds must produce a
    // nonempty list.
    EXPECT_GT(compared, 750);
}

// Unchecked anchors and options: every request ends quickly with a bounded list on a bounded grid.
TEST(VoicerPortCandidatesTest, HostileOptionsStayBounded) {
    struct Case {
        char const* name;
        Chord chord;
        std::function<void(VoicerPortOptions&)> change;
    };
    // Streams the voicings and checks each: sorted, within the grid's notes.
    struct WellFormed final : CandidateSink {
        std::size_t count = 0;
        bool malformed = false;
        void accept(CandidateVoicing const& v) override {
            ++count;
            // A voicing is malformed if it is empty, unsorted, or has a note outside -12 to 143.
            if (v.empty() || v.front() < -12 || v.back() > 143 || !std::is_sorted(v.begin(), v.end())) malformed = true;
        }
    };
    std::vector<int> everyInterval(12);
    for (int i = 0; i < 12; ++i) everyInterval[i] = i;
    // All twelve intervals from root 0, the largest possible pitch-class set.
    Chord const chromatic = Chord::fromParts(0, ChordQuality{"", everyInterval}, std::nullopt, "");
    // Shared base for most cases: bass changes on, Anthem style, register 31 to 88.
    auto wide = [](VoicerPortOptions& o) {
        o.allowBassChanges = true;
        o.style = VoicingStyle::Anthem;
        o.bottom = 31;
        o.top = 88;
    };
    std::vector<Case> const cases = {
        {"twelve-note anchor on a rich chord", chord("C13#11"), [&](auto& o) { wide(o); o.minNotes = 12; o.maxNotes = 12; o.minSpan = 40; o.maxSpan = 56; }},
        {"twelve-note anchor, no span limit", chord("C7#9#11b13"), [&](auto& o) { wide(o); o.minNotes = 12; o.maxNotes = 12; }},
        {"huge note counts", chord("C13"), [&](auto& o) { wide(o); o.minNotes = kIntMin; o.maxNotes = kIntMax; }},
        {"huge grid and register", chord("C13"), [&](auto& o) { wide(o); o.lowestOctave = kIntMin; o.highestOctave = kIntMax; o.bottom = kIntMin; o.top = kIntMax; o.maxNotes = 9; }},
        {"inverted extreme register", chord("Cm9"), [&](auto& o) { wide(o); o.lowestOctave = kIntMin; o.highestOctave = kIntMax; o.bottom = kIntMax; o.top = kIntMin; o.maxNotes = 7; }},
        {"extreme spans", chord("C9"), [&](auto& o) { wide(o); o.minSpan = kIntMin; o.maxSpan = kIntMax; o.maxNotes = 8; }},
        {"unsatisfiable span", chord("C9"), [&](auto& o) { wide(o); o.minSpan = kIntMax; o.maxSpan = kIntMin; o.maxNotes = 8; }},
        {"fixed bass, huge register", chord("C9/E"), [&](auto& o) { o.lowestOctave = -1000; o.highestOctave = 1000; o.bottom = kIntMin; o.top = kIntMax; o.maxNotes = 9; }},
        {"empty grid", chord("C"), [&](auto& o) { o.lowestOctave = 5; o.highestOctave = -5; }},
        {"every pitch class, any count, whole grid", chromatic, [&](auto& o) { wide(o); o.lowestOctave = -100; o.highestOctave = 100; o.bottom = -1000; o.top = 1000; o.minNotes = 12; o.maxNotes = kIntMax; }},
        {"every pitch class, fixed bass", chromatic, [&](auto& o) { o.lowestOctave = -100; o.highestOctave = 100; o.bottom = -1000; o.top = 1000; o.maxNotes = kIntMax; o.style = VoicingStyle::Split; }},
    };
    // The bound's effect, not its time: a search this short already exhausts it on the huge cases.
    detail::PlacementStepLimitScope const shortSearch(3'000'000);
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto options = anchorOptions();
        c.change(options);
        VoicerPortCacheState caches;
        ChordCandidates result;
        WellFormed sink;
        std::string const error =
            errorOf([&] { result = generateChordCandidates(c.chord, options, caches, std::nullopt, &sink); });
        // An error is an acceptable outcome here; only runs that return are checked.
        if (!error.empty()) continue;
        ASSERT_NE(result.list, nullptr);
        // A list past the store limit goes through the sink instead of being kept.
        if (sink.count == 0) {
            // A kept list is fed through the same sink checks, so both paths check every voicing.
            EXPECT_EQ(result.list->size(), result.count);
            for (auto const& v : *result.list) sink.accept(v);
        } else {
            EXPECT_EQ(sink.count, result.count);
            EXPECT_GT(sink.count, kVoicerPortStoredListLimit);
            EXPECT_TRUE(result.list->empty());
        }
        EXPECT_FALSE(sink.malformed);
        // The cache's total weight must stay within its byte budget even for these requests.
        EXPECT_LE(caches.candidates.weight(), kVoicerPortCandidateCacheByteBudget);
    }
}


TEST(VoicerPortCandidatesTest, RegisterCountMatchesTheWalk) {
    // The count decides whether a long enumeration is skipped: it must be the number of voicings an
    // unbounded walk passes, under every bass, doubling and span rule.
    struct Case {
        std::vector<int> set;
        std::int64_t floor, ceiling, minSpan, maxSpan, smallest, largest;
        bool doubling, bassFixed;
        int bassPc;
        std::uint16_t requiredBassMask;
    };
    Case const cases[] = {
        {{0, 2, 4, 6, 7, 9, 10}, 36, 84, 0, 30, 7, 10, true, false, 0, 0x0491},
        {{0, 2, 4, 6, 7, 9, 10}, 36, 84, 12, 24, 7, 9, true, true, 7, 0},
        {{1, 3, 4, 7, 9, 10}, 40, 80, 0, 40, 6, 6, false, false, 0, 0x0FFF},
        {{1, 3, 4, 7, 9, 10}, 40, 80, 0, 40, 6, 6, false, true, 4, 0},
        {{0, 4, 7}, 48, 72, 0, 12, 3, 5, true, false, 0, 0x0001},
        {{0, 4, 7, 11}, 55, 60, 0, 5, 1, 4, true, false, 0, 0x0FFF},  // too narrow for any voicing
    };
    // Minus infinity as the threshold, with the billion-step budget below, stands for the
    // unbounded walk the count must agree with.
    double const noThreshold = -std::numeric_limits<double>::infinity();
    detail::PlacementBound bound;
    bound.threshold = &noThreshold;
    for (std::size_t c = 0; c < std::size(cases); ++c) {
        Case const& k = cases[c];
        detail::RegisterWalkInput input;
        input.set = k.set;
        // Bases 36, 48, 60, 72 and 84, so ceilings up to 84 reach the top base.
        for (int octave = -2; octave <= 2; ++octave) input.bases.push_back(60 + 12 * octave);
        input.floor = k.floor;
        input.ceiling = k.ceiling;
        input.minSpan = k.minSpan;
        input.maxSpan = k.maxSpan;
        input.smallest = k.smallest;
        input.largest = k.largest;
        input.allowDoubling = k.doubling;
        input.bassFixed = k.bassFixed;
        input.bassPc = k.bassPc;
        input.requiredBassMask = k.requiredBassMask;
        detail::PlacementBudget budget;
        budget.stepsLeft = 1'000'000'000;
        std::size_t walked = 0;
        // The visitor returns true to keep walking, and the walk must report completion, so walked
        // counts every voicing it passes.
        ASSERT_TRUE(detail::walkRegisterOrder(input, bound, budget, [&](std::vector<int> const&) {
            ++walked;
            return true;
        }));
        // A limit no case reaches, so the full count is compared with the walk.
        auto const counted = detail::countRegisterVoicings(input, std::numeric_limits<std::size_t>::max() / 4);
        ASSERT_TRUE(counted.has_value()) << "case " << c;
        EXPECT_EQ(*counted, walked) << "case " << c;
        // Counting stops at the limit.
        if (walked > 10) {
            // With limit 10, the count reports exactly 10 rather than the true total.
            EXPECT_EQ(detail::countRegisterVoicings(input, 10), std::optional<std::size_t>(10)) << "case " << c;
        }
    }
    detail::RegisterWalkInput wide;
    wide.set = {0, 1, 2, 3, 4, 5, 6, 7, 8};
    wide.largest = 9;
    // Unlike the capped case above, which reports the limit itself, this nine-pitch-class input
    // with its other fields at their defaults must yield no count at all.
    EXPECT_FALSE(detail::countRegisterVoicings(wide, 100).has_value());
}

}  // namespace
}  // namespace tonquill
