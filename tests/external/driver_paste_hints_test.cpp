// Hints that never teach the wrong chord, and name what a web page pastes: a mark between chords
// ("C - Am", "C / / /") named for what it is, a sign after the root the engine reads into the
// quality ("B♭9sus4"), pasted characters by code point, spellings of other traditions ("H7",
// "m7-5"), curly quotes around JSON, a command without its envelope, a lock source key without a
// mode the engine reads, a locked slot past the length and a key root set_key stores. Each slip
// draws its hint on every route that reads it, the same line written right draws none, and
// --quiet silences them.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "driver_run_support.hpp"

#ifdef TONQUILL_RUN_HINTS
#include "driver_hint_support.hpp"
#include "hint_text.hpp"
#include "request_hints.hpp"
#endif

namespace {

#ifdef TONQUILL_RUN_HINTS

using nlohmann::json;
using tonquill::run::requestHints;
using tonquill::run::scriptLineHints;

constexpr auto joined = tonquill::testing::joinedHints;
constexpr auto command = tonquill::testing::documentCommand;

json typed(std::string const& text) { return command({{"type", "replace_progression_text"}, {"text", text}}); }

// The slots as a vector: a braced list of one json would be that json itself under some compilers.
json locked(json sourceKey, std::vector<json> slots, json length = 4) {
    json message = {{"genre", "Rock"}, {"key", {{"root", "C"}, {"mode", "major"}}},
                    {"lockContext", {{"sourceKey", std::move(sourceKey)}, {"slots", json(std::move(slots))}}}};
    if (!length.is_null()) message["length"] = std::move(length);
    return message;
}

// An index as a line's JSON holds it: unsigned, the only kind the engine reads.
json lockedChord(unsigned index, char const* symbol) { return {{"index", index}, {"type", "chord"}, {"symbol", symbol}}; }

struct Slip {
    char const* what;
    char const* type;
    json slip;                       // the line with the slip
    std::vector<std::string> words;  // what its hints hold, in order, one a hint
    json right;                      // the same line written right: no hint
};

// Every hint holds its words; the line written right draws none.
void expectHints(Slip const& c) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> const hints = requestHints(c.type, c.slip);
    ASSERT_EQ(hints.size(), c.words.size()) << joined(hints);
    for (std::size_t i = 0; i < hints.size(); ++i) EXPECT_NE(hints[i].find(c.words[i]), std::string::npos) << hints[i];
    if (!c.right.is_null()) {
        EXPECT_EQ(joined(requestHints(c.type, c.right)), "") << c.right.dump();
    }
}

// A mark between chords is a separator a chart uses, never the rest of the chord before it: no
// "write C-", which is C minor.
TEST(DriverPasteHints, AMarkBetweenChordsIsNamedForWhatItIs) {
    std::string const separated = "is no chord here: chords are separated by blanks, `|` or `,`";
    Slip const cases[] = {
        {"dashes between chords", "document_command", typed("C - Am - F - G"),
         {"\"text\": \"-\" " + separated + "; C- would be C minor",
          "\"text\": \"-\" " + separated + "; right after a root, - reads as minor (C- is C minor)",
          "\"text\": \"-\" " + separated + "; F- would be F minor"},
         typed("C Am F G")},
        {"an en dash and an em dash", "document_command", typed("C \u2013 F \u2014 G"),
         {"\"\u2013\" is no chord here (U+2013 en dash): chords are separated", "\"\u2014\" is no chord here (U+2014 em dash)"},
         typed("C | F | G")},
        {"slashes as beat marks", "document_command", typed("C / / / | F / / /"),
         {"\"text\": \"/\" is no chord here: a beat mark is not read; chords are separated by blanks, `|` or `,`, each "
          "chord is one slot of 4 beats, and `%` repeats the chord before (6 times)"},
         typed("C % | F %")},
        {"the rest of a symbol after a blank is still a split", "document_command", typed("C maj7 G -7"),
         {"\"maj7\" is no chord: the blank before it splits \"C maj7\" in two; write Cmaj7",
          "\"-7\" is no chord: the blank before it splits \"G -7\" in two; write G-7"},
         typed("Cmaj7 G-7")},
        {"a plus alone is no split either", "document_command", typed("C + F"), {}, json()},
    };
    for (Slip const& c : cases) expectHints(c);
    for (std::string const& hint : requestHints("document_command", typed("C - Am - F - G"))) {
        EXPECT_EQ(hint.find("write C-"), std::string::npos) << hint;
        EXPECT_EQ(hint.find("write F-"), std::string::npos) << hint;
    }
}

