// The driver's hint for a user settings file the engine cannot load: named by its path (the
// settings file, or the legacy one when that is what the load reads) with what runs meanwhile and
// what set_user_setting does, once per change of the file, on the routes that load it; never for
// a file the engine loads or salvages, nor with --quiet.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <cerrno>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "driver_as_user_support.hpp"
#include "driver_run_support.hpp"

namespace {

#ifdef TONQUILL_RUNNER_PATH

using tonquill::testing::driverUser;
using tonquill::testing::fileLines;
using tonquill::testing::kCannotRunDriver;
using tonquill::testing::kCannotSwitchUser;
using tonquill::testing::quoted;
using tonquill::testing::runDriverAs;
using tonquill::testing::runLines;
using tonquill::testing::runner;
using tonquill::testing::ScratchFolder;
using tonquill::testing::splitDriverLine;

constexpr char kSettingsFile[] = "Library/Application Support/Tonquill.user_settings.json";
constexpr char kLegacyFile[] = "Library/Application Support/Tonquill/user_settings.json";

// The hint lines about the settings file, each without the driver's prefix.
std::vector<std::string> settingsHints(std::vector<std::string> const& lines) {
    std::vector<std::string> hints;
    for (std::string const& line : lines) {
        if (line.find(": hint: the user settings ") != std::string::npos) hints.push_back(line);
    }
    return hints;
}

// Each row writes one file, then plays every route that loads it: the hint comes once, on the
// first of them, and again only after the file has changed (line 8). A set_user_setting (line 5)
// mends a file it can replace, and the mended file draws none (line 6); once it has written the
// settings file, a legacy file is no longer read, broken or not.
TEST(DriverSettingsHint, AFileTheEngineCannotLoadIsNamedOncePerChange) {
    struct Case {
        char const* name;
        std::string file;      // under HOME
        std::string contents;  // what @home-file writes
        std::vector<std::string> holds;  // the hint holds each; no hint when empty
    };
    std::string const meanwhile =
        "document commands, renders and trigger compiles run on the default settings meanwhile (the page hears "
        "user_settings_load_error once)";
    std::string const setAside = "a set_user_setting replaces it with the defaults plus its change and keeps the old "
                                 "bytes beside it as ";
    Case const cases[] = {
        {"not JSON", kSettingsFile, "{\"theme\": ", {" does not parse ([json.exception.parse_error.101] ", meanwhile, setAside}},
        {"a Latin-1 byte in a value", kSettingsFile, "{\"theme\": \"caf\xe9\"}", {" does not parse (", meanwhile}},
        {"an encoded surrogate in a key", kSettingsFile, "{\"t\xed\xa0\x80\": 1}", {" does not parse (", meanwhile}},
        {"not an object", kSettingsFile, "[1, 2]", {" is not a JSON object: ", meanwhile, setAside}},
        {"past the read limit", kSettingsFile, "{\"pad\": \"" + std::string(3u << 20, 'x') + "\"}",
         {" is 3145739 bytes, more than the 2097152 the engine reads: ", meanwhile, setAside}},
        {"the legacy file", kLegacyFile, "{\"theme\": ",
         {"the user settings file ", "/Tonquill/user_settings.json does not parse (", meanwhile,
          "a set_user_setting writes the defaults plus its change to "}},
        // Loaded, completed and written back, or salvaged with the page told what was dropped.
        {"a partial file in a folder that can be written", kSettingsFile, "{\"theme\": \"arctic\"}", {}},
        {"an unknown key", kSettingsFile, "{\"futureKey\": 1}", {}},
        {"a value out of its limits", kSettingsFile, "{\"theme\": \"neon\"}", {}},
    };
    ScratchFolder const folder;
    ASSERT_FALSE(folder.path().empty());
    std::string const document =
        R"(document_command {"schemaVersion": 1, "transactionId": "v-1", "command": {"type": "get_document_view"}})";
    // Every run first, side by side (each driver is a process of its own), then the checks.
    struct Played {
        std::size_t row;
        bool quiet;
        std::string home;
        std::string errors;
        std::future<std::vector<std::string>> out;
        int status = -1;
    };
    std::vector<std::unique_ptr<Played>> runs;
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        Case const& c = cases[row];
        std::string const write = "@home-file " + c.file + " " + c.contents + "\n";
        std::string const script = folder.write(
            "settings-" + std::to_string(row) + ".txt",
            write + document + "\n" + "get_user_settings\n" + "midi_input_config_request\n" +
                R"(set_user_setting {"transactionId": "s-1", "key": "theme", "value": "arctic"})" "\n" +
                "get_user_settings\n" + write + "get_user_settings\n");
        std::vector<bool> const modes = row == 0 ? std::vector<bool>{false, true} : std::vector<bool>{false};  // --quiet once
        for (bool const quiet : modes) {
            auto played = std::make_unique<Played>();
            played->row = row;
            played->quiet = quiet;
            played->home = folder.path() + "/home-" + std::to_string(row);
            played->errors = folder.path() + "/errors-" + std::to_string(row) + (quiet ? "-quiet" : "") + ".txt";
            // Named in full: std::quoted is a better match for a string that is not const.
            std::string const home = tonquill::testing::quoted(played->home + (quiet ? "-quiet" : ""));
            std::string const command = runner() + (quiet ? " --quiet" : "") + " --home " + home + " " +
                                        tonquill::testing::quoted(script) + " 2>" +
                                        tonquill::testing::quoted(played->errors);
            int* const status = &played->status;
            played->out = std::async(std::launch::async, [command, status] { return runLines(command, *status); });
            runs.push_back(std::move(played));
        }
    }
    for (auto& played : runs) {
        Case const& c = cases[played->row];
        SCOPED_TRACE(c.name);
        std::vector<std::string> const out = played->out.get();
        EXPECT_EQ(played->status, 0);
        std::vector<std::string> const hints = settingsHints(fileLines(played->errors));
        if (played->quiet || c.holds.empty()) {
            EXPECT_TRUE(hints.empty()) << hints.front();
            continue;
        }
        ASSERT_EQ(hints.size(), c.file == kLegacyFile ? 1u : 2u) << (hints.empty() ? "" : hints.front());
        std::string const path = played->home + "/" + c.file;
        EXPECT_EQ(hints[0].rfind("tonquill-run: line 2: hint: the user settings ", 0), 0u) << hints[0];
        if (hints.size() == 2) {
            EXPECT_EQ(hints[1], "tonquill-run: line 8: hint: " + hints[0].substr(hints[0].find("the user settings ")));
        }
        EXPECT_NE(hints[0].find(path), std::string::npos) << hints[0];
        for (std::string const& part : c.holds) EXPECT_NE(hints[0].find(part), std::string::npos) << part << "\n" << hints[0];
        // What the hint promises of set_user_setting holds: the change is saved.
        bool saved = false;
        for (std::string const& line : out) {
            if (line.rfind("toJweb user_setting_saved ", 0) == 0) saved = splitDriverLine(line).body["ok"] == true;
        }
        EXPECT_TRUE(saved);
    }
}

