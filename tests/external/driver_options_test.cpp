// The tonquill-run driver's options and feedback: --home keeps presets and settings between runs,
// --resources decides which corpus the object loads, lines it cannot play are named on standard
// error and set the exit status, --help points at the request reference.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "driver_run_support.hpp"

namespace {

#ifdef TONQUILL_RUNNER_PATH

using nlohmann::json;
using tonquill::testing::DriverLine;
using tonquill::testing::fileLines;
using tonquill::testing::quoted;
using tonquill::testing::runLines;
using tonquill::testing::runner;
using tonquill::testing::ScratchFolder;
using tonquill::testing::sourcePath;
using tonquill::testing::splitDriverLine;

// The replies of one run, parsed.
std::vector<DriverLine> play(std::string const& options, std::string const& script, int& status) {
    // runLines sets status to the run's exit status. Each output line is split into its DriverLine
    // form, in output order.
    std::vector<DriverLine> replies;
    for (std::string const& line : runLines(runner() + " " + options + " " + quoted(script), status)) {
        replies.push_back(splitDriverLine(line));
    }
    return replies;
}

TEST(DriverOptions, HomeKeepsPresetsAndSettingsForTheNextRun) {
    ScratchFolder const folder;
    ASSERT_FALSE(folder.path().empty());
    std::string const home = folder.path() + "/home";
    // Three lines: read settings, create one rhythm preset, then store one setting. The second run
    // must see the last two.
    std::string const save = folder.write("save.txt",
        "get_user_settings\n"
        "rhythm_preset_request {\"transactionId\":\"p1\",\"action\":\"create\",\"name\":\"Kept push\","
        "\"lengthSteps\":8,\"events\":[{\"offset\":0,\"duration\":2,\"part\":\"bass\",\"velocity\":100}]}\n"
        "set_user_setting {\"transactionId\": \"s1\", \"key\": \"spellingPreference\", \"value\": \"flats\"}\n");
    std::string const read = folder.write("read.txt",
        "rhythm_preset_request {\"transactionId\":\"p2\",\"action\":\"list\"}\n"
        "get_user_settings\n");

    int status = -1;
    std::vector<DriverLine> const saved = play("--home " + quoted(home), save, status);
    EXPECT_EQ(status, 0);
    // One reply per line. Replies 1 and 2 answer the preset create and the setting; reply 0 is not
    // checked.
    ASSERT_EQ(saved.size(), 3u);
    EXPECT_EQ(saved[1].body["ok"], true) << saved[1].body.dump();
    EXPECT_EQ(saved[2].body["ok"], true) << saved[2].body.dump();

    std::vector<DriverLine> const again = play("--home " + quoted(home), read, status);
    EXPECT_EQ(status, 0);
    ASSERT_EQ(again.size(), 2u);
    json const& presets = again[0].body["payload"]["catalog"]["presets"];
    // Exactly one preset: the list holds the preset made in the first run and nothing else.
    ASSERT_EQ(presets.size(), 1u) << again[0].body.dump();
    EXPECT_EQ(presets[0]["name"], "Kept push");
    EXPECT_EQ(presets[0]["lengthSteps"], 8);
    EXPECT_EQ(again[1].body["payload"]["settings"]["spellingPreference"], "flats");

    // Without --home the next run starts from an empty scratch HOME.
    std::vector<DriverLine> const fresh = play("", read, status);
    ASSERT_EQ(fresh.size(), 2u);
    EXPECT_TRUE(fresh[0].body["payload"]["catalog"]["presets"].empty());
    // The default "fifths" shows that the first run's "flats" did not carry over without --home.
    EXPECT_EQ(fresh[1].body["payload"]["settings"]["spellingPreference"], "fifths");
}

TEST(DriverOptions, ResourcesFolderDecidesTheCorpus) {
    ScratchFolder const folder;
    ASSERT_FALSE(folder.path().empty());
    std::string const script = folder.write("generate.txt",
        "{\"type\": \"generate_local_progression\", \"genre\": \"Rock\", \"length\": 4, "
        "\"key\": {\"root\": \"C\", \"mode\": \"major\"}}\n");
    // An existing but empty folder, so the corpus files are missing while the option itself is
    // valid.
    std::string const empty = folder.path() + "/empty";
    std::filesystem::create_directories(empty);

    int status = -1;
    std::string const errors = folder.path() + "/stderr.txt";
    // Reads the first line of the captured standard error; it is "" when nothing was written.
    auto const firstError = [&] {
        std::ifstream stream(errors);
        std::string line;
        std::getline(stream, line);
        return line;
    };
    // The missing corpus is answered with an error reply, so the run still exits 0.
    std::vector<DriverLine> const without = play("--resources " + quoted(empty) + " 2>" + quoted(errors), script, status);
    EXPECT_EQ(status, 0);
    ASSERT_EQ(without.size(), 1u);
    EXPECT_EQ(without[0].type, "local_progression_error");
    EXPECT_EQ(without[0].body["payload"]["code"], "corpus_unavailable");
    // Named at start-up: the engine's status message, the folder and the files it lacks.
    std::string const warning = firstError();
    for (std::string const& part : {std::string("tonquill-run: warning: Required corpus initialization failed"), empty,
                                    std::string("missing: cc.bin, cc-minor.bin, pc.bin")}) {
        EXPECT_NE(warning.find(part), std::string::npos) << warning;
    }

    // The corpus from the source tree: the same request now gets a result and no warning.
    std::vector<DriverLine> const with = play(
        "--resources " + quoted(tonquill::testing::sourcePath("resources")) + " 2>" + quoted(errors), script, status);
    ASSERT_EQ(with.size(), 1u);
    EXPECT_EQ(with[0].type, "local_progression_result");
    EXPECT_EQ(firstError(), "");

    // A folder that does not exist is a usage error (status 2), unlike the empty folder above,
    // which still runs.
    runLines(runner() + " --resources " + quoted(folder.path() + "/missing") + " " + quoted(script) + " 2>/dev/null", status);
    EXPECT_EQ(status, 2);
}

TEST(DriverFeedback, LinesTheObjectCannotTakeAreNamedAndSetTheExitStatus) {
    ScratchFolder const folder;
    ASSERT_FALSE(folder.path().empty());
    struct Case {
        char const* script;
        int status;
        std::vector<std::string> warnings;  // texts standard error must hold
    };
    Case const cases[] = {
        // Error replies are answers: the run is still a success.
        {"{\"type\": \"get_versoin\"}\nparse_chord {\"chord\": \"X7\"}\nfromJweb get_versoin {}\nget_version\n", 0, {}},
        {"get_version\ndocument_comand {\"schemaVersion\":1}\n# fine\n\nget_versoin\n", 1,
         {"line 2: the object has no message \"document_comand\"", "line 5: the object has no message \"get_versoin\""}},
        {"@advance soon\n@wake now\n@sleep\n", 1, {"line 1: ", "line 2: ", "line 3: "}},
        // Requests the object would drop without a word when their JSON is missing; those with an
        // empty form (get_version, document_command) are answered and played.
        {"parse_chord\nget_version\nfromJweb parse_chord\ngenerate_voicing   \ndocument_command\n", 1,
         {"line 1: \"parse_chord\" needs a JSON argument", "line 3: \"fromJweb\" needs a request type and a JSON argument",
          "line 4: \"generate_voicing\" needs a JSON argument"}},
        // Files stay inside HOME.
        {"@home-file ../escaped.json {}\n@home-file /tmp/escaped.json {}\n@home-file no-json\n", 1,
         {"line 1: ", "line 2: ", "line 3: "}},
    };
    for (Case const& c : cases) {
        // The same file is rewritten for each case.
        std::string const script = folder.write("case.txt", c.script);
        std::string const errors = folder.path() + "/stderr.txt";
        int status = -1;
        std::vector<std::string> const out = runLines(runner() + " " + quoted(script) + " 2>" + quoted(errors), status);
        EXPECT_EQ(status, c.status) << c.script;
        std::ifstream stream(errors);
        std::vector<std::string> lines;
        for (std::string line; std::getline(stream, line);) lines.push_back(line);
        // The count must match exactly, so an extra or a missing warning fails even when the
        // expected texts are found.
        EXPECT_EQ(lines.size(), c.warnings.size()) << c.script;
        // Bounded by both sizes so a short standard error is never indexed past its end.
        for (std::size_t i = 0; i < c.warnings.size() && i < lines.size(); ++i) {
            EXPECT_NE(lines[i].find(c.warnings[i]), std::string::npos) << lines[i];
        }
        if (c.status == 1) {
            // Only the cases made wholly of @ lines print nothing; every other failing script
            // still has played lines, so it has output.
            EXPECT_EQ(out.empty(), c.script[0] == '@') << c.script;  // played lines still answer
        }
    }
}

TEST(DriverFeedback, APresetLibraryThatDoesNotParseIsNamedByItsFile) {
    ScratchFolder const folder;
    ASSERT_FALSE(folder.path().empty());
    std::string const home = folder.path() + "/home";
    // The first line writes text that is not JSON into the gesture preset library under HOME. The
    // rhythm library is left alone.
    std::string const script = folder.write("library.txt",
        "@home-file Library/Application Support/Tonquill/gesture_presets.json [not json\n"
        "gesture_preset_request {\"transactionId\": \"g-1\", \"action\": \"list\"}\n"
        "rhythm_preset_request {\"transactionId\": \"r-1\", \"action\": \"list\"}\n" +
        // 25 members a list does not read: the library's hint and 19 of them, then the rest counted.
        [] {
            std::string line = "gesture_preset_request {\"transactionId\": \"g-2\", \"action\": \"list\"";
            for (int i = 0; i < 25; ++i) line += ", \"stray" + std::to_string(i) + "\": 1";
            return line + "}\n";
        }());
    std::string const errors = folder.path() + "/stderr.txt";
    int status = -1;
    std::vector<std::string> const out =
        runLines(runner() + " --home " + quoted(home) + " " + quoted(script) + " 2>" + quoted(errors), status);
    EXPECT_EQ(status, 0);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(splitDriverLine(out[0]).body["payload"]["code"], "gesture_preset_load_error");  // the reply as it was
    std::ifstream stream(errors);
    std::vector<std::string> lines;
    std::vector<std::string> capped;
    for (std::string line; std::getline(stream, line);) {
        (line.rfind("tonquill-run: line 4: ", 0) == 0 ? capped : lines).push_back(line);
    }
    ASSERT_EQ(lines.size(), 1u);  // the rhythm library is fine
    // 21 = the library hint + 19 stray members + one closing line counting the remaining 25 - 19 =
    // 6.
    ASSERT_EQ(capped.size(), 21u);
    EXPECT_NE(capped.front().find("hint: the preset library "), std::string::npos) << capped.front();
    EXPECT_EQ(capped.back(), "tonquill-run: line 4: hint: \u2026 and 6 more");
    // The line-2 hint must start with the full library path under the given HOME.
    EXPECT_EQ(lines[0].rfind("tonquill-run: line 2: hint: the preset library " + home +
                                 "/Library/Application Support/Tonquill/gesture_presets.json does not parse: ",
                             0),
              0u)
        << lines[0];
}

TEST(DriverFeedback, HelpListsTheOptionsAndTheReference) {
    int status = -1;
    std::string text;
    for (std::string const& line : runLines(runner() + " --help", status)) text += line + "\n";
    EXPECT_EQ(status, 0);
    // Each option, the exit status section and the request reference must appear somewhere in the
    // help text.
    for (char const* word : {"--home DIR", "--resources DIR", "--echo", "--quiet", "Exit status", "docs/requests.md"}) {
        EXPECT_NE(text.find(word), std::string::npos) << word;
    }
}

// scripts/run prints the driver's own usage before it would install or build anything: the tools
// it would run first are stand-ins that leave a mark.
TEST(DriverFeedback, RunScriptHelpBuildsNothing) {
    ScratchFolder const folder;
    ASSERT_FALSE(folder.path().empty());
    std::string const mark = folder.path() + "/ran";
    // Each file named after a tool appends its name to the mark file when run. owner_all makes it
    // executable.
    for (char const* tool : {"cmake", "ninja", "dpkg-query", "nproc", "apt-get"}) {
        std::string const file = folder.write(tool, "#!/bin/sh\necho " + std::string(tool) + " >>" + quoted(mark) + "\n");
        std::filesystem::permissions(file, std::filesystem::perms::owner_all);
    }
    int status = -1;
    // The driver's own usage, taken directly, is what scripts/run must print verbatim.
    std::vector<std::string> const usage = runLines(runner() + " --help", status);
    ASSERT_EQ(status, 0);
    // Help is asked for alone, as -h, and after other options, including one that takes a value.
    for (char const* arguments : {"--help", "-h", "--echo -h", "--home x --help"}) {
        SCOPED_TRACE(arguments);
        std::vector<std::string> const printed =
            runLines("PATH=" + quoted(folder.path()) + ":\"$PATH\" " + quoted(sourcePath("scripts/run")) + " " + arguments, status);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(printed, usage);
        // gtest builds the message only on failure; by then the mark exists and its first line
        // names a tool that ran.
        EXPECT_FALSE(std::filesystem::exists(mark)) << fileLines(mark).front();
    }
}

TEST(DriverFeedback, UsageErrorsNameTheirCause) {
    ScratchFolder const folder;
    ASSERT_FALSE(folder.path().empty());
    std::string const script = folder.write("one.txt", "get_version\n");
    std::string const errors = folder.path() + "/stderr.txt";
    struct Case {
        std::string arguments;
        std::string message;
    };
    // --home with no value at the end and with an empty value get the same message, and a folder
    // given as the script is named as one.
    Case const cases[] = {
        {"--hme " + quoted(folder.path()) + " " + quoted(script), "tonquill-run: unknown option --hme"},
        {"-x " + quoted(script), "tonquill-run: unknown option -x"},
        {quoted(script) + " --home", "tonquill-run: option --home needs a folder"},
        {"--resources", "tonquill-run: option --resources needs a folder"},
        {quoted(script) + " " + quoted(script), "tonquill-run: only one script"},
        // An empty folder (an unset variable) is a missing one, never an abort.
        {"--home '' " + quoted(script), "tonquill-run: option --home needs a folder"},
        {"--resources '' " + quoted(script), "tonquill-run: option --resources needs a folder"},
        {quoted(folder.path()), "tonquill-run: " + folder.path() + " is a folder, not a script"},
    };
    for (Case const& c : cases) {
        int status = -1;
        // Each case must exit 2, print nothing on standard output, and start standard error with
        // its message.
        std::vector<std::string> const out = runLines(runner() + " " + c.arguments + " 2>" + quoted(errors), status);
        EXPECT_EQ(status, 2) << c.arguments;
        EXPECT_TRUE(out.empty()) << c.arguments;  // nothing is played
        std::ifstream stream(errors);
        std::string first;
        std::getline(stream, first);
        EXPECT_EQ(first.rfind(c.message, 0), 0u) << first;
    }
}

// A warning quotes at most 256 bytes of any name or value, as the engine's error texts do: a
// hostile selector, option or path is named by its start and its size, never written back whole.
TEST(DriverFeedback, WarningsQuoteAtMost256BytesOfANameOrValue) {
    ScratchFolder const folder;
    ASSERT_FALSE(folder.path().empty());
    // 4 << 20 is 4,194,304 bytes of 'x'.
    std::string const selector(4u << 20, 'x');  // the longest line the driver plays
    std::string const script = folder.write("selector.txt", selector + "\nget_version\n");
    std::string const one = folder.write("one.txt", "get_version\n");
    // "/folder" is appended until the path is longer than 300 bytes, past the 256-byte limit on
    // what is quoted.
    std::string const deep = [&] {
        std::string path = folder.path();
        while (path.size() <= 300) path += "/folder";
        return path;
    }();
    std::filesystem::create_directories(deep);
    // A regular file, used below as if it were a folder in the --home path.
    std::string const notAFolder = folder.write("file", "");
    std::string const errors = folder.path() + "/stderr.txt";
    std::string const longName(100'000, 'y');
    struct Case {
        std::string arguments;
        int status;
        std::string warning;  // the start of the first line on standard error
        std::size_t quotedBytes;  // the size of the name or value it cuts
    };
    // quotedBytes is the full size of what was cut. "--" plus 100,000 'y' is 100,002 bytes, and
    // "/" plus the last 50,000 is 50,001. The last case only warns, so it exits 0.
    Case const cases[] = {
        {"--quiet " + quoted(script), 1, "tonquill-run: line 1: the object has no message \"xxx", selector.size()},
        {"--" + longName, 2, "tonquill-run: unknown option --yyy", longName.size() + 2},
        {quoted(one) + " /" + longName.substr(50'000), 2, "tonquill-run: only one script, got", 50'001},
        {"--resources /" + longName, 2, "tonquill-run: --resources /yyy", longName.size() + 1},
        {quoted(deep), 2, "tonquill-run: " + deep.substr(0, 200), deep.size()},
        {"/" + longName, 2, "tonquill-run: cannot open /yyy", longName.size() + 1},
        {"--home " + quoted(notAFolder + "/" + longName) + " " + quoted(one), 2, "tonquill-run: cannot use " + notAFolder,
         notAFolder.size() + 1 + longName.size()},
        {"--resources " + quoted(deep) + " " + quoted(one), 0, "tonquill-run: warning: Required corpus", deep.size()},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.warning);
        int status = -1;
        // Standard output is discarded; only the warning text is examined.
        runLines(runner() + " " + c.arguments + " 2>" + quoted(errors) + " >/dev/null", status);
        EXPECT_EQ(status, c.status);
        std::ifstream stream(errors, std::ios::binary);
        std::string const text{std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
        EXPECT_EQ(text.rfind(c.warning, 0), 0u) << text.substr(0, 400);
        EXPECT_NE(text.find("\u2026(" + std::to_string(c.quotedBytes) + " bytes)"), std::string::npos) << text.substr(0, 400);
        // The whole of standard error stays under 1024 bytes, so no long value is written back
        // whole.
        EXPECT_LT(text.size(), 1024u);
    }
}

// Comment and blank lines are not echoed. Each played line appears once, prefixed "> ", just
// before its reply, giving two echoes and two replies.
TEST(DriverFeedback, EchoShowsEachPlayedLineBeforeItsReplies) {
    ScratchFolder const folder;
    std::string const script = folder.write("echo.txt", "# a comment\nget_version\n\n{\"type\": \"ready\"}\n");
    int status = -1;
    std::vector<std::string> const out = runLines(runner() + " --echo " + quoted(script), status);
    EXPECT_EQ(status, 0);
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[0], "> get_version");
    EXPECT_EQ(out[1].rfind("toJweb version ", 0), 0u);
    EXPECT_EQ(out[2], "> {\"type\": \"ready\"}");
    EXPECT_EQ(out[3].rfind("toJweb ready_ack ", 0), 0u);
}

#endif

}  // namespace