// The engine reads a sign right after the root into the quality where the quality takes it
// ("♭9sus4" is the alias b9sus4), so B♭9sus4 is B sus4♭9, not B-flat: named on every route that
// reads a chord, by the engine's own readings of the symbol and of its ASCII spelling.
TEST(DriverPasteHints, ASignAfterTheRootReadAsTheQualityIsNamed) {
    std::string const bFlat = "\"B\u266D9sus4\" is read as B sus4\u266D9; for B-flat write Bb9sus4";
    auto const edit = [](char const* symbol) {
        return command({{"type", "apply_slot_edits"}, {"edits", {{{"type", "chord"}, {"slotId", "s0"}, {"symbol", symbol}}}}});
    };
    auto const generated = [](char const* symbol) {
        return command({{"type", "apply_generated_progression"},
                        {"requestId", "g-1"},
                        {"items", {{{"type", "chord"}, {"chord", {{"original", symbol}}}}}},
                        {"key", {{"root", "C"}, {"mode", "major"}}}});
    };
    json const cKey = {{"root", "C"}, {"mode", "major"}};
    Slip const cases[] = {
        {"parse_chord", "parse_chord", {{"chord", "B\u266D9sus4"}}, {"parse_chord \"chord\": " + bFlat}, {{"chord", "Bb9sus4"}}},
        {"A♭9sus", "generate_voicing", {{"chord", "A\u266D9sus"}, {"style", "closed"}},
         {"\"A\u266D9sus\" is read as A sus4\u266D9; for A-flat write Ab9sus"}, {{"chord", "Ab9sus"}, {"style", "closed"}}},
        {"E♭9(sus4)", "get_available_modifiers", {{"chord", "E\u266D9(sus4)"}},
         {"\"E\u266D9(sus4)\" is read as E sus4\u266D9; for E-flat write Eb9(sus4)"}, {{"chord", "Eb9(sus4)"}}},
        {"a progression text", "document_command", typed("C B\u266D9sus4 F"), {"replace_progression_text \"text\": " + bFlat},
         typed("C Bb9sus4 F")},
        {"prevChords and currentChord", "get_suggestions",
         {{"root", "C"}, {"prevChords", {"C", "B\u266D9sus4"}}, {"currentChord", "B\u266D9sus4"}},
         {"get_suggestions prevChords entry 2 " + bFlat, "get_suggestions currentChord " + bFlat},
         {{"root", "C"}, {"prevChords", {"C", "Bb9sus4"}}, {"currentChord", "Bb9sus4"}}},
        {"a generate_progression slot", "generate_progression",
         {{"key", cKey}, {"slots", {{{"chord", "B\u266D9sus4"}, {"style", "closed"}}}}}, {"generate_progression slot 1 \"chord\": " + bFlat},
         {{"key", cKey}, {"slots", {{{"chord", "Bb9sus4"}, {"style", "closed"}}}}}},
        {"a slot edit", "document_command", edit("B\u266D9sus4"), {"slot edit \"chord\" \"symbol\": " + bFlat}, edit("Bb9sus4")},
        {"a generated item", "document_command", generated("B\u266D9sus4"), {"chord \"original\": " + bFlat}, generated("Bb9sus4")},
        {"a locked slot", "generate_local_progression", locked(cKey, {lockedChord(1, "B\u266D9sus4")}),
         {"lockContext slots entry 1 \"symbol\": " + bFlat}, locked(cKey, {lockedChord(1, "Bb9sus4")})},
        // A sign in the quality is the engine's to read; a sign on the root it refuses is hinted
        // as before, as a symbol with an accidental sign the engine does not read.
        {"a sign after the quality", "parse_chord", {{"chord", "C7\u266D9"}}, {}, json()},
        {"a refused glyph root", "parse_chord", {{"chord", "B\u266D7"}}, {"has an accidental sign the engine does not read; write Bb7"},
         {{"chord", "Bb7"}}},
    };
    for (Slip const& c : cases) expectHints(c);
}

