// The driver's hints stay small whatever the line: a value nested past the engine's bound, names
// and values of hundreds of kilobytes, lines of thousands of slips and lines past the hinted size
// draw quoted texts of at most 256 bytes, each distinct hint once with its count, at most 20 hints
// and a "did you mean" only for a name of real length; the driver plays such a line without a crash.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver_run_support.hpp"

#ifdef TONQUILL_RUN_HINTS
#include "hint_text.hpp"
#include "request_hints.hpp"
#endif

namespace {

#ifdef TONQUILL_RUN_HINTS

using tonquill::run::kMaxHintedLineBytes;
using tonquill::run::kMaxHintsPerLine;
using tonquill::run::kMaxSuggestedNameBytes;
using tonquill::run::nearestName;
using tonquill::run::readScriptLine;
using tonquill::run::scriptLineHints;

// Builds an array nested `levels` deep as all its opening brackets and then all its closing ones,
// e.g. nested(2) is "[[]]". The table uses 66000 levels to pass the request bound and 500 to stay
// within it.
std::string nested(std::size_t levels) { return std::string(levels, '[') + std::string(levels, ']'); }

// Builds `count` members, each with a leading comma so the text can follow a first member already
// written. For example, members(2) gives ,"unknown0":1,"unknown1":1. Every name differs, so each
// member is a slip of its own and none fold together.
std::string members(std::size_t count) {
    std::string out;
    for (std::size_t i = 0; i < count; ++i) out += ",\"unknown" + std::to_string(i) + "\":1";
    return out;
}

// One row of the bounds table: a request line and the limits its hints must keep.
struct BoundCase {
    char const* what;
    std::string line;
    // Compared for equality before anything else; a row expecting 0 checks nothing more.
    std::size_t hints;            // how many hints
    // Searched for anywhere in the last hint, not only at its end.
    std::string lastHintHolds;    // a fragment of the last one
    // Every hint, the last one included, must be no longer than this many bytes; rows expecting no
    // hint leave it 0.
    std::size_t longestHint;      // bytes no hint exceeds
    // Checked on every hint but the last, whose tail differs when a count of the rest or an
    // unchecked note is added; the empty default turns the check off.
    std::string countedAs = "";   // how each hint before the last ends, when set
};

// Each row's line is run through scriptLineHints alone, without playing it.
TEST(DriverHintBounds, AHostileLineDrawsFewShortHints) {
    // Half the hinted line's size: too long to quote whole in a hint, yet short enough for the
    // line to be read and hinted.
    std::string const name(kMaxHintedLineBytes / 2, 'k');
    // The tail of a name quoted cut: an ellipsis, then the size in bytes of the whole name, not of
    // the part shown, then the closing quote.
    std::string const cutName = "\u2026(" + std::to_string(name.size()) + " bytes)\"";
    // More prevChords entries than the hints look at: 25 that are no chord, then numbers (the
    // shortest entries, which draw no hint); the 25 all alike or each its own.
    std::string unchecked = "\"H\"";
    // "H0" to "H24" are 25 distinct slips, while `unchecked` holds the same "H" 25 times; both
    // lists start with the same number of slips.
    std::string uncheckedDistinct = "\"H0\"";
    for (std::size_t i = 1; i < 25; ++i) {
        unchecked += ",\"H\"";
        uncheckedDistinct += ",\"H" + std::to_string(i) + "\"";
    }
    std::string numbers;
    // Numbers from index 25 up to kMaxCheckedItems + 50 follow the 25 slips. Each list therefore
    // holds kMaxCheckedItems + 50 entries, 50 more than the hints look at, so the rest of the line
    // stays unchecked.
    for (std::size_t i = 25; i < tonquill::run::kMaxCheckedItems + 50; ++i) numbers += ",1";
    unchecked += numbers;
    uncheckedDistinct += numbers;
    // As many entries that are no chord as a hinted line holds, every one or every other one.
    std::string everyEntry = "\"H\"";
    std::string everyOther = "\"H\"";
    // Each added ,"H" is 4 bytes. everyEntry thus takes about kMaxHintedLineBytes less 400 bytes,
    // which leaves room for the rest of the request while keeping the line within the hinted size.
    std::size_t const entries = kMaxHintedLineBytes / 4 - 100;
    for (std::size_t i = 1; i < entries; ++i) {
        everyEntry += ",\"H\"";
        // "H" goes at even indexes and 1 at odd ones, so entries 1, 3, 5 and so on, counted from
        // one, hold the slip: (entries + 1) / 2 of them. With 7 entries that is 4, named as "1, 3,
        // 5 and 1 more".
        everyOther += i % 2 == 0 ? ",\"H\"" : ",1";
    }
    // The shared middle of a folded hint for "H"; rows append the count and a closing bracket
    // after it.
    std::string const folded = " \"H\" is no chord symbol; it is left out (";
    std::string flats;
    // 5000 copies of one chord written with a Unicode flat, which must fold into a single hint
    // with its count.
    for (std::size_t i = 0; i < 5000; ++i) flats += "B\u266D7 ";
    // 25 distinct chords with a Unicode flat, each 40 times.
    std::string distinctFlats;
    // Five roots times five qualities give 25 distinct chords, and the whole set is written 40
    // times, 1000 words in all. That is more distinct slips than kMaxHintsPerLine allows, and each
    // of them is counted.
    for (std::size_t i = 0; i < 40; ++i) {
        for (char const* root : {"B", "E", "A", "D", "G"}) {
            for (char const* quality : {"", "7", "m7", "maj7", "9"}) distinctFlats += std::string(root) + "\u266D" + quality + " ";
        }
    }
    std::string sameSlip;  // a thousand slot edits, each with the same unknown member
    // Only the first edit goes without a leading comma, so the 1000 objects join into one array
    // body. Each edit sends "chord" where a slot edit reads slotId and symbol.
    for (std::size_t i = 0; i < 1000; ++i) sameSlip += std::string(i == 0 ? "" : ",") + R"({"type":"chord","slotId":"s0","chord":"C"})";
    // Wraps a progression text in a replace_progression_text command. The text goes into the JSON
    // string without escaping, so it must hold no quote or backslash, as the texts built above do.
    auto const textCommand = [](std::string const& text) {
        return R"(document_command {"schemaVersion":1,"transactionId":"t-1","baseRevision":0,"command":{"type":"replace_progression_text","text":")" +
               text + R"("}})";
    };
    // Worked counts: 5000 unknown members less the 20 shown leave "4980 more", and 25 distinct
    // slips less 20 leave "5 more". In the twenty-slips row the names unknown0 to unknown19 sort
    // as text, with unknown10 to unknown19 before unknown2, so unknown9 comes last. The same-slip
    // row with unchecked entries draws 2 hints: the folded one and the note on the unchecked rest.
    BoundCase const cases[] = {
        {"a value nested past the request bound draws nothing (the engine refuses the line)",
         R"(set_user_setting {"transactionId": "s-1", "key": "theme", "value": )" + nested(66000) + "}", 0, "", 0},
        {"a value nested within the bound is shown cut",
         R"(set_user_setting {"transactionId": "s-1", "key": "theme", "value": )" + nested(500) + "}", 1,
         "[\u2026]", 600},
        {"an unknown setting of half the hinted line is quoted cut, with no suggestion",
         R"(set_user_setting {"transactionId": "s-1", "key": ")" + name + R"(", "value": 1})", 1, cutName, 1200},
        {"a value of half the hinted line outside its set is quoted cut",
         R"(set_user_setting {"transactionId": "s-1", "key": "theme", "value": ")" + name + R"("})", 1, "\u2026 is none of", 600},
        {"a member of a name half the hinted line long", R"(generate_voicing {"chord": "C", ")" + name + R"(": 1})", 1,
         cutName + " (it reads:", 600},
        {"thousands of unknown members: twenty hints, then the count of the rest",
         R"(generate_voicing {"chord": "C")" + members(5000) + "}", kMaxHintsPerLine + 1, "\u2026 and 4980 more", 300},
        {"more members and entries than the hints look at: the rest of the line is left unchecked, and the last hint says so",
         R"(get_suggestions {"prevChords": [)" + uncheckedDistinct + "]}", kMaxHintsPerLine + 1,
         "\u2026 and 5 more; the line was checked no further than its first 100000 members and entries", 300},
        {"the same slip on 25 entries, then more entries than the hints look at: one hint, and the line left unchecked",
         R"(get_suggestions {"prevChords": [)" + unchecked + "]}", 2,
         "the line was checked no further than its first 100000 members and entries", 300,
         "prevChords entries 1\u201325" + folded + "25 times)"},
        {"the same slip on every entry a hinted line holds: one hint naming the run",
         R"(get_suggestions {"prevChords": [)" + everyEntry + "]}", 1,
         "prevChords entries 1\u2013" + std::to_string(entries) + folded + std::to_string(entries) + " times)", 300},
        {"the same slip on every other entry: one hint naming the first entries and the count of the rest",
         R"(get_suggestions {"prevChords": [)" + everyOther + "]}", 1,
         "prevChords entries 1, 3, 5 and " + std::to_string((entries + 1) / 2 - 3) + " more" + folded +
             std::to_string((entries + 1) / 2) + " times)",
         300},
        {"twenty-one slips: twenty hints and one more", R"(generate_voicing {"chord": "C")" + members(21) + "}",
         kMaxHintsPerLine + 1, "\u2026 and 1 more", 300},
        {"twenty slips: all of them", R"(generate_voicing {"chord": "C")" + members(20) + "}", kMaxHintsPerLine,
         "\"unknown9\"", 300},  // members come in name order
        {"thousands of one chord written with a Unicode flat: one hint, with its count", textCommand(flats), 1,
         "; write Bb7 (5000 times)", 300},
        {"25 chords written with a Unicode flat, each 40 times: twenty hints counted, then the count of the distinct rest",
         textCommand(distinctFlats), kMaxHintsPerLine + 1, "\u2026 and 5 more", 300, " (40 times)"},
        {"the same unknown member in a thousand slot edits: one hint, with its count",
         R"(document_command {"schemaVersion":1,"transactionId":"t-1","baseRevision":0,"command":{"type":"apply_slot_edits","edits":[)" +
             sameSlip + "]}}",
         1, "slot edit \"chord\" has no member \"chord\" (it reads: slotId, symbol) (1000 times)", 300},
        {"a chord symbol longer than any the engine reads is not spelt again in ASCII",
         R"(parse_chord {"chord": "B\u266D7)" + std::string(kMaxSuggestedNameBytes, '9') + R"("})", 0, "", 0},
        {"a line past the largest message is not read",
         R"(generate_voicing {"chord": "C", "invertion": 1, "pad": ")" + std::string(kMaxHintedLineBytes, 'x') + "\"}", 0, "", 0},
    };
    for (BoundCase const& c : cases) {
        std::vector<std::string> const hints = scriptLineHints(c.line);
        // A wrong count stops the test here, so the checks below run only on the expected number
        // of hints; the row's description names which row failed.
        ASSERT_EQ(hints.size(), c.hints) << c.what;
        // Runs only when the row sets countedAs, and stops before the last hint.
        for (std::size_t i = 0; !c.countedAs.empty() && i + 1 < hints.size(); ++i) {
            EXPECT_TRUE(hints[i].ends_with(c.countedAs)) << c.what << "\n" << hints[i];
        }
        // Rows drawing no hint end here, since back() needs at least one.
        if (hints.empty()) continue;
        // Only the first 400 bytes are printed on failure, so an overlong hint does not flood the
        // log.
        EXPECT_NE(hints.back().find(c.lastHintHolds), std::string::npos) << c.what << "\n" << hints.back().substr(0, 400);
        for (std::string const& hint : hints) EXPECT_LE(hint.size(), c.longestHint) << c.what << "\n" << hint.substr(0, 400);
    }
    // A line whose padding alone fills kMaxHintedLineBytes is not read at all, and
    // readScriptLine's result tests false. This agrees with the table's last row, which draws no
    // hint.
    EXPECT_FALSE(readScriptLine("generate_voicing {\"pad\": \"" + std::string(kMaxHintedLineBytes, 'x') + "\"}"));
}

