// The output of local generation: locked slots merged among generated chords, items spelled in the
// reply key, the key object and the genre display names.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tonquill/generation/corpus/roman_tokens.hpp"
#include "tonquill/generation/local/generation_output.hpp"
#include "tonquill/generation/local/genre.hpp"

namespace tonquill {
namespace {

using nlohmann::json;

// Brace-initialises the entry in the order root, quality, bass, roman. An empty bass means the
// chord has no slash bass.
LocalGeneratedChord generated(PitchClass root, std::string quality, std::string roman,
                              std::optional<PitchClass> bass = std::nullopt) {
    return {root, std::move(quality), bass, std::move(roman)};
}

// I ii V vi in C major, as the generator gives them.
std::vector<LocalProgressionItem> fourGenerated() {
    // Roots 0, 2, 7 and 9 show up in shape() as g0 g2 g7 g9.
    return chordsFromGeneratedEntries(
        {generated(0, "", "I"), generated(2, "m", "ii"), generated(7, "7", "V7"), generated(9, "m", "vi")});
}

// The parse result is dereferenced without a check, so symbol must be a chord Chord::parse
// accepts. Only the first placement field, the degree, comes from the caller.
LockedSlot lockedChord(std::uint64_t index, char const* symbol, int degree) {
    LockedSlot slot;
    slot.index = index;
    slot.chord = *Chord::parse(symbol);
    slot.placement = {degree, 0, false};
    slot.symbol = symbol;
    return slot;
}

// A rest has no chord, symbol or placement; only its index is set.
LockedSlot lockedRest(std::uint64_t index) {
    LockedSlot slot;
    slot.index = index;
    slot.isRest = true;
    return slot;
}

// Compact view of merged items: "g<root>" for generated, "L:<symbol>" for locked, "R" for rests.
std::vector<std::string> shape(std::vector<LocalProgressionItem> const& items) {
    std::vector<std::string> out;
    for (auto const& item : items) {
        if (item.isRest) {
            out.push_back("R");
        } else if (!item.authoredSymbol.empty()) {
            out.push_back("L:" + item.authoredSymbol);
        } else {
            out.push_back("g" + std::to_string(item.chord.root));
        }
    }
    return out;
}

// In these cases a locked chord in range takes the place of one generated chord: F at 1 gives g0
// L:F g7 g9. A rest adds a slot without dropping one: a rest at 1 gives five items. An index past
// the end appends, and four locked chords leave no generated chord.
TEST(LocalGenerationOutput, MergeLockedSlots) {
    Key const cMajor{};
    struct Case {
        std::vector<LockedSlot> slots;
        std::vector<std::string> expected;
    };
    Case const cases[] = {
        {{}, {"g0", "g2", "g7", "g9"}},
        {{lockedChord(1, "F", 3)}, {"g0", "L:F", "g7", "g9"}},
        {{lockedRest(1)}, {"g0", "R", "g2", "g7", "g9"}},
        {{lockedChord(9, "F", 3)}, {"g0", "g2", "g7", "g9", "L:F"}},
        {{lockedRest(0), lockedChord(1, "F", 3), lockedRest(7)}, {"R", "L:F", "g2", "g7", "g9", "R"}},
        {{lockedChord(0, "F", 3), lockedChord(1, "G", 4), lockedChord(2, "A", 5), lockedChord(3, "B", 6)},
         {"L:F", "L:G", "L:A", "L:B"}},
    };
    for (auto const& c : cases) {
        LocalLockContext context;
        context.slots = c.slots;
        // The failure message prints the expected shape so a failing case can be found.
        EXPECT_EQ(shape(mergeLockedAndGeneratedItems(fourGenerated(), context, cMajor)), c.expected)
            << ::testing::PrintToString(c.expected);
    }
}

// The placement is replaced after lockedChord, and the slot's key context defaults to C major.
TEST(LocalGenerationOutput, LockedChordsFollowTheReplyKey) {
    LocalLockContext context;  // source key C major
    LockedSlot slot = lockedChord(1, "bbm7/f", 6);
    slot.placement = {6, 3, true};
    context.slots = {slot};
    RomanAnalysisKey const cKey{Key{}, "C"};

    // Same tonic: the authored text stays as written.
    auto merged = mergeLockedAndGeneratedItems(fourGenerated(), context, Key{});
    // The third argument is the simplify flag, as named in the slash-bass cases below.
    json items = renderLocalProgressionItems(merged, cKey, true);
    json const unmoved = items.at(1).at("chord");
    EXPECT_EQ(unmoved.at("symbol"), "bbm7/f");
    EXPECT_EQ(unmoved.at("original"), "bbm7/f");
    // The authored text stays lower case, but the rendered root and bass are normalised note
    // names.
    EXPECT_EQ(unmoved.at("root"), "Bb");
    EXPECT_EQ(unmoved.at("bass"), "F");
    EXPECT_EQ(unmoved.at("quality"), "m7");
    EXPECT_EQ(unmoved.at("degree"), 0);  // Bb lies outside C major

    // A whole tone up: moved 2 semitones and spelled on the same degree letters in D major.
    Key const dMajor{2, Mode::Major, MinorScaleType::Natural};
    merged = mergeLockedAndGeneratedItems(fourGenerated(), context, dMajor);
    items = renderLocalProgressionItems(merged, RomanAnalysisKey{dMajor, "D"}, true);
    json const moved = items.at(1).at("chord");
    EXPECT_EQ(moved.at("symbol"), "Cm7/G");
    EXPECT_EQ(moved.at("root"), "C");
    EXPECT_EQ(moved.at("bass"), "G");
}

TEST(LocalGenerationOutput, RenderedItems) {
    // Eb is pitch class 3. Root 1 is Db, a chord outside Eb major, so the expected output gives it
    // degree 0.
    auto items = chordsFromGeneratedEntries({generated(3, "", "I"), generated(1, "", "\xE2\x99\xAD" "VII")});
    // A rest item built with its first field true is inserted between the two chords. It renders
    // as {"type": "rest"} alone.
    items.insert(items.begin() + 1, LocalProgressionItem{true, {}, {}, {}, {}, false});
    // An empty quality renders as "maj", with category "major" and intervals 0, 4, 7.
    json const rendered = renderLocalProgressionItems(items, RomanAnalysisKey{Key{3, Mode::Major, {}}, "Eb"}, true);
    json const expected = json::parse(R"([
        {"type": "chord", "chord": {"symbol": "Ebmaj", "original": "Ebmaj", "root": "Eb", "quality": "maj",
         "roman": "I", "degree": 1, "category": "major", "intervals": [0, 4, 7]}},
        {"type": "rest"},
        {"type": "chord", "chord": {"symbol": "Dbmaj", "original": "Dbmaj", "root": "Db", "quality": "maj",
         "roman": "\u266dVII", "degree": 0, "category": "major", "intervals": [0, 4, 7]}}])");
    EXPECT_EQ(rendered, expected);
}

// A generated slash chord whose bass is one of its tones spells that bass on the tone's letter,
// whatever accidental its token carries (tokens filed before the rule read V/♭I for E/G♯ in A minor),
// in the symbol and in the Roman text; simplification then only turns E♯ and B♯ into F and C.
TEST(LocalGenerationOutput, ChordToneBassesOnTheirLetters) {
    struct Case {
        PitchClass tonic;
        Mode mode;
        char const* keyRoot;
        PitchClass root;
        char const* quality;
        PitchClass bass;
        char const* roman;
        bool simplify;
        char const* symbol;
        char const* romanText;
    };
    // Pitch classes run from 0 to 11, as the check below shows, so 12 marks a case with no bass.
    constexpr PitchClass kNoBass = 12;
    // For example, in A minor root 4 with bass 8 is spelled G# on the G letter, whatever
    // accidental its token carries: "Emaj/G#" and "V/G#". In C# minor the bass 0 is B#. With
    // simplify, only the symbol turns it into C; the Roman text keeps B#.
    Case const cases[] = {
        {9, Mode::Minor, "A", 4, "", 8, "V/\u266dI", true, "Emaj/G#", "V/G#"},
        {9, Mode::Minor, "A", 4, "", 8, "V/\u266fVII", true, "Emaj/G#", "V/G#"},
        {11, Mode::Minor, "B", 6, "7", 10, "V7/\u266dI", true, "F#7/A#", "V7/A#"},
        {0, Mode::Minor, "C", 7, "7", 11, "V7/\u266dI", false, "G7/B", "V7/B"},
        {0, Mode::Minor, "C", 7, "7", 11, "V7/\u266dI", true, "G7/B", "V7/B"},
        {4, Mode::Minor, "E", 11, "7", 3, "V7/\u266dI", true, "B7/D#", "V7/D#"},
        {0, Mode::Major, "C", 0, "7", 10, "I7/\u266fVI", true, "C7/Bb", "I7/Bb"},
        {0, Mode::Major, "C", 5, "m", 8, "iv/\u266fV", true, "Fm/Ab", "iv/Ab"},
        {0, Mode::Major, "C", 0, "m", 3, "i/\u266fII", true, "Cm/Eb", "i/Eb"},
        {1, Mode::Minor, "C#", 8, "", 0, "V/\u266dI", false, "G#maj/B#", "V/B#"},
        {1, Mode::Minor, "C#", 8, "", 0, "V/\u266dI", true, "G#maj/C", "V/B#"},
        {9, Mode::Minor, "A", 10, "7#11", kNoBass, "\u266dII7#11", true, "Bb7#11", "\u266dII7#11"},
    };
    for (auto const& c : cases) {
        // Turns the sentinel into an empty optional, so the last case renders with no slash.
        std::optional<PitchClass> const bass = c.bass < 12 ? std::optional<PitchClass>(c.bass) : std::nullopt;
        std::string const roman = c.roman;
        auto const items = chordsFromGeneratedEntries({generated(c.root, c.quality, roman, bass)});
        json const rendered =
            renderLocalProgressionItems(items, RomanAnalysisKey{Key{c.tonic, c.mode, {}}, c.keyRoot}, c.simplify);
        std::string const romanText = c.romanText;
        EXPECT_EQ(rendered.at(0).at("chord").at("symbol"), c.symbol) << c.roman << " in " << c.keyRoot;
        EXPECT_EQ(rendered.at(0).at("chord").at("roman"), romanText) << c.roman << " in " << c.keyRoot;
    }
}

// Both qualities are invalid, but the message names index 0, so the first bad entry is the one
// reported.
TEST(LocalGenerationOutput, Failures) {
    try {
        chordsFromGeneratedEntries({generated(0, "nonsense", "I"), generated(0, "alsonot", "I")});
        ADD_FAILURE() << "no error";
    } catch (std::runtime_error const& e) {
        EXPECT_STREQ(e.what(), "Generated chord has invalid quality at index 0");
    }
    // A locked item with useAuthoredSymbol set and a symbol that does not parse.
    LocalProgressionItem locked;
    locked.authoredSymbol = "Xq";
    locked.useAuthoredSymbol = true;
    try {
        renderLocalProgressionItems({locked}, RomanAnalysisKey{Key{}, "C"}, true);
        ADD_FAILURE() << "no error";
    } catch (std::runtime_error const& e) {
        EXPECT_STREQ(e.what(), "Locked authored chord could not be parsed");
    }
    auto const items = fourGenerated();
    try {
        // An empty key root name stops generated chords from rendering.
        renderLocalProgressionItems(items, RomanAnalysisKey{Key{}, ""}, true);
        ADD_FAILURE() << "no error";
    } catch (std::runtime_error const& e) {
        EXPECT_STREQ(e.what(), "Could not render generated chord in final key context");
    }
}

TEST(LocalGenerationOutput, KeysAndNames) {
    // The key JSON uses the given root name. When that name is empty, as in the next case, pitch
    // class 10 falls back to "Bb".
    EXPECT_EQ(*localKeyToJson(Key{1, Mode::Minor, MinorScaleType::Melodic}, true, true, "C#"),
              json::parse(R"({"root": "C#", "mode": "minor", "minorScaleType": "melodic"})"));
    EXPECT_EQ(*localKeyToJson(Key{10, Mode::Major, MinorScaleType::Natural}, true, true, ""),
              json::parse(R"({"root": "Bb", "mode": "major", "minorScaleType": "natural"})"));
    // A non-empty third argument overrides the sharps preference: 3 stays "Eb".
    EXPECT_EQ(noteNameWithPreference(SpellingPreference::Sharps, 3, ""), "D#");
    EXPECT_EQ(noteNameWithPreference(SpellingPreference::Sharps, 3, "Eb"), "Eb");

    // Case, spacing and punctuation are normalised before lookup, and the display name is
    // returned.
    EXPECT_EQ(canonicalGenreName("JAZZ + neo-soul"), "Jazz + Neo Soul");
    EXPECT_EQ(canonicalGenreName("popedm"), "Pop + EDM");
    EXPECT_EQ(canonicalGenreName("modal colors light & dreamy"), "Modal Colors: Light & Dreamy");
    // No letters or digits: normalises to the empty key, which no genre row may have.
    EXPECT_EQ(canonicalGenreName("~ ?! ~"), "~ ?! ~");
    // Each genre row must round-trip: display name and key both map to the display name, and
    // findGenre returns that exact row.
    for (GenreDefinition const& genre : genreDefinitions()) {
        std::string const display(genre.displayName);
        EXPECT_EQ(canonicalGenreName(display), display);
        EXPECT_EQ(canonicalGenreName(std::string(genre.key)), display);
        EXPECT_EQ(normalizeNameKey(display), genre.key);
        EXPECT_EQ(findGenre(genre.key), &genre);
    }
    EXPECT_EQ(findGenre("Rock"), nullptr);  // keys are normalised

    auto const items = fourGenerated();
    EXPECT_EQ(detectKeyFromItems(items, Key{5, Mode::Minor, {}}).tonic, 0);
    // A lone rest has no chords to judge, so the passed key comes back unchanged.
    EXPECT_EQ(detectKeyFromItems({LocalProgressionItem{true, {}, {}, {}, {}, false}}, Key{5, Mode::Minor, {}}),
              (Key{5, Mode::Minor, {}}));
}

}  // namespace
}  // namespace tonquill