// Characters a web page or another program pastes, named by code point with what to write, and
// spellings of other traditions with their usual form, on the routes that hint full-width letters.
TEST(DriverPasteHints, PastedCharactersAndOtherSpellingsAreNamed) {
    std::string const noBreak = "U+00A0 no-break space: use a plain space";
    Slip const cases[] = {
        {"a no-break space between chords makes one word of the text", "document_command", typed("C\u00A0Am\u00A0F"),
         {"\"text\": \"C\u00A0Am\u00A0F\" has a pasted character (" + noBreak + ")"}, typed("C Am F")},
        {"a narrow no-break space", "document_command", typed("C\u202FF"),
         {"has a pasted character (U+202F narrow no-break space: use a plain space)"}, typed("C F")},
        {"a zero-width space", "document_command", typed("C\u200B G"),
         {"\"C\u200B\" has a pasted character (U+200B zero-width space: delete it); write C"}, typed("C G")},
        {"∆ for Δ", "parse_chord", {{"chord", "C\u22067"}},
         {"\"C\u22067\" has a pasted character (\u2206 U+2206 is not \u0394: write maj7 or \u0394); write C\u03947"},
         {{"chord", "C\u03947"}}},
        {"º for °", "generate_voicing", {{"chord", "B\u00BA7"}, {"style", "closed"}},
         {"has a pasted character (\u00BA U+00BA is not \u00B0: write dim or \u00B0); write B\u00B07"},
         {{"chord", "B\u00B07"}, {"style", "closed"}}},
        {"a minus sign", "get_suggestions", {{"root", "C"}, {"prevChords", {"D\u22127"}}},
         {"prevChords entry 1 \"D\u22127\" has a pasted character (U+2212 minus sign: write -), so it is left out; write D-7"},
         {{"root", "C"}, {"prevChords", {"D-7"}}}},
        {"an en dash in a symbol", "document_command", typed("C\u20137"), {"(U+2013 en dash: write -); write C-7"}, typed("C-7")},
        {"a no-break space after a chord", "parse_chord", {{"chord", "Dm7\u00A0"}}, {"(" + noBreak + "); write Dm7"},
         {{"chord", "Dm7 "}}},
        {"two pasted characters", "parse_chord", {{"chord", "C\u2206\u00A0"}},
         {"has pasted characters (" + noBreak + "; \u2206 U+2206 is not \u0394: write maj7 or \u0394); write C\u0394"},
         {{"chord", "C\u0394"}}},
        {"a pasted character in a symbol that is no chord even then", "parse_chord", {{"chord", "C\u2206x"}},
         {"\"C\u2206x\" has a pasted character (\u2206 U+2206 is not \u0394: write maj7 or \u0394)"}, json()},
        {"H for B", "document_command", typed("Am H7 Em"), {"\"H7\" has H for B (the German name); write B7"}, typed("Am B7 Em")},
        {"H as a slash bass", "parse_chord", {{"chord", "G/H"}}, {"has H for B (the German name); write G/B"}, {{"chord", "G/B"}}},
        {"m7-5 for m7b5", "generate_voicing", {{"chord", "Bm7-5"}, {"style", "closed"}},
         {"\"Bm7-5\" has -5 for b5 (an older way to write it); write Bm7b5"}, {{"chord", "Bm7b5"}, {"style", "closed"}}},
        {"7-9 for 7b9, in a slot", "generate_progression",
         {{"key", {{"root", "C"}, {"mode", "major"}}}, {"slots", {{{"chord", "G7-9"}, {"style", "closed"}}}}},
         {"slot 1 \"chord\": \"G7-9\" has -9 for b9 (an older way to write it); write G7b9"},
         {{"key", {{"root", "C"}, {"mode", "major"}}}, {"slots", {{{"chord", "G7b9"}, {"style", "closed"}}}}}},
        // The engine's own minor and a 6/9 are no older alterations.
        {"C-7 is read", "parse_chord", {{"chord", "C-7"}}, {}, json()},
        {"6-9 is not made 6b9", "parse_chord", {{"chord", "C6-9"}}, {}, json()},
    };
    for (Slip const& c : cases) expectHints(c);
}

