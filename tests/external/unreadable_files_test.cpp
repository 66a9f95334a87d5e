// No reply is lost for the bytes of a file it quotes: a settings file, the legacy settings file or a
// preset library holding bytes that are not UTF-8, a HOME path that is not UTF-8, a folder nobody
// may write, a full disk and a page that refuses a report. Every reply is sent as valid UTF-8
// JSON, document commands run on the defaults, and the page hears why.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "../host/permission_checks.hpp"
#include "../session/session_protocol_test_support.hpp"
#include "external_test_support.hpp"
#include "tonquill/document/sendable_text.hpp"

namespace tonquill::testing {
namespace {

using namespace std::string_literals;

std::string const kFffd = "\xEF\xBF\xBD";

// `text` as UTF-16LE with its byte-order mark (ASCII only), as an editor saves "Unicode".
std::string utf16WithBom(std::string const& text) {
    std::string out = "\xFF\xFE";
    for (char const c : text) {
        out.push_back(c);
        out.push_back('\0');
    }
    return out;
}

// The bad bytes a damaged or foreign file holds, each in an otherwise plain file.
struct BadBytes {
    char const* name;
    std::string contents;
};

std::vector<BadBytes> const& badBytes() {
    static std::vector<BadBytes> const rows = {
        {"Latin-1 e acute in a value", "{\"theme\": \"caf\xE9\"}"},
        {"0xFF after the JSON", "{}\xFF"},
        {"a lone lead byte at the end", "{\"theme\": \"arctic\"}\xC3"},
        {"an overlong NUL", "{\"theme\": \"a\xC0\x80\"}"},
        {"an encoded surrogate", "{\"theme\": \"\xED\xA0\x80\"}"},
        {"a bad byte in a key", "{\"th\xE9me\": \"arctic\"}"},
        {"UTF-16 with a byte-order mark", utf16WithBom(R"({"theme": "arctic"})")},
    };
    return rows;
}

enum class Damaged { settings, legacySettings, rhythmLibrary, gestureLibrary };

struct DamagedFile {
    char const* name;
    Damaged which;
    char const* path;  // under HOME/Library/Application Support
};

constexpr DamagedFile kDamagedFiles[] = {
    {"settings file", Damaged::settings, "Tonquill.user_settings.json"},
    {"legacy settings file", Damaged::legacySettings, "Tonquill/user_settings.json"},
    {"rhythm library", Damaged::rhythmLibrary, "Tonquill/rhythm_presets.json"},
    {"gesture library", Damaged::gestureLibrary, "Tonquill/gesture_presets.json"},
};

// What the box answered to one message, each message checked for being sendable.
struct Answer {
    std::vector<Sent> messages;
    std::string context;  // the row and the message sent

    // The page or bridge message of this type; null when none.
    Sent const* find(std::string const& type) const {
        for (auto const& message : messages) {
            if (message.type == type) return &message;
        }
        return nullptr;
    }
    bool heard(std::string const& type, std::string const& code) const {
        for (auto const& message : messages) {
            if (message.type == type && json::parse(message.text)["payload"].value("code", "") == code) return true;
        }
        return false;
    }
};

class UnreadableFiles : public ExternalTest {
protected:
    // A HOME of its own for one row, and a box built in it (paths are read when it is built).
    std::string homeFor(std::string const& name) {
        std::string const caseHome = root + "/" + name;
        std::filesystem::create_directories(caseHome);
        ::setenv("HOME", caseHome.c_str(), 1);
        return caseHome;
    }
    void rebuildBox() {
        host->deleteObject(box);
        box = host->createObject(kTonquillClassName);
        ASSERT_NE(box, nullptr);
        takeSent();
    }
    static void writeFile(std::string const& path, std::string const& bytes) {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
    }

