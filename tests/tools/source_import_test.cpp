/*
 * Tests the corpus import tools: `harteToChordSymbol` turns one chord notation into chord symbols,
 * and three text importers turn source text into songs with an id, key root, mode and chord list.
 * Each importer takes the whole text plus an `ImportNotes` record whose `songsSkipped` count it
 * raises. The last test turns a finished song into runs of key-relative tokens and counts the
 * chords it could not read.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "corpus/harte_chord.hpp"
#include "corpus/song_tokens.hpp"
#include "corpus/source_import.hpp"

namespace tonquill::corpus_tool {
namespace {

using Chords = std::vector<std::string>;

TEST(HarteChord, ShorthandsAndBassDegrees) {
    struct Case {
        std::string_view harte;
        std::optional<std::string> symbol;
    };
    // The last three cases give no symbol: the no-chord mark "N", a root letter outside A to G,
    // and a bass degree that is not a number. Extra degrees can be dropped, as in Bb:min7(b13)
    // becoming plain Bbm7, and a bass degree is spelled as a note: G:7/3 puts B in the bass.
    Case const cases[] = {
        {"A:min", "Am"},           {"C:maj7", "Cmaj7"},      {"G:7/3", "G7/B"},     {"Db:maj/5", "Db/Ab"},
        {"F:min/b3", "Fm/Ab"},     {"C:maj(9)", "Cadd9"},    {"G:hdim7", "Gm7b5"},  {"E:sus4(b7,9)", "E9sus4"},
        {"A:maj(11)/b7", "A/G"},   {"C:5", "C5"},            {"Bb:min7(b13)", "Bbm7"}, {"N", std::nullopt},
        {"H:maj", std::nullopt},   {"C:maj/q", std::nullopt},
    };
    for (auto const& c : cases) EXPECT_EQ(harteToChordSymbol(c.harte), c.symbol) << c.harte;
}

// The second "# tonic:" line starts a second song with ids counted from 1 after the dot. The "x2"
// repeats its line: Am, Am, C twice. The dots, "N" and "*" add no chords. Song one is read as A
// minor and song two as C major.
TEST(BillboardImport, TonicLinesSplitSectionsAndChordsImplyTheMode) {
    std::string const text =
        "### 0001\n# title: x\n# tonic: A\n\n"
        "0.0\tA, intro, | A:min | A:min . C:maj . | x2\n"
        "1.0\t| F:maj | E:7 | N | * |\n"
        "# tonic: C\n"
        "2.0\tB, verse, | C:maj | G:7/3 | C:maj |\n"
        "3.0\tend\n";
    ImportNotes notes;
    auto const songs = importBillboard(text, notes);
    ASSERT_EQ(songs.size(), 2u);
    EXPECT_EQ(songs[0].id, "0001.1");
    EXPECT_EQ(songs[0].keyRoot, "A");
    EXPECT_EQ(songs[0].mode, Mode::Minor);
    EXPECT_EQ(songs[0].chords, (Chords{"Am", "Am", "C", "Am", "Am", "C", "F", "E7"}));
    EXPECT_EQ(songs[1].mode, Mode::Major);
    EXPECT_EQ(songs[1].chords, (Chords{"C", "G7/B", "C"}));
}

// Song d's key signature "U" cannot be read, so d is dropped and counted as skipped. Songs b and c
// keep their first chord but take the mode from the closing chord: Gm6 under Bb gives the relative
// minor G, and Cm7 under C gives C minor.
TEST(JazzImport, KeySignatureAndClosingChordGiveTheKey) {
    std::string const text =
        "### a\nTitle = A\nDBKeySig = Bb\nBars = 2\n Cm7 F7 | BbM7 |\n\n"
        "### b\nTitle = B\nDBKeySig = Bb\nBars = 2\n Am7b5 D7 | Gm6 |\n\n"
        "### c\nTitle = C\nDBKeySig = C\nBars = 2\n Dm7 G7 | Cm7 |\n\n"
        "### d\nTitle = D\nDBKeySig = U\nBars = 1\n C | G |\n";
    ImportNotes notes;
    auto const songs = importJazzStandards(text, notes);
    ASSERT_EQ(songs.size(), 3u);
    EXPECT_EQ(songs[0].keyRoot, "Bb");
    EXPECT_EQ(songs[0].mode, Mode::Major);
    EXPECT_EQ(songs[0].chords, (Chords{"Cm7", "F7", "BbM7"}));
    EXPECT_EQ(songs[1].keyRoot, "G");  // relative minor, from the closing Gm6
    EXPECT_EQ(songs[1].mode, Mode::Minor);
    EXPECT_EQ(songs[2].keyRoot, "C");  // parallel minor
    EXPECT_EQ(songs[2].mode, Mode::Minor);
    EXPECT_EQ(notes.songsSkipped, 1u);
}

// The "a:" key change splits piece 1 into ids #1 and #2, and piece 2 is skipped. The variant line
// "m2var1" and the repeat "m3 = m1" add no chords. Figures become slash chords in the key: V65/V
// in C is D7 over its third, F#.
TEST(RomanTextImport, NumeralsBecomeChordsSpelledInTheKey) {
    std::string const text =
        "### Set/Piece/1/analysis.txt\nComposer: X\nAnalyst: Y. Licence CC-BY-SA.\n\n"
        "Time Signature: 4/4\n"
        "m1 C: I b2 V65/V b3 V7 b4 viio7/ii\n"
        "m2 ii6/5 b2 Cad64 b3 V4/3 b4 N6\n"
        "m2var1 IV\n"
        "m3 = m1\n"
        "m4 a: i b2 viio7 b3 V[add9] b4 Ger65\n"
        "m5 VI b2 vi b3 VII\n"
        "### Set/Piece/2/analysis.txt\nAnalyst: Z. Licence CC-BY-NC-SA.\nm1 C: I b2 V\n";
    ImportNotes notes;
    auto const songs = importRomanText(text, notes);
    ASSERT_EQ(songs.size(), 2u);
    EXPECT_EQ(notes.songsSkipped, 1u);
    EXPECT_EQ(songs[0].id, "Set/Piece/1#1");
    EXPECT_EQ(songs[0].chords, (Chords{"C", "D7/F#", "G7", "C#dim7", "Dm7/F", "C/G", "G7/D", "Db/F"}));
    EXPECT_EQ(songs[1].id, "Set/Piece/1#2");
    EXPECT_EQ(songs[1].keyRoot, "A");
    EXPECT_EQ(songs[1].mode, Mode::Minor);
    EXPECT_EQ(songs[1].chords, (Chords{"Am", "G#dim7", "E", "F7", "F", "F#m", "G"}));
}

// The repeated C gives one "I" token, and F/A spells its bass as a numeral ("IV/VI"). The
// unreadable "Hm" ends the first run, starts a second one and raises `dropped` to 1.
TEST(SongTokens, RepeatsCollapseAndUnreadableChordsSplitRuns) {
    SourceSong song{"s", "C", Mode::Major, {"C", "C", "F/A", "G7", "Hm", "C", "Am7", "Bb7", "C"}};
    std::size_t dropped = 0;
    auto const runs = songTokenRuns(song, dropped);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].tokens, (Chords{"I", "IV/VI", "V7"}));
    EXPECT_EQ(runs[1].tokens, (Chords{"I", "vim7", "\xE2\x99\xADVII7", "I"}));
    EXPECT_EQ(dropped, 1u);
}

}  // namespace
}  // namespace tonquill::corpus_tool