// A list route draws one hint for a slip its entries repeat, naming the entries (runs as ranges,
// past three runs a count) and the times; entries with different slips keep their own hints.
TEST(DriverHintBounds, EqualSlipsOnAListFoldIntoOneHint) {
    using nlohmann::json;
    // `count` entries of the list: `slip` at every `every`-th one (from the first), `right` elsewhere.
    auto const list = [](std::size_t count, json const& slip, json const& right, std::size_t every = 1) {
        // Entries at indexes 0, every, 2 × every and so on get `slip`. For example, list(49, "H",
        // "C", 2) puts "H" on 25 entries, numbered 1, 3, … 49 from one, which a hint names as "1,
        // 3, 5 and 22 more".
        json entries = json::array();
        for (std::size_t i = 0; i < count; ++i) entries.push_back(i % every == 0 ? slip : right);
        return entries;
    };
    auto const slots = [](json chords) {
        // Each chord becomes a slot styled closed, inside a request with a C major key.
        for (json& chord : chords) chord = {{"chord", chord}, {"style", "closed"}};
        return json{{"key", {{"root", "C"}, {"mode", "major"}}}, {"slots", std::move(chords)}};
    };
    auto const items = [](json chords) {
        // Each chord becomes a generated chord item holding it as "original", inside an
        // apply_generated_progression document command at base revision 0.
        for (json& chord : chords) chord = {{"type", "chord"}, {"chord", {{"original", chord}}}};
        return json{{"schemaVersion", 1}, {"transactionId", "t-1"}, {"baseRevision", 0u},
                    {"command", {{"type", "apply_generated_progression"}, {"requestId", "g-1"}, {"items", std::move(chords)},
                                 {"key", {{"root", "C"}, {"mode", "major"}}}}}};
    };
    auto const locked = [](json chords) {
        // Each chord becomes a locked chord slot whose index is its position in the list.
        for (std::size_t i = 0; i < chords.size(); ++i) chords[i] = {{"index", i}, {"type", "chord"}, {"symbol", chords[i]}};
        return json{{"genre", "Rock"}, {"lockContext", {{"sourceKey", {{"root", "C"}, {"mode", "major"}}}, {"slots", std::move(chords)}}}};
    };
    auto const suggestions = [](json chords) { return json{{"root", "C"}, {"prevChords", std::move(chords)}}; };
    std::string const flat = "B\u266D7";
    struct Case {
        char const* what;
        char const* type;
        json message;
        std::vector<std::string> hints;  // a fragment of each hint, in order
    };
    // Rows with two slips on the same entries draw one hint per slip, both naming the same range.
    // In the runs row the rests fall on entries 1–3, 5, 7 and 8. Those are three runs: 7 and 8
    // form a run of two, spelt as two entries, and all three are named in full. Only past three
    // runs does a count replace them, as with the 25 single entries of the every-other rows.
    Case const cases[] = {
        {"25 equal slips in prevChords", "get_suggestions", suggestions(list(25, "H", "C")),
         {"get_suggestions prevChords entries 1\u201325 \"H\" is no chord symbol; it is left out (25 times)"}},
        {"25 equal slips in generate_progression slots, two slips each", "generate_progression",
         [&] {
             json message = slots(list(25, "N.C.", "C"));
             // Adds a misspelt member to every slot, so each of the 25 N.C. slots holds two
             // distinct slips.
             for (json& slot : message["slots"]) slot["styel"] = "closed";
             return message;
         }(),
         {"generate_progression slots 1\u201325 have no member \"styel\"; did you mean \"style\"? (25 times)",
          "generate_progression slots 1\u201325 \"chord\": \"N.C.\" is no chord; a slot takes a chord symbol"}},
        {"25 equal slips among generated items", "document_command", items(list(25, flat, "C")),
         {"apply_generated_progression items entries 1\u201325 chord \"original\": \"" + flat +
          "\" has an accidental sign the engine does not read; write Bb7 (25 times)"}},
        {"25 equal slips among locked slots", "generate_local_progression", locked(list(25, " Db", "C")),
         {"lockContext slots entries 1\u201325 \"symbol\": \" Db\": drop the blank before Db"}},
        {"every other entry: the first three, then the count of the rest", "get_suggestions", suggestions(list(49, "H", "C", 2)),
         {"prevChords entries 1, 3, 5 and 22 more \"H\" is no chord symbol; it is left out (25 times)"}},
        {"runs and single entries", "generate_progression", slots(json{"N.C.", "N.C.", "N.C.", "C", "N.C.", "C", "N.C.", "N.C."}),
         {"generate_progression slots 1\u20133, 5, 7 and 8 \"chord\": \"N.C.\" is no chord"}},
        {"one entry is named alone", "generate_progression", slots(json{"C", "N.C."}),
         {"generate_progression slot 2 \"chord\": \"N.C.\" is no chord"}},
        {"different slips stay apart, each with its own entries", "get_suggestions",
         suggestions([&] {
             // 50 entries alternate between "H" and the flat chord, starting with "H", so each
             // slip falls on 25 entries.
             json chords = list(50, "H", flat, 2);
             // Entry 51 carries a third slip that occurs once, so its hint names a single entry
             // and has no count.
             chords.push_back("H7x");
             return chords;
         }()),
         {"prevChords entries 1, 3, 5 and 22 more \"H\" is no chord symbol; it is left out (25 times)",
          "prevChords entries 2, 4, 6 and 22 more \"" + flat + "\" has an accidental sign the engine does not read, so it is left out; write Bb7 (25 times)",
          "prevChords entry 51 \"H7x\" is no chord symbol; it is left out"}},
        {"the same slip on two lists stays two hints", "get_suggestions",
         json{{"root", "C"}, {"prevChords", list(3, "H", "C")}, {"currentChord", "H"}},
         {"prevChords entries 1\u20133 \"H\" is no chord symbol; it is left out (3 times)", "currentChord \"H\" is no chord symbol"}},
        {"right as written: no hint", "get_suggestions", suggestions(list(25, "Bb7", "C")), {}},
    };
    for (Case const& c : cases) {
        std::vector<std::string> const hints = tonquill::run::requestHints(c.type, c.message);
        // On a count mismatch the first hint is printed, and the test stops before indexing
        // c.hints.
        ASSERT_EQ(hints.size(), c.hints.size()) << c.what << "\n" << (hints.empty() ? "" : hints[0]);
        for (std::size_t i = 0; i < hints.size(); ++i) {
            EXPECT_NE(hints[i].find(c.hints[i]), std::string::npos) << c.what << "\n" << hints[i];
            // 0xFF occurs in no well-formed UTF-8, so no hint may hold that byte.
            EXPECT_EQ(hints[i].find('\xFF'), std::string::npos) << c.what;
        }
    }
}

