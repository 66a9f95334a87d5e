// A script, a file, an option or TMPDIR cannot drive the terminal through the driver: whatever it
// quotes on standard error, and each line --echo writes back, shows controls (C0 but tab, DEL, C1)
// as "\u001b" and bytes that are not UTF-8 as "\xff", each cut counting what it shows; every line
// of standard error is one of the driver's own, and the replies stay as they were.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "driver_run_support.hpp"

#ifdef TONQUILL_RUN_HINTS
#include <nlohmann/json.hpp>

#include "hint_text.hpp"
#include "terminal_text.hpp"
#endif

namespace {

// The first thing in `line` a terminal could act on: a control character but tab (C0, DEL, C1),
// or a byte outside well-formed UTF-8; empty when there is none. Written apart from the driver's
// own check, so that the two cannot share a fault.
std::string hazardIn(std::string_view line) {
    static constexpr std::uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    for (std::size_t at = 0; at < line.size();) {
        auto const lead = static_cast<unsigned char>(line[at]);
        std::size_t const size = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : (lead & 0xF8) == 0xF0 ? 4 : 0;
        std::string const where = " at byte " + std::to_string(at);
        if (size == 0 || at + size > line.size()) return "a byte that is not UTF-8" + where;
        std::uint32_t code = size == 1 ? lead : lead & (0x7Fu >> size);
        for (std::size_t i = 1; i < size; ++i) {
            auto const next = static_cast<unsigned char>(line[at + i]);
            if ((next & 0xC0) != 0x80) return "a byte that is not UTF-8" + where;
            code = (code << 6) | (next & 0x3Fu);
        }
        if (code < kLeast[size] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) return "ill-formed UTF-8" + where;
        if ((code < 0x20 && code != '\t') || (code >= 0x7F && code <= 0x9F)) return "control " + std::to_string(code) + where;
        if ((code >= 0x202A && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069)) {
            return "bidirectional control " + std::to_string(code) + where;
        }
        at += size;
    }
    return {};
}

TEST(TerminalHazard, TheCheckSeesEachRawForm) {
    for (std::string_view const raw : {std::string_view("\x1b[2J"), std::string_view("a\0b", 3), std::string_view("\x07"),
                                       std::string_view("\r"), std::string_view("\x7f"), std::string_view("\xc2\x9b"),
                                       std::string_view("\xff"), std::string_view("\xe2\x82"), std::string_view("\xc0\xaf"),
                                       std::string_view("\xed\xa0\x80"), std::string_view("\xf4\x90\x80\x80"),
                                       std::string_view("\u202E"), std::string_view("\u2066")}) {
        EXPECT_NE(hazardIn(raw), "") << testing::PrintToString(std::string(raw));
    }
    EXPECT_EQ(hazardIn("tab\there, \\u001b, \\xff, \u2026, \u266D, \u00A0, \U0001D12B, \u2029, \u202F, \u2065, \u206A"), "");
}

#ifdef TONQUILL_RUN_HINTS

using tonquill::run::terminalText;

TEST(TerminalText, ShowsControlsAndStrayBytesEscapedAndTheRestAsItIs) {
    struct Case {
        std::string_view text;
        std::string shown;
    };
    Case const cases[] = {
        {"plain \u266D7 \u2026 \u00A0", "plain \u266D7 \u2026 \u00A0"},
        {"\x1b]0;title\x07\x1b[2J", "\\u001b]0;title\\u0007\\u001b[2J"},
        {std::string_view("a\0b", 3), "a\\u0000b"},
        {"tab\tstays", "tab\tstays"},
        {"two\nlines\r", "two\\u000alines\\u000d"},
        {"\x7f \xc2\x80 \xc2\x9b \xc2\x9f \xc2\xa0", "\\u007f \\u0080 \\u009b \\u009f \u00A0"},
        {"\xff\xfe", "\\xff\\xfe"},
        {"\xe2\x82 cut", "\\xe2\\x82 cut"},                          // a character cut short
        {"\xc0\xaf \xed\xa0\x80 \xf4\x90\x80\x80", "\\xc0\\xaf \\xed\\xa0\\x80 \\xf4\\x90\\x80\\x80"},  // overlong, surrogate, past U+10FFFF
        {"\xf0\x9f\x8e\xb9\xf0\x9f\x8e", "\U0001F3B9\\xf0\\x9f\\x8e"},
        {"\\u001b stays as written", "\\u001b stays as written"},
        // Bidirectional controls would reorder what the terminal shows of the line.
        {"abc\u202Efed.txt", "abc\\u202efed.txt"},
        {"\u2066x\u2069 \u202A\u202B\u202C\u202D \u2067\u2068", "\\u2066x\\u2069 \\u202a\\u202b\\u202c\\u202d \\u2067\\u2068"},
        {"\u2029 \u202F \u2065 \u206A", "\u2029 \u202F \u2065 \u206A"},  // their neighbours stay
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
        EXPECT_EQ(terminalText(c.text), c.shown);
        EXPECT_EQ(hazardIn(terminalText(c.text)), "");
        EXPECT_EQ(terminalText(c.shown), c.shown);  // shown text is shown again as it is
    }
}

// A cut counts shown bytes, falls between escapes and characters, and keeps the text's size.
TEST(TerminalText, ACutCountsWhatIsShownAndSplitsNothing) {
    struct Case {
        std::string text;
        std::size_t bound;
        std::string shown;
    };
    Case const cases[] = {
        {"ab\x1b", 8, "ab\\u001b"},                           // exactly the bound: whole
        {"ab\x1b", 7, "ab\u2026(3 bytes)"},                   // the escape does not fit: left out whole
        {"a\xff", 4, "a\u2026(2 bytes)"},
        {"a\u266D", 3, "a\u2026(4 bytes)"},                   // nor is a character split
        {std::string(80, 'x'), 80, std::string(80, 'x')},
        {std::string(81, 'x'), 80, std::string(80, 'x') + "\u2026(81 bytes)"},
        {std::string(100, '\x1b'), 256, [] {
             std::string out;
             for (int i = 0; i < 42; ++i) out += "\\u001b";
             return out + "\u2026(100 bytes)";
         }()},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text) + " within " + std::to_string(c.bound));
        EXPECT_EQ(terminalText(c.text, c.bound), c.shown);
    }
}