// The low slips: a command without its envelope, a lock source key without a mode the engine
// reads, a locked slot past the length, a key root set_key stores where nothing reads it.
TEST(DriverPasteHints, TheLowSlipsAreNamed) {
    json const cKey = {{"root", "C"}, {"mode", "major"}};
    json const bare = {{"type", "replace_progression_text"}, {"text", "Dm7 G7"}};
    json const stored = command({{"type", "set_key"}, {"key", {{"root", "E\u266D"}, {"mode", "major"}}}});
    Slip const cases[] = {
        {"a bare document command shows the wrapped form", "document_command", bare,
         {"document_command takes its command inside an envelope: document_command {\"schemaVersion\":1,\"transactionId\":"
          "\"t-1\",\"baseRevision\":N,\"command\":{\"type\":\"replace_progression_text\",\"text\":\"Dm7 G7\"}} (N: the "
          "\"revision\" of the last document_revision reply)"},
         command(bare)},
        {"a bare read takes no baseRevision", "document_command", {{"type", "get_document_view"}, {"transactionId", "v-1"}},
         {"document_command {\"schemaVersion\":1,\"transactionId\":\"v-1\",\"command\":{\"type\":\"get_document_view\"}}"},
         {{"schemaVersion", 1}, {"transactionId", "v-1"}, {"command", {{"type", "get_document_view"}}}}},
        {"a source key without a mode", "generate_local_progression", locked({{"root", "C"}}, {lockedChord(1, "Db")}),
         {"lockContext sourceKey has no \"mode\": the key the locked chords are written in names \"major\" or \"minor\"; "
          "without it the request is refused with \"Invalid lock source key\""},
         locked(cKey, {lockedChord(1, "Db")})},
        {"a source key in dorian", "generate_local_progression", locked({{"root", "D"}, {"mode", "dorian"}}, {lockedChord(1, "C")}),
         {"lockContext sourceKey \"mode\": \"dorian\" is none of \"major\", \"minor\" (the request is refused with \"Invalid "
          "lock source key\")"},
         locked({{"root", "D"}, {"mode", "minor"}}, {lockedChord(1, "C")})},
        {"locked slots at and past the length", "generate_local_progression",
         locked(cKey, {lockedChord(1, "F"), lockedChord(4, "Db"), {{"index", 9u}, {"type", "rest"}}}),
         {"lockContext slots entry 2 \"index\": 4 is not below \"length\" 4: the slot is placed after the 4 generated "
          "chords, so the reply holds 6 items; the indexes of a progression of 4 run from 0 to 3",
          "lockContext slots entry 3 \"index\": 9 is not below \"length\" 4"},
         locked(cKey, {lockedChord(1, "F"), lockedChord(3, "Db")})},
        {"a length of 6", "generate_local_progression", locked(cKey, {lockedChord(6, "Db")}, 6),
         {"\"index\": 6 is not below \"length\" 6: the slot is placed after the 6 generated chords, so the reply holds 7 "
          "items; the indexes of a progression of 6 run from 0 to 5"},
         locked(cKey, {lockedChord(7, "Db")}, 8)},
        {"a key root set_key stores", "document_command", stored,
         {"set_key key \"root\": \"E\u266D\" has an accidental sign the engine does not read; write Eb",
          "set_key key \"root\": \"E\u266D\" is stored as sent on a project without chords, and then every text entry fails "
          "with \"Document key root is invalid\" until a set_key names a root the engine reads (Eb); with chords the change "
          "is refused"},
         command({{"type", "set_key"}, {"key", {{"root", "Eb"}, {"mode", "major"}}}})},
    };
    for (Slip const& c : cases) expectHints(c);
}

