// Runs the tonquill-run program on the example request tour and checks each reply line.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace {

#ifdef TONQUILL_RUNNER_PATH

// Output lines of a shell command and its exit status.
std::vector<std::string> runLines(std::string const& command, int& status) {
    std::vector<std::string> lines;
    // popen runs the command through the shell; if it fails, the empty list comes back and status
    // keeps the value the caller set.
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return lines;
    std::string current;
    char buffer[4096];
    // fgets stops at the buffer size, so pieces of a long reply line accumulate in current until a
    // newline ends it.
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
        current += buffer;
        if (!current.empty() && current.back() == '\n') {
            current.pop_back();
            lines.push_back(std::move(current));
            current.clear();
        }
    }
    // A last line without a trailing newline is still returned.
    if (!current.empty()) lines.push_back(current);
    // pclose gives the shell's wait status, which is zero only when it exits normally with status
    // 0.
    status = pclose(pipe);
    return lines;
}

// Each line of the example file must produce exactly one reply, in the listed order, holding only
// type and an object payload with no error member.
TEST(RequestRunner, AnswersTheExampleTourOneReplyPerRequest) {
    char const* const expected[] = {
        "version",          "ready_ack",        "parse_result",        "voicing_result", "voicing_result",
        "progression_voicings", "diatonic_chords", "available_modifiers", "modified_chord", "voicing_styles",
        "relevant_voicings", "range_presets",   "supported_qualities", "rhythm_patterns",
    };
    int status = -1;
    // Both paths are single-quoted so that spaces in them survive the shell.
    std::vector<std::string> const lines =
        runLines(std::string("'") + TONQUILL_RUNNER_PATH + "' '" + TONQUILL_SOURCE_DIR + "/examples/requests.jsonl'", status);
    EXPECT_EQ(status, 0);
    ASSERT_EQ(lines.size(), std::size(expected));
    for (std::size_t i = 0; i < lines.size(); ++i) {
        nlohmann::json const reply = nlohmann::json::parse(lines[i]);
        ASSERT_TRUE(reply.is_object()) << lines[i];
        EXPECT_EQ(reply.size(), 2u) << lines[i];
        EXPECT_EQ(reply["type"], expected[i]) << "line " << i + 1 << ": " << lines[i].substr(0, 200);
        EXPECT_TRUE(reply["payload"].is_object()) << lines[i];
        EXPECT_FALSE(reply["payload"].contains("error")) << lines[i].substr(0, 200);
    }
}

TEST(RequestRunner, KeepsGoingThroughBadLinesAndReadsStandardInput) {
    int status = -1;
    // The four input lines include one unparseable and one blank; the blank one gets no reply, so
    // three replies are expected.
    std::string const input = R"(printf '%s\n' 'oops' '' '{"chord": "C"}' '{"type": "ready"}')";
    std::vector<std::string> const lines = runLines(input + " | '" + TONQUILL_RUNNER_PATH + "'", status);
    EXPECT_EQ(status, 0);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(nlohmann::json::parse(lines[0])["type"], "error");
    EXPECT_EQ(nlohmann::json::parse(lines[1])["payload"]["code"], "ambiguous_payload");
    EXPECT_EQ(lines[2], R"({"payload":{},"type":"ready_ack"})");
}

TEST(RequestRunner, MissingFileIsAnError) {
    int status = 0;
    // stderr is discarded; only the non-zero exit status is checked.
    runLines(std::string("'") + TONQUILL_RUNNER_PATH + "' /nonexistent/requests.jsonl 2>/dev/null", status);
    EXPECT_NE(status, 0);
}

#endif

}  // namespace
