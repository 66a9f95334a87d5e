// Preset requests through the bridge, and the clipboard through stand-in commands on PATH.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <fstream>
#include <string>

#include "external_test_support.hpp"
#include "tonquill/external/clipboard.hpp"

namespace tonquill::testing {
namespace {

class PresetsAndClipboard : public ExternalTest {
protected:
    void SetUp() override {
        ExternalTest::SetUp();
        bin = root + "/bin";
        std::filesystem::create_directories(bin);
        char const* path = std::getenv("PATH");
        m_previousPath = path ? path : "";
        ::setenv("PATH", (bin + ":" + m_previousPath).c_str(), 1);
    }
    void TearDown() override {
        ::setenv("PATH", m_previousPath.c_str(), 1);
        ExternalTest::TearDown();
    }
    void tool(std::string const& name, std::string const& script) {
        std::string const file = bin + "/" + name;
        std::ofstream(file) << "#!/bin/sh\n" << script << "\n";
        ::chmod(file.c_str(), 0755);
    }
    json rhythm(json request) {
        sendText("rhythm_preset_request", request.dump());
        return onlyPageReply();
    }

    std::string bin;

private:
    std::string m_previousPath;
};

TEST_F(PresetsAndClipboard, PresetShapeChecksAndResults) {
    EXPECT_EQ(rhythm({{"transactionId", "a"}, {"action", "list"}, {"name", "x"}})["payload"],
              json::parse(R"({"code":"invalid_payload","error":"Unsupported rhythm preset action","success":false,"transactionId":"a"})"));
    EXPECT_EQ(rhythm({{"transactionId", "b"}, {"action", "create"}, {"name", "x"}, {"lengthSteps", 16.0}, {"events", json::array()}})
                  ["payload"]["error"],
              "Rhythm preset create requires name, lengthSteps, and events");
    EXPECT_EQ(rhythm({{"transactionId", ""}, {"action", "list"}})["payload"]["error"],
              "Rhythm preset request requires a non-empty transactionId");

    json const created = rhythm({{"transactionId", "c"}, {"action", "create"}, {"name", "Pulse"}, {"lengthSteps", 4},
                                 {"events", {{{"offset", 0}, {"duration", 1}, {"part", "bass"}, {"velocity", 90}}}}});
    ASSERT_TRUE(created["payload"]["success"].get<bool>()) << created.dump();
    EXPECT_EQ(created["payload"]["preset"]["name"], "Pulse");
    EXPECT_EQ(created["payload"]["catalog"]["presets"].size(), 1u);

    // A length far outside int32 must not wrap into a valid one.
    json const huge = rhythm({{"transactionId", "d"}, {"action", "create"}, {"name", "Wrap"},
                              {"lengthSteps", (std::int64_t{1} << 32) + 4},
                              {"events", {{{"offset", 0}, {"duration", 1}, {"part", "bass"}, {"velocity", 90}}}}});
    EXPECT_FALSE(huge["payload"]["success"].get<bool>());

    sendText("gesture_preset_request", R"({"transactionId": "g", "action": "delete", "id": 5, "expectedRevision": "r"})");
    EXPECT_EQ(onlyPageReply()["payload"]["error"], "Gesture preset delete requires id and expectedRevision");
    // A payload that is not an object fails the request as a whole.
    sendText("gesture_preset_request", "[1]");
    EXPECT_EQ(onlyPageReply()["payload"]["code"], "invalid_payload");
}

TEST_F(PresetsAndClipboard, ClipboardReadIsTrimmedAndFailuresAreErrors) {
    tool("pbpaste", "printf '  Cmaj7\\n'");
    send("fromJweb", {sym("read_clipboard"), sym("{}")});
    EXPECT_EQ(onlyPageReply(), json::parse(R"({"ok":true,"payload":{"text":"Cmaj7"},"type":"clipboard_text"})"));
    tool("pbpaste", "printf 'partial'; exit 3");
    send("fromJweb", {sym("read_clipboard"), sym("{}")});
    json const failed = onlyPageReply();
    EXPECT_EQ(failed["type"], "host_error");
    EXPECT_EQ(failed["payload"]["code"], "clipboard_read_failed");
    EXPECT_FALSE(failed["ok"].get<bool>());
}

// The read takes at most the longest request, counted before trimming: that much reads back
// whole, one byte more is refused rather than cut.
TEST_F(PresetsAndClipboard, ClipboardReadIsBoundedAtTheLongestRequest) {
    std::size_t const bound = host::kMaxClipboardReadBytes;
    ASSERT_EQ(bound, std::size_t{4} << 20);
    struct Case {
        std::size_t letters;
        char const* after;
        bool whole;
    };
    for (Case const& c : {Case{bound, "", true}, Case{bound - 1, "\\n", true}, Case{bound, "\\n", false},
                          Case{bound + 1, "", false}}) {
        SCOPED_TRACE(std::to_string(c.letters) + " letters then '" + c.after + "'");
        tool("pbpaste", "head -c " + std::to_string(c.letters) + " /dev/zero | tr '\\0' x; printf '" + c.after + "'");
        host::ClipboardReadResult const read = host::readClipboardText();
        EXPECT_EQ(read.ok, c.whole);
        if (c.whole) {
            EXPECT_EQ(read.text, std::string(c.letters, 'x'));
        } else {
            EXPECT_EQ(read.text, "");
            EXPECT_EQ(read.error, "Clipboard text exceeds the 4 MiB limit");
        }
    }
    send("fromJweb", {sym("read_clipboard"), sym("{}")});
    EXPECT_EQ(onlyPageReply(),
              json::parse(R"({"error":"Clipboard text exceeds the 4 MiB limit","ok":false,"type":"host_error",
                             "payload":{"code":"clipboard_read_failed","error":"Clipboard text exceeds the 4 MiB limit"}})"));
}

// A tool with far more to print is stopped, not drained, and reaped: one that would write 64 MiB,
// and one that ignores SIGPIPE and never ends.
TEST_F(PresetsAndClipboard, ClipboardReadStopsAToolThatPrintsTooMuch) {
    std::string const pidFile = root + "/pbpaste.pid";
    for (std::string const body : {"exec head -c 67108864 /dev/zero",
                                   "trap '' PIPE; while :; do printf '%01024d' 0; done"}) {
        SCOPED_TRACE(body);
        tool("pbpaste", "echo $$ > '" + pidFile + "'\n" + body);
        host::ClipboardReadResult const read = host::readClipboardText();
        EXPECT_FALSE(read.ok);
        EXPECT_EQ(read.text, "");
        EXPECT_EQ(read.error, "Clipboard text exceeds the 4 MiB limit");
        pid_t pid = 0;
        std::ifstream(pidFile) >> pid;
        ASSERT_GT(pid, 0);
        errno = 0;
        EXPECT_EQ(::kill(pid, 0), -1) << "the tool is still there (or not reaped)";
        EXPECT_EQ(errno, ESRCH);
    }
}

TEST_F(PresetsAndClipboard, ClipboardWriteSendsNothingAndSurvivesAToolThatQuits) {
    std::string const out = root + "/clip.txt";
    tool("pbcopy", "cat > '" + out + "'");
    send("fromJweb", {sym("write_clipboard"), sym(R"({"text": "Dm7 G7"})")});
    EXPECT_TRUE(sent().empty());
    std::ifstream stream(out);
    std::string written((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    EXPECT_EQ(written, "Dm7 G7");

    // The tool exits without reading: the write meets a closed pipe and the host lives on.
    tool("pbcopy", "exit 0");
    EXPECT_FALSE(host::writeClipboardText(std::string(4 << 20, 'x')));
    send("fromJweb", {sym("write_clipboard"), sym(json{{"text", std::string(1 << 20, 'y')}}.dump())});
    EXPECT_TRUE(sent().empty());
}

// Without the tools on PATH (none there, a file that cannot run, a folder of that name) the read
// and the write fail as a failing tool makes them fail, and no shell writes "not found".
TEST_F(PresetsAndClipboard, MissingToolsFailWithoutAWordOnStandardError) {
    std::ofstream(bin + "/pbpaste") << "#!/bin/sh\nprintf 'Cmaj7'\n";  // not executable
    std::filesystem::create_directories(bin + "/pbcopy");
    ::setenv("PATH", bin.c_str(), 1);
    EXPECT_FALSE(host::toolOnPath("pbpaste"));
    EXPECT_FALSE(host::toolOnPath("pbcopy"));
    ::testing::internal::CaptureStderr();
    send("fromJweb", {sym("read_clipboard"), sym("{}")});
    json const failed = onlyPageReply();
    EXPECT_FALSE(host::writeClipboardText("Dm7"));
    send("fromJweb", {sym("write_clipboard"), sym(R"({"text": "Dm7 G7"})")});
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(failed["payload"]["code"], "clipboard_read_failed");
    EXPECT_EQ(failed["payload"]["error"], "Clipboard read failed");
    EXPECT_TRUE(sent().empty());

    tool("pbpaste", "printf 'Am7'");
    EXPECT_TRUE(host::toolOnPath("pbpaste"));
    EXPECT_EQ(host::readClipboardText().text, "Am7");
}

// Tools on PATH that cannot run (an interpreter that does not exist) are started without a shell:
// the read and the write fail and nothing is written to standard error.
TEST_F(PresetsAndClipboard, ToolsThatCannotRunFailWithoutAWordOnStandardError) {
    for (char const* name : {"pbpaste", "pbcopy"}) {
        std::string const file = bin + "/" + name;
        std::ofstream(file) << "#!/nonexistent/interpreter\n";
        ::chmod(file.c_str(), 0755);
    }
    ::testing::internal::CaptureStderr();
    host::ClipboardReadResult const read = host::readClipboardText();
    bool const written = host::writeClipboardText("Dm7");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(read.ok);
    EXPECT_EQ(read.error, "Clipboard read failed");
    EXPECT_FALSE(written);
}

}  // namespace
}  // namespace tonquill::testing