TEST(TerminalText, HintQuotesAndValuesShowNoRawControl) {
    using nlohmann::json;
    using tonquill::run::inQuotes;
    using tonquill::run::shownValue;
    EXPECT_EQ(inQuotes("in\x1b]0;x\x07v"), "\"in\\u001b]0;x\\u0007v\"");
    EXPECT_EQ(inQuotes("clo\nsed"), "\"clo\\u000ased\"");
    EXPECT_EQ(shownValue(json{{"k\x7f", "\x1b\xc2\x9b"}}), "{\"k\\u007f\":\"\\u001b\\u009b\"}");
    // 300 DEL shown as JSON: the 256 bytes count the escapes, and no escape is cut.
    std::string const shown = shownValue(json(std::string(300, '\x7f')));
    EXPECT_EQ(shown, "\"" + [] {
        std::string out;
        for (int i = 0; i < 42; ++i) out += "\\u007f";
        return out;
    }() + "\u2026");
    EXPECT_EQ(hazardIn(inQuotes(std::string(1000, '\x9b'))), "");
}

#endif

#ifdef TONQUILL_RUNNER_PATH

using tonquill::testing::quoted;
using tonquill::testing::runLines;
using tonquill::testing::runner;
using tonquill::testing::ScratchFolder;

std::string fileText(std::string const& path) {
    std::ifstream stream(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

// The lines of a text as bytes (a NUL among them), without their line ends.
std::vector<std::string> byteLines(std::string const& text) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t const end = text.find('\n', at);
        lines.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return lines;
}

struct DriverOutput {
    int status = -1;
    std::vector<std::string> out;
    std::vector<std::string> err;
};

// The driver with `arguments` (a shell's words), its output as bytes.
DriverOutput runDriver(ScratchFolder const& folder, std::string const& arguments) {
    std::string const out = folder.path() + "/stdout";
    std::string const err = folder.path() + "/stderr";
    DriverOutput run;
    runLines("timeout -s KILL 60 " + runner() + " " + arguments + " >" + quoted(out) + " 2>" + quoted(err),
             run.status);
    run.out = byteLines(fileText(out));
    run.err = byteLines(fileText(err));
    return run;
}

// Every line of standard error is the driver's own and shows nothing raw; so does each "> " line.
void expectNothingRaw(DriverOutput const& run) {
    for (std::string const& line : run.err) {
        bool const own = line.rfind("tonquill-run: ", 0) == 0;
        EXPECT_TRUE(own) << "a line of standard error that is not the driver's: " << testing::PrintToString(line);
        EXPECT_EQ(hazardIn(line), "") << testing::PrintToString(line);
    }
    for (std::string const& line : run.out) {
        if (line.rfind("> ", 0) != 0) continue;
        EXPECT_EQ(hazardIn(line), "") << testing::PrintToString(line);
    }
}

bool holds(std::vector<std::string> const& lines, std::string_view prefix, std::string_view part) {
    return std::any_of(lines.begin(), lines.end(), [&](std::string const& line) {
        return line.rfind(prefix, 0) == 0 && line.find(part) != std::string::npos;
    });
}

std::string joined(std::vector<std::string> const& lines) {
    std::string out;
    for (std::string const& line : lines) out += line + "\n";
    return testing::PrintToString(out);
}

// Each line of the script is one hostile line, one route into standard error.
TEST(DriverTerminalText, AHostileScriptShowsEscapedOnStandardErrorAndInTheEcho) {
    ScratchFolder const folder;
    ASSERT_FALSE(folder.path().empty());
    struct Case {
        char const* route;
        std::string line;
        std::string shown;  // what standard error shows of it on its line
    };
    Case const cases[] = {
        {"raw OSC, BEL and CSI as a selector", "\x1b]0;title\x07\x1b[2J clear", "no message \"\\u001b]0;title\\u0007\\u001b[2J\""},
        {"raw NUL and BEL", std::string("get_versoin\0\x07 now", 17), "skipped: get_versoin\\u0000\\u0007 now"},
        {"raw C1 CSI", "\xc2\x9b" "2J", "skipped: \\u009b2J"},
        {"bytes that are not UTF-8", "oops\xff\xfe \xe2\x82 x", "skipped: oops\\xff\\xfe \\xe2\\x82 x"},
        {"a directive", "@advance \x1b[2J", "skipped: @advance \\u001b[2J"},
        {"a long line: the 80-byte echo counts escapes", "zz" + std::string(100, '\x1b'),
         "skipped: zz" + [] {
             std::string out;
             for (int i = 0; i < 13; ++i) out += "\\u001b";
             return out;
         }() + "\u2026(102 bytes)"},
        {"an unknown member name", R"(generate_voicing {"chord": "C", "in\u001b]0;x\u0007v": 1})",
         "has no member \"in\\u001b]0;x\\u0007v\""},
        {"a style outside the set", R"(generate_voicing {"chord": "C", "style": "\u009b2J"})", "\"style\": \"\\u009b2J\" is none of"},
        {"a newline decoded in a value", R"(generate_voicing {"chord": "C", "style": "clo\nsed"})", "\"clo\\u000ased\" is none of"},
        {"a value shown as JSON", R"(generate_voicing {"chord": "C", "octave": "\u007f\u009b\u001b"})",
         "\"octave\": \"\\u007f\\u009b\\u001b\" is a string"},
        {"a prevChords entry", R"(get_suggestions {"root": "C", "mode": "major", "prevChords": ["C", "\u001b]52;c;Zm9v\u0007"]})",
         "entry 2 \"\\u001b]52;c;Zm9v\\u0007\" is no chord symbol"},
        {"an unknown command", R"(document_command {"schemaVersion": 1, "command": {"type": "\u001b[2J"}})",
         "has no command \"\\u001b[2J\""},
        {"an unknown setting", R"(set_user_setting {"transactionId": "s-1", "key": "\u009b31m", "value": 1})",
         "has no setting \"\\u009b31m\""},
        {"a setting's value", R"(set_user_setting {"transactionId": "s-2", "key": "spellingPreference", "value": "\u009b\u001b"})",
         "\"spellingPreference\": \"\\u009b\\u001b\" is none of"},
        {"an unknown preset action", R"(rhythm_preset_request {"transactionId": "p-1", "action": "\u001b]0;x"})",
         "has no action \"\\u001b]0;x\""},
        {"a bare request", R"({"type": "generate_voicing", "chord": "C", "style": "\u001b[2J"})", "\"style\": \"\\u001b[2J\" is none of"},
        {"a bidirectional override in a selector", "get_version\u202E1 x", "no message \"get_version\\u202e1\""},
        {"an isolate in a value", "generate_voicing {\"chord\": \"C\", \"style\": \"\u2066x\u2069\"}",
         "\"style\": \"\\u2066x\\u2069\" is none of"},
    };
    std::string script;
    for (Case const& c : cases) script += c.line + "\n";
    std::string const file = folder.write("hostile.txt", script);

    DriverOutput const plain = runDriver(folder, quoted(file));
    DriverOutput const echoed = runDriver(folder, "--echo " + quoted(file));
    for (DriverOutput const* run : {&plain, &echoed}) {
        SCOPED_TRACE(run == &plain ? "without --echo" : "with --echo");
        EXPECT_EQ(run->status, 1);
        expectNothingRaw(*run);
        for (std::size_t i = 0; i < std::size(cases); ++i) {
            std::string const prefix = "tonquill-run: line " + std::to_string(i + 1) + ": ";
            EXPECT_TRUE(holds(run->err, prefix, cases[i].shown)) << cases[i].route << "\n" << joined(run->err);
        }
    }
    // One "> " line for each script line, shown escaped; the replies as they are without --echo.
    std::vector<std::string> echoes;
    std::vector<std::string> replies;
    for (std::string const& line : echoed.out) (line.rfind("> ", 0) == 0 ? echoes : replies).push_back(line);
    ASSERT_EQ(echoes.size(), std::size(cases)) << joined(echoed.out);
    EXPECT_EQ(echoes[0], "> \\u001b]0;title\\u0007\\u001b[2J clear");
    EXPECT_EQ(echoes[2], "> \\u009b2J");
    EXPECT_EQ(echoes[3], "> oops\\xff\\xfe \\xe2\\x82 x");
    EXPECT_EQ(echoes[6], "> " + cases[6].line);  // JSON escapes are text already
    EXPECT_EQ(echoes[16], "> get_version\\u202e1 x");
    EXPECT_EQ(echoes[17], "> generate_voicing {\"chord\": \"C\", \"style\": \"\\u2066x\\u2069\"}");
    EXPECT_EQ(replies, plain.out);
}