// nearestName suggests a known name close to a misspelt one, or returns an empty view when none
// qualifies.
TEST(DriverHintBounds, OnlyANameOfRealLengthGetsASuggestion) {
    // A name exactly kMaxSuggestedNameBytes long. It is the one known name in the two rows that
    // test the length limit.
    std::string const longest(kMaxSuggestedNameBytes, 'a');
    // "tempo" is too far from either known name to draw a suggestion. longest.substr(1) + "b" is
    // kMaxSuggestedNameBytes long and one letter from longest, so it gets one, while longest + "b"
    // is one byte over and gets none. The 4 MiB row must also return none.
    struct Case {
        std::string name;
        std::vector<std::string_view> known;
        std::string_view expected;
    } const cases[] = {
        {"invertion", {"inversion", "octave"}, "inversion"},
        {"Drop-Bass", {"drop_bass", "octave"}, "drop_bass"},
        {"styel", {"style", "chord"}, "style"},
        {"tempo", {"style", "chord"}, ""},
        {longest + "b", {longest}, ""},  // one edit, but longer than any name the engine reads
        {longest.substr(1) + "b", {longest}, longest},
        {std::string(1 << 22, 'x'), {"theme"}, ""},
    };
    // Only the first 80 bytes of the name are printed, since the last row's name is 4 MiB.
    for (Case const& c : cases) EXPECT_EQ(nearestName(c.name, c.known), c.expected) << c.name.substr(0, 80);
}