    // Sends one message; every message it draws must be valid UTF-8 JSON and none may be the
    // last-resort "Request handling failed".
    Answer exchange(std::string const& selector, std::string const& text, std::string const& row) {
        if (text.empty()) {
            send(selector);
        } else {
            sendText(selector, text);
        }
        Answer answer{takeSent(), row + ", " + selector};
        for (auto const& message : answer.messages) {
            if (message.type == "document_revision" && json::accept(message.text)) {
                m_revision = message.body()["payload"].value("revision", m_revision);
            }
        }
        if (!checksDeferred) expectSendable(answer);
        return answer;
    }
    static void expectSendable(Answer const& answer) {
        for (auto const& message : answer.messages) {
            EXPECT_TRUE(isValidUtf8(message.text)) << answer.context;
            EXPECT_TRUE(json::accept(message.text)) << answer.context << ": " << message.text;
            EXPECT_EQ(message.text.find("Request handling failed"), std::string::npos)
                << answer.context << ": " << message.text;
        }
    }

    bool checksDeferred = false;  // while nothing may print (a full disk): checked afterwards

    Answer restore(std::string const& row) {
        return exchange("document_command",
                        readEnvelope("t-restore", {{"type", "restore_project_snapshot"},
                                                   {"documentState", documentStateWith({"C", "G"})}})
                            .dump(),
                        row);
    }
    Answer textEntry(std::string const& row) {
        std::string const id = "t-text-" + std::to_string(++m_entries);
        json const command = {{"type", "replace_progression_text"}, {"text", "Dm7 G7 Cmaj7"}};
        return exchange("document_command", mutationEnvelope(id, m_revision, command).dump(), row);
    }
    Answer list(char const* selector, std::string const& row) {
        return exchange(selector, R"({"transactionId": "t-list", "action": "list"})", row);
    }
    Answer createRhythm(std::string const& row) {
        return exchange("rhythm_preset_request",
                        json{{"transactionId", "t-create"}, {"action", "create"}, {"name", "Pulse"}, {"lengthSteps", 4},
                             {"events", {{{"offset", 0}, {"duration", 1}, {"part", "bass"}, {"velocity", 90}}}}}
                            .dump(),
                        row);
    }
    Answer createGesture(std::string const& row) {
        return exchange("gesture_preset_request",
                        R"({"transactionId": "t-create", "action": "create", "name": "Sweep", "gesture": {}})", row);
    }
    Answer setTheme(std::string const& row) {
        return exchange("set_user_setting", R"({"transactionId": "t-set", "key": "theme", "value": "arctic"})", row);
    }