TEST(DriverPasteHints, CurlyQuotesAreNamedWhereALineDoesNotParse) {
    std::string const named = "the line is no JSON as written: it quotes with curly quotes (";
    struct Case {
        std::string line;
        std::string hint;  // empty: none
    } const cases[] = {
        {"parse_chord {\u201Cchord\u201D: \u201CC\u201D}", named + "\u201C U+201C, \u201D U+201D)"},
        {"{\u201Ctype\u201D: \u201Cparse_chord\u201D, \u201Cchord\u201D: \u201CC\u201D}", named + "\u201C U+201C, \u201D U+201D)"},
        {"parse_chord {\u2018chord\u2019: \u2018C\u2019}", named + "\u2018 U+2018, \u2019 U+2019)"},
        {"set_user_setting {\u201Ckey\u201D: \u201Ctheme\u201D, \u201Cvalue\u201D: \u201Cdon\u2019t\u201D}", named + "\u201C U+201C, \u201D U+201D)"},
        // Curly quotes inside a string are text; a line that fails for another cause is not theirs.
        {"parse_chord {\"chord\": \"\u201CC\u201D\"}", ""},
        {"parse_chord {\u201Cchord\u201D: \u201CC\u201D,}", ""},
        {"parse_chord {\"chord\": \"C\"}", ""},
    };
    for (Case const& c : cases) {
        std::vector<std::string> const hints = scriptLineHints(c.line);
        if (c.hint.empty()) {
            EXPECT_TRUE(hints.empty()) << c.line << "\n" << joined(hints);
            continue;
        }
        ASSERT_EQ(hints.size(), 1u) << c.line << "\n" << joined(hints);
        EXPECT_EQ(hints[0].rfind(c.hint, 0), 0u) << hints[0];
    }
}

// The new hints keep the bounds of any line: lines of the hinted size full of these slips draw
// few short hints (each distinct one once, with its count).
TEST(DriverPasteHints, LinesFullOfTheseSlipsDrawFewShortHints) {
    std::size_t const room = tonquill::run::kMaxHintedLineBytes - 200;
    auto const repeated = [&](std::string const& piece) {
        std::string text;
        while (text.size() + piece.size() < room) text += piece;
        return text;
    };
    auto const textLine = [](std::string const& text) {
        return R"(document_command {"schemaVersion":1,"transactionId":"t-1","baseRevision":0,"command":{"type":"replace_progression_text","text":")" +
               text + "\"}}";
    };
    std::string curly = "parse_chord {\u201Cchord\u201D: [";
    while (curly.size() < room) curly += "\u201CC\u201D,";
    curly += "\u201CC\u201D]}";
    std::string const lines[] = {
        textLine(repeated("C - ")),
        textLine(repeated("C / ")),
        textLine(repeated("B\u266D9sus4 ")),
        textLine(repeated("C\u00A0")),  // one word of the whole text
        textLine(repeated("H7 Cm7-5 C\u22067 ")),
        curly,
    };
    for (std::string const& line : lines) {
        std::vector<std::string> const hints = scriptLineHints(line);
        EXPECT_GE(hints.size(), 1u) << line.substr(0, 200);
        EXPECT_LE(hints.size(), tonquill::run::kMaxHintsPerLine + 1) << line.substr(0, 200);
        for (std::string const& hint : hints) EXPECT_LE(hint.size(), 600u) << hint.substr(0, 400);
    }
}