#endif

#ifdef TONQUILL_RUNNER_PATH

using tonquill::testing::fileLines;
using tonquill::testing::quoted;
using tonquill::testing::runLines;
using tonquill::testing::runner;
using tonquill::testing::ScratchFolder;

// The line that killed the driver: hints on, it is refused by the engine as with --quiet.
TEST(DriverHintBounds, ADeepValuePlaysWithoutACrash) {
    // An empty path means the scratch folder could not be made, and the test stops.
    ScratchFolder const folder;
    ASSERT_FALSE(folder.path().empty());
    // The same 66000-level nesting as the bounds table's first row, here played by the running
    // driver.
    std::string const deep = std::string(66000, '[') + std::string(66000, ']');
    std::string const script =
        folder.write("deep.txt", R"(set_user_setting {"transactionId": "s-1", "key": "theme", "value": )" + deep + "}\n");
    // The line is played once with hints on and once with --quiet, and both runs must behave
    // alike.
    for (char const* options : {"", "--quiet"}) {
        int status = -1;
        std::string const errors = folder.path() + "/stderr.txt";
        std::vector<std::string> const out =
            runLines(runner() + " " + options + " " + quoted(script) + " 2>" + quoted(errors), status);
        EXPECT_EQ(status, 0) << options;
        // Exactly one reply, and it holds "ok":false, so the engine refused the line and the
        // driver went on to answer.
        ASSERT_EQ(out.size(), 1u) << options;
        EXPECT_NE(out[0].find("\"ok\":false"), std::string::npos) << out[0].substr(0, 300);
        // Standard error stays empty, so the deep value draws no hint in either run.
        EXPECT_TRUE(fileLines(errors).empty()) << options;
    }
}