// Options, paths, a file's content and an engine message that quotes them.
TEST(DriverTerminalText, OptionsPathsAndFilesShowEscaped) {
    ScratchFolder const folder;
    ASSERT_FALSE(folder.path().empty());
    std::string const hostile = "h\x1b]0;t\x07\xc2\x9b\x7f";
    std::string const shown = "h\\u001b]0;t\\u0007\\u009b\\u007f";
    std::string const empty = folder.path() + "/" + hostile + "-resources";
    std::filesystem::create_directories(empty);
    std::string const aFolder = folder.path() + "/" + hostile + "-folder";
    std::filesystem::create_directories(aFolder);
    std::string const one = folder.write("one.txt", "get_version\n");
    std::string const library = folder.write(
        "library.txt",
        "@home-file Library/Application Support/Tonquill/gesture_presets.json [\x7f\xc2\x9b\x1b]0;t\x07\n"
        "gesture_preset_request {\"transactionId\": \"g-1\", \"action\": \"list\"}\n");
    struct Case {
        std::string arguments;
        int status;
        std::string start;  // a line of standard error starts with it
        std::string part;   // and holds this
    };
    Case const cases[] = {
        {quoted("--" + hostile), 2, "tonquill-run: unknown option --" + shown, ""},
        {quoted(one) + " " + quoted(hostile), 2, "tonquill-run: only one script, got " + one + " and " + shown, ""},
        {quoted(folder.path() + "/" + hostile + ".txt"), 2, "tonquill-run: cannot open " + folder.path() + "/" + shown + ".txt: ", ""},
        {quoted(aFolder), 2, "tonquill-run: " + folder.path() + "/" + shown + "-folder is a folder, not a script", ""},
        {"--resources " + quoted(folder.path() + "/" + hostile), 2, "tonquill-run: --resources " + folder.path() + "/" + shown + " is not", ""},
        {"--home " + quoted(one + "/" + hostile) + " " + quoted(one), 2, "tonquill-run: cannot use " + one + "/" + shown + " as HOME", ""},
        // The corpus warning quotes the folder; the library's hint its path and the parser's last read token.
        {"--resources " + quoted(empty) + " " + quoted(one), 0, "tonquill-run: warning: ",
         "(looked in " + folder.path() + "/" + shown + "-resources"},
        {"--home " + quoted(folder.path() + "/" + hostile + "-home") + " " + quoted(library), 0,
         "tonquill-run: line 2: hint: the preset library " + folder.path() + "/" + shown + "-home/Library/", "last read: '[\\u007f"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.start);
        DriverOutput const run = runDriver(folder, c.arguments);
        EXPECT_EQ(run.status, c.status);
        expectNothingRaw(run);
        EXPECT_TRUE(holds(run.err, c.start, c.part)) << joined(run.err);
    }
}