// A file the load must complete (or copy from the legacy place) and write back, in a folder it
// cannot write: the load fails and the engine runs on the defaults; the hint says so, and quotes
// what set_user_setting then answers, as the engine answers it. The driver runs as a user who may
// not write the folder (root may write any).
TEST(DriverSettingsHint, AFileTheLoadCannotWriteBackIsNamedWithWhatAChangeAnswers) {
    uid_t const user = driverUser();
    if (user == 0) GTEST_SKIP() << "no idle user id in 61000-63999";
    struct Case {
        char const* name;
        std::string file;
        std::string hint;     // the hint, after the HOME it names
        std::string refusal;  // set_user_setting's error
    } const cases[] = {
        {"a partial settings file", kSettingsFile,
         std::string("/") + kSettingsFile + " must be completed and written back by a load, and its folder cannot be written",
         "User settings missing required key: chordBlockSubsection"},
        {"a complete legacy file", kLegacyFile,
         std::string("/") + kLegacyFile + ", which a load must write to ", "User settings must be loaded before writing"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder const folder;
        ASSERT_FALSE(folder.path().empty());
        std::string const tmpdir = folder.path() + "/tmp";
        std::string const home = folder.path() + "/home";
        std::string const support = home + "/Library/Application Support";
        std::filesystem::create_directories(tmpdir);
        std::filesystem::create_directories(support + "/Tonquill");
        // The legacy file holds every setting: the defaults, as a first load writes them.
        std::string const complete = [&] {
            std::string const writes = folder.write("defaults.txt", "get_user_settings\n");
            int status = -1;
            for (std::string const& line : runLines(runner() + " " + quoted(writes), status)) {
                if (line.rfind("toJweb user_settings ", 0) == 0) return splitDriverLine(line).body["payload"]["settings"].dump();
            }
            return std::string();
        }();
        ASSERT_FALSE(complete.empty());
        folder.write("home/" + c.file, c.file == kLegacyFile ? complete : "{\"theme\": \"arctic\"}");
        std::string const script = folder.write(
            "settings.txt", std::string("get_user_settings\n") +
                                R"(set_user_setting {"transactionId": "s-1", "key": "theme", "value": "arctic"})" "\n");
        for (std::string const& shared : {folder.path(), tmpdir, home, script}) ::chmod(shared.c_str(), 0777);
        for (std::string const& readOnly : {support, support + "/Tonquill"}) ::chmod(readOnly.c_str(), 0555);
        std::string const out = folder.path() + "/out";
        std::string const err = folder.path() + "/err";
        int const status = runDriverAs(user, RLIM_INFINITY, {"--home", home, script}, tmpdir, out, err);
        for (std::string const& readOnly : {support, support + "/Tonquill"}) ::chmod(readOnly.c_str(), 0755);
        ASSERT_NE(status, -1) << "the driver did not end within 30 s";
        ASSERT_TRUE(WIFEXITED(status));
        if (WEXITSTATUS(status) == kCannotSwitchUser || WEXITSTATUS(status) == kCannotRunDriver) {
            GTEST_SKIP() << "cannot run the driver as user " << user << " here";
        }
        EXPECT_EQ(WEXITSTATUS(status), 0);
        std::vector<std::string> const hints = settingsHints(fileLines(err));
        ASSERT_EQ(hints.size(), 1u) << (hints.empty() ? "" : hints.front());
        EXPECT_EQ(hints[0].rfind("tonquill-run: line 1: hint: the user settings ", 0), 0u) << hints[0];
        EXPECT_NE(hints[0].find(home + c.hint), std::string::npos) << hints[0];
        EXPECT_NE(hints[0].find("run on the default settings meanwhile"), std::string::npos) << hints[0];
        EXPECT_NE(hints[0].find("set_user_setting answers \"" + c.refusal + "\""), std::string::npos) << hints[0];
        // The engine answers as the hint says.
        std::vector<std::string> const replies = fileLines(out);
        ASSERT_EQ(replies.size(), 2u);
        EXPECT_EQ(splitDriverLine(replies[0]).body["payload"]["code"], "user_settings_load_error") << replies[0];
        EXPECT_EQ(splitDriverLine(replies[1]).body["payload"]["error"], c.refusal) << replies[1];
    }
}

#endif

}  // namespace