// The library is judged again when it changes: a broken file is named, the mended one no more, and
// one past the engine's read limit is named by its size, without being read.
TEST(DriverHintBounds, APresetLibraryIsJudgedAgainWhenItChanges) {
    ScratchFolder const folder;
    ASSERT_FALSE(folder.path().empty());
    // The path under the home folder that the @home-file lines write.
    std::string const library = "Library/Application Support/Tonquill/rhythm_presets.json";
    std::string const list = R"(rhythm_preset_request {"transactionId": "l-N", "action": "list"})";
    // Replaces the first N, the one in "l-N", so listing(3) sends transactionId "l-3"; the text
    // before it holds no capital N.
    auto const listing = [&](int n) { return std::string(list).replace(list.find('N'), 1, std::to_string(n)); };
    std::string const script = folder.write(
        "library.txt", "@home-file " + library + " {\"schemaVersion\": \n" + listing(1) + "\n" + listing(2) + "\n" +
                           "@home-file " + library + " {\"schemaVersion\": 1, \"presets\": []}\n" + listing(3) + "\n" +
                           "@home-file " + library + " {\"pad\": \"" + std::string(3u << 20, 'x') + "\"}\n" + listing(4) + "\n");
    std::string const errors = folder.path() + "/stderr.txt";
    int status = -1;
    // Only standard error is judged here; the replies are not kept.
    runLines(runner() + " " + quoted(script) + " 2>" + quoted(errors), status);
    EXPECT_EQ(status, 0);
    std::vector<std::string> const lines = fileLines(errors);
    // 3145739 is the 3145728 padding bytes plus the 11 bytes of {"pad": " and "}, the whole file
    // the sixth script line writes. The hint gives that size and the read limit instead of reading
    // the file.
    struct Expected {
        std::string line;
        std::string holds;
    } const expected[] = {
        {"line 2: hint: ", "rhythm_presets.json does not parse: "},
        {"line 3: hint: ", "rhythm_presets.json does not parse: "},
        {"line 7: hint: ", "is 3145739 bytes, more than the 2097152 the engine reads"},
    };
    // A count mismatch stops the test, printing the first stderr line, before the loop indexes
    // `expected`.
    ASSERT_EQ(lines.size(), std::size(expected)) << (lines.empty() ? "" : lines[0]);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_NE(lines[i].find(expected[i].line), std::string::npos) << lines[i];
        EXPECT_NE(lines[i].find(expected[i].holds), std::string::npos) << lines[i];
    }
}

#endif

}  // namespace