    static json payloadOf(Answer const& answer, std::string const& type) {
        Sent const* message = answer.find(type);
        return message != nullptr ? message->body()["payload"] : json();
    }
    static void expectDocumentRevision(Answer const& answer, std::string const& row) {
        EXPECT_NE(answer.find("document_revision"), nullptr)
            << row << ": " << (answer.messages.empty() ? "" : answer.messages.back().text);
    }

private:
    int m_entries = 0;
    std::uint64_t m_revision = 0;  // of the last document revision a command answered
};

// The table: each damaged file times each kind of bad bytes, followed by the settings, the
// document, both libraries and a library create.
TEST_F(UnreadableFiles, NoReplyIsLostForABadByteInAFile) {
    int number = 0;
    for (DamagedFile const& file : kDamagedFiles) {
        for (BadBytes const& bad : badBytes()) {
            std::string const row = std::string(file.name) + ", " + bad.name;
            std::string const caseHome = homeFor("row" + std::to_string(number++));
            std::string const damaged = caseHome + "/Library/Application Support/" + file.path;
            writeFile(damaged, bad.contents);
            rebuildBox();
            bool const settingsFile = file.which == Damaged::settings || file.which == Damaged::legacySettings;

            Answer const settings = exchange("get_user_settings", "", row);
            Answer const midi = exchange("midi_input_config_request", "", row);
            Answer const restored = restore(row);
            Answer const entered = textEntry(row);
            Answer const rhythm = list("rhythm_preset_request", row);
            Answer const gesture = list("gesture_preset_request", row);
            Answer const created = file.which == Damaged::gestureLibrary ? createGesture(row) : createRhythm(row);

            expectDocumentRevision(restored, row);
            expectDocumentRevision(entered, row);
            if (settingsFile) {
                EXPECT_TRUE(settings.heard("host_error", "user_settings_load_error")) << row;
                EXPECT_TRUE(midi.heard("host_error", "user_settings_load_error")) << row;
                EXPECT_TRUE(ext().userSettingsOnDefaults()) << row;
                EXPECT_EQ(payloadOf(rhythm, "rhythm_preset_result")["success"], true) << row;
                EXPECT_EQ(payloadOf(gesture, "gesture_preset_result")["success"], true) << row;
                EXPECT_EQ(payloadOf(created, "rhythm_preset_result")["success"], true) << row;
                // The unreadable file is replaced where the folder is writable, and the page told.
                Answer const set = setTheme(row);
                EXPECT_EQ(payloadOf(set, "user_setting_saved")["success"], true) << row;
                EXPECT_FALSE(ext().userSettingsOnDefaults()) << row;
            } else {
                EXPECT_NE(settings.find("user_settings"), nullptr) << row;
                EXPECT_NE(midi.find("midi_input_config"), nullptr) << row;
                bool const rhythmBad = file.which == Damaged::rhythmLibrary;
                std::string const prefix = rhythmBad ? "rhythm_preset" : "gesture_preset";
                std::string const other = rhythmBad ? "gesture_preset" : "rhythm_preset";
                json const badList = payloadOf(rhythmBad ? rhythm : gesture, prefix + "_result");
                json const goodList = payloadOf(rhythmBad ? gesture : rhythm, other + "_result");
                EXPECT_EQ(badList["success"], false) << row;
                EXPECT_EQ(badList["code"], prefix + "_load_error") << row;
                EXPECT_EQ(goodList["success"], true) << row;
                json const badCreate = payloadOf(created, prefix + "_result");
                EXPECT_EQ(badCreate["code"], prefix + "_create_error") << row;
                EXPECT_EQ(badCreate["error"], badList["error"]) << row;
            }
        }
    }
}

// The same damaged settings files with a document command first: the command runs on the
// defaults and the page is told once, by a host_error, before the command's own reply.
TEST_F(UnreadableFiles, DocumentCommandsRunOnTheDefaultsAndThePageIsToldOnce) {
    int number = 0;
    for (char const* path : {"Tonquill.user_settings.json", "Tonquill/user_settings.json"}) {
        for (BadBytes const& bad : badBytes()) {
            std::string const row = std::string(path) + ", " + bad.name;
            std::string const caseHome = homeFor("first" + std::to_string(number++));
            writeFile(caseHome + "/Library/Application Support/" + path, bad.contents);
            rebuildBox();
            Answer const restored = restore(row);
            ASSERT_EQ(restored.messages.size(), 2U) << row;
            EXPECT_TRUE(restored.heard("host_error", "user_settings_load_error")) << row;
            EXPECT_EQ(restored.messages[1].type, "document_revision") << row;
            Answer const entered = textEntry(row);
            ASSERT_EQ(entered.messages.size(), 1U) << row;
            EXPECT_EQ(entered.messages[0].type, "document_revision") << row;
        }
    }
}

// A HOME whose path holds 0xE9, where the settings folder cannot be made (Library is a plain
// file): the messages keep their words and their path, mended; documents run on the defaults.
TEST_F(UnreadableFiles, AHomePathThatIsNotUtf8) {
    std::string const caseHome = homeFor("h\xE9me");
    writeFile(caseHome + "/Library", "not a folder");
    rebuildBox();
    std::string const row = "HOME with 0xE9";
    std::string const message =
        "Could not create user settings directory: " + replaceInvalidUtf8(caseHome) + "/Library/Application Support";
    ASSERT_NE(message.find(kFffd), std::string::npos);

    Answer const restored = restore(row);
    ASSERT_EQ(restored.messages.size(), 2U) << row;
    EXPECT_EQ(restored.messages[0].body()["payload"],
              json({{"code", "user_settings_load_error"}, {"error", message}}));
    EXPECT_EQ(restored.messages[1].type, "document_revision");
    expectDocumentRevision(textEntry(row), row);

    EXPECT_EQ(payloadOf(exchange("get_user_settings", "", row), "host_error")["error"], message);
    EXPECT_EQ(payloadOf(exchange("midi_input_config_request", "", row), "host_error")["error"], message);
    json const set = payloadOf(setTheme(row), "user_setting_saved");
    EXPECT_EQ(set["success"], false);
    EXPECT_EQ(set["code"], "user_settings_error");
    EXPECT_EQ(set["error"], message);
    json const rhythm = payloadOf(list("rhythm_preset_request", row), "rhythm_preset_result");
    EXPECT_EQ(rhythm["code"], "rhythm_preset_load_error");
    EXPECT_EQ(payloadOf(createRhythm(row), "rhythm_preset_result")["code"], "rhythm_preset_create_error");
}

// A folder nobody may write: a damaged file cannot be replaced, and a partial file, which a load
// must complete and rewrite, cannot be either. Both run on the defaults; a change to the partial
// file is refused with the key it misses.
TEST_F(UnreadableFiles, AFolderNobodyMayWrite) {
    struct Case {
        char const* name;
        std::string contents;
        char const* setError;  // the start of set_user_setting's error
    };
    Case const cases[] = {
        {"a bad byte", "{\"theme\": \"caf\xE9\"}", "Could not create temporary user settings file"},
        {"a partial file", R"({"theme": "arctic"})", "User settings missing required key: "},
    };
    int number = 0;
    for (Case const& c : cases) {
        std::string const caseHome = homeFor("readonly" + std::to_string(number++));
        std::string const support = caseHome + "/Library/Application Support";
        writeFile(support + "/Tonquill.user_settings.json", c.contents);
        ::chmod(support.c_str(), 0500);
        PermissionChecksEnforced const enforced;
        if (!enforced.active()) {
            ::chmod(support.c_str(), 0700);
            GTEST_SKIP() << "permissions cannot be enforced here";
        }
        rebuildBox();
        Answer const restored = restore(c.name);
        EXPECT_TRUE(restored.heard("host_error", "user_settings_load_error")) << c.name;
        expectDocumentRevision(restored, c.name);
        expectDocumentRevision(textEntry(c.name), c.name);
        EXPECT_TRUE(ext().userSettingsOnDefaults()) << c.name;
        Answer const settings = exchange("get_user_settings", "", c.name);
        EXPECT_TRUE(settings.heard("host_error", "user_settings_load_error")) << c.name;
        json const set = payloadOf(setTheme(c.name), "user_setting_saved");
        EXPECT_EQ(set["success"], false) << c.name;
        EXPECT_EQ(set["error"].get<std::string>().rfind(c.setError, 0), 0U) << c.name << ": " << set.dump();
        EXPECT_TRUE(ext().userSettingsOnDefaults()) << c.name;
        expectDocumentRevision(textEntry(c.name), c.name);
        ::chmod(support.c_str(), 0700);
    }
}

// Holds the process's file-size limit at 0 while it lives, so no write to a file takes a byte: a
// full disk, as the stores see it (every write fails). Nothing else of the test may write a file
// meanwhile, so the checks come after it.
class DiskFull {
public:
    DiskFull() {
        ::getrlimit(RLIMIT_FSIZE, &m_saved);
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        ::sigaction(SIGXFSZ, &ignore, &m_savedSignal);
        rlimit const none{0, m_saved.rlim_max};
        m_active = ::setrlimit(RLIMIT_FSIZE, &none) == 0;
    }
    ~DiskFull() {
        ::setrlimit(RLIMIT_FSIZE, &m_saved);
        ::sigaction(SIGXFSZ, &m_savedSignal, nullptr);
    }
    DiskFull(DiskFull const&) = delete;
    DiskFull& operator=(DiskFull const&) = delete;
    bool active() const { return m_active; }

private:
    rlimit m_saved{};
    struct sigaction m_savedSignal {};
    bool m_active = false;
};

TEST_F(UnreadableFiles, AFullDisk) {
    struct Case {
        char const* name;
        std::optional<std::string> contents;
        char const* setError;
    };
    Case const cases[] = {
        {"no file yet", std::nullopt, "User settings must be loaded before writing"},
        {"a bad byte", "{\"theme\": \"caf\xE9\"}", "Could not write temporary user settings file"},
        {"a partial file", R"({"theme": "arctic"})", "User settings missing required key: "},
    };
    int number = 0;
    for (Case const& c : cases) {
        std::string const caseHome = homeFor("full" + std::to_string(number++));
        if (c.contents) writeFile(caseHome + "/Library/Application Support/Tonquill.user_settings.json", *c.contents);
        rebuildBox();
        Answer restored, entered, settings, set, created, after;
        bool limited = false;
        checksDeferred = true;
        {
            DiskFull const full;
            limited = full.active();
            restored = restore(c.name);
            entered = textEntry(c.name);
            settings = exchange("get_user_settings", "", c.name);
            set = setTheme(c.name);
            created = createRhythm(c.name);
            after = textEntry(c.name);
        }
        checksDeferred = false;
        ASSERT_TRUE(limited) << c.name;
        for (Answer const* answer : {&restored, &entered, &settings, &set, &created, &after}) expectSendable(*answer);
        EXPECT_TRUE(restored.heard("host_error", "user_settings_load_error")) << c.name;
        expectDocumentRevision(restored, c.name);
        expectDocumentRevision(entered, c.name);
        EXPECT_TRUE(settings.heard("host_error", "user_settings_load_error")) << c.name;
        json const saved = payloadOf(set, "user_setting_saved");
        EXPECT_EQ(saved["success"], false) << c.name;
        EXPECT_EQ(saved["error"].get<std::string>().rfind(c.setError, 0), 0U) << c.name << ": " << saved.dump();
        EXPECT_EQ(payloadOf(created, "rhythm_preset_result")["code"], "rhythm_preset_create_error") << c.name;
        expectDocumentRevision(after, c.name);
        EXPECT_TRUE(ext().userSettingsOnDefaults()) << c.name;
    }
}

// The stand-in host refuses the first reply to the page (the report of the damaged file): the
// document command still answers, the defaults are kept, and the page is told once, by the next
// step that needs the settings.
TEST_F(UnreadableFiles, AReportThePageRefusesLocksNothing) {
    std::string const caseHome = homeFor("refused");
    writeFile(caseHome + "/Library/Application Support/Tonquill.user_settings.json", "{\"theme\": \"caf\xE9\"}");
    rebuildBox();
    host->refuseOutletMessages("toJweb", 1);
    std::vector<Answer> const answers = {restore("refused"), textEntry("refused"), textEntry("refused")};
    int told = 0;
    for (Answer const& answer : answers) {
        expectDocumentRevision(answer, "refused");
        told += answer.heard("host_error", "user_settings_load_error") ? 1 : 0;
    }
    EXPECT_EQ(told, 1);
    EXPECT_TRUE(ext().userSettingsOnDefaults());
}

// A key the file holds that this version does not know is named whole, NUL included, and a
// dropped key is cut as every echoed input is.
TEST_F(UnreadableFiles, DroppedKeysAreNamedWholeAndCut) {
    struct Case {
        char const* name;
        std::string key;
        std::string shown;
    };
    std::string const longKey(1 << 20, 'k');
    Case const cases[] = {
        {"a NUL inside", "fut\0ure"s, "fut\0ure"s},
        {"1 MiB", longKey, std::string(256, 'k') + "\u2026(1048576 bytes)"},
    };
    int number = 0;
    for (Case const& c : cases) {
        std::string const caseHome = homeFor("dropped" + std::to_string(number++));
        writeFile(caseHome + "/Library/Application Support/Tonquill.user_settings.json", json{{c.key, true}}.dump());
        rebuildBox();
        Answer const settings = exchange("get_user_settings", "", c.name);
        ASSERT_EQ(settings.messages.size(), 2U) << c.name;
        EXPECT_EQ(settings.messages[0].body()["payload"],
                  json({{"code", "user_settings_load_error"},
                        {"error", "Unknown user setting key: " + c.shown},
                        {"droppedKeys", {c.shown}}}))
            << c.name;
        EXPECT_LT(settings.messages[0].text.size(), 1024U) << c.name;
        EXPECT_EQ(settings.messages[1].type, "user_settings") << c.name;

        // A change names the key whole too.
        json const change = {{"transactionId", "t-key"}, {"key", c.key}, {"value", 1}};
        json const set = payloadOf(exchange("set_user_setting", change.dump(), c.name), "user_setting_saved");
        EXPECT_EQ(set["error"], "Unknown user setting key: " + c.shown) << c.name;
    }
}

}  // namespace
}  // namespace tonquill::testing