#endif

#ifdef TONQUILL_RUNNER_PATH

using tonquill::testing::fileLines;
using tonquill::testing::quoted;
using tonquill::testing::runLines;
using tonquill::testing::runner;
using tonquill::testing::ScratchFolder;

// The driver prints each on the line that draws it, leaves the replies as they are, and --quiet
// silences them; the lines written right draw nothing.
TEST(DriverPasteHints, TheDriverNamesThemOnTheirLinesAndQuietSilencesThem) {
    ScratchFolder const folder;
    ASSERT_FALSE(folder.path().empty());
    std::string const text =
        R"(document_command {"schemaVersion":1,"transactionId":"t-1","baseRevision":0,"command":{"type":"replace_progression_text","text":"TEXT"}})";
    auto const typedLine = [&](std::string const& chords) { return std::string(text).replace(text.find("TEXT"), 4, chords); };
    std::vector<std::pair<std::string, std::string>> const slips{
        {typedLine("C - Am - F - G"), "\"-\" is no chord here: chords are separated by blanks, `|` or `,`; C- would be C minor"},
        {R"(parse_chord {"chord": "B♭9sus4"})", "\"B♭9sus4\" is read as B sus4♭9; for B-flat write Bb9sus4"},
        {typedLine("C\u00A0Am"), "U+00A0 no-break space: use a plain space"},
        {R"(parse_chord {"chord": "C∆7"})", "∆ U+2206 is not Δ: write maj7 or Δ"},
        {R"(document_command {"type":"get_document_view"})", "document_command takes its command inside an envelope"},
        {"parse_chord {\u201Cchord\u201D: \u201CC\u201D}", "curly quotes (\u201C U+201C, \u201D U+201D)"},
    };
    std::vector<std::string> const right{
        typedLine("C Am F G"),
        R"(parse_chord {"chord": "Bb9sus4"})",
        R"(parse_chord {"chord": "CΔ7"})",
        R"(document_command {"schemaVersion":1,"transactionId":"v-1","command":{"type":"get_document_view"}})",
    };
    std::string script;
    for (auto const& [line, hint] : slips) script += line + "\n";
    for (std::string const& line : right) script += line + "\n";
    std::string const file = folder.write("paste.txt", script);
    std::string const errors = folder.path() + "/stderr.txt";
    int status = -1;
    std::vector<std::string> const out = runLines(runner() + " " + quoted(file) + " 2>" + quoted(errors), status);
    EXPECT_EQ(status, 0);
    std::vector<std::string> const err = fileLines(errors);
    ASSERT_EQ(err.size(), slips.size() + 2) << (err.empty() ? "" : err[0]);  // two more dashes on line 1
    std::size_t at = 0;
    for (std::size_t line = 0; line < slips.size(); ++line) {
        std::string const prefix = "tonquill-run: line " + std::to_string(line + 1) + ": hint: ";
        bool found = false;
        for (; at < err.size() && err[at].rfind(prefix, 0) == 0; ++at) found = found || err[at].find(slips[line].second) != std::string::npos;
        EXPECT_TRUE(found) << prefix << slips[line].second;
    }
    EXPECT_EQ(at, err.size()) << "a line written right drew a hint: " << (at < err.size() ? err[at] : "");

    int quietStatus = -1;
    std::vector<std::string> const quiet = runLines(runner() + " --quiet " + quoted(file) + " 2>" + quoted(errors), quietStatus);
    EXPECT_EQ(quietStatus, 0);
    EXPECT_TRUE(fileLines(errors).empty());
    EXPECT_EQ(quiet, out);
}

#endif

}  // namespace