// A TMPDIR holding controls and a newline: the watch's own lines and an engine message that
// quotes the scratch folder show it escaped. Few open files make the watch fail (it cannot read
// its signals) and the run with it; the fewest the driver starts with differ between builds.
TEST(DriverTerminalText, TheScratchFolderFromTmpdirShowsEscaped) {
    ScratchFolder const folder;
    ASSERT_FALSE(folder.path().empty());
    std::string const tmpdir = folder.path() + "/t\x1b]0;x\x07\nz\xc2\x9b";
    std::filesystem::create_directories(tmpdir);
    std::string const shown = folder.path() + "/t\\u001b]0;x\\u0007\\u000az\\u009b/tonquill-run-";
    bool watchNamed = false;
    bool judged = false;
    for (int limit = 4; limit <= 8 && !watchNamed; ++limit) {
        std::string const err = folder.path() + "/stderr";
        int status = -1;
        runLines("timeout -s KILL 60 sh -c " +
                     quoted("exec 2>\"$1\" >/dev/null </dev/null; ulimit -n " + std::to_string(limit) +
                            " && TMPDIR=\"$2\" exec \"$3\" --quiet") +
                     " sh " + quoted(err) + " " + quoted(tmpdir) + " " + runner(),
                 status);
        DriverOutput run;
        run.status = status;
        run.err = byteLines(fileText(err));
        // A build whose runtime cannot start under the limit says so in its own words: not judged.
        if (run.err.empty() || run.err[0].rfind("tonquill-run: ", 0) != 0) continue;
        // One that starts but then cannot check (a sanitizer's vptr check reads files too) adds
        // reports of its own: only the driver's lines are judged.
        bool const runtimeSpoke = std::any_of(run.err.begin(), run.err.end(), [](std::string const& line) {
            return line.find("Sanitizer") != std::string::npos || line.find("runtime error:") != std::string::npos;
        });
        if (runtimeSpoke) {
            std::erase_if(run.err, [](std::string const& line) { return line.rfind("tonquill-run: ", 0) != 0; });
        }
        judged = true;
        SCOPED_TRACE("at most " + std::to_string(limit) + " open files");
        expectNothingRaw(run);
        watchNamed = holds(run.err, "tonquill-run: cannot watch the run", shown);
    }
    if (!judged) GTEST_SKIP() << "this build's runtime does not start with 8 open files or fewer";
    EXPECT_TRUE(watchNamed);
}

#endif

}  // namespace
