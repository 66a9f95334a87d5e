// Plays the request reference's example scripts (examples/reference/*.txt) through the driver:
// no reply may report a failure unless a "# expect error[: TEXT]" comment marks the line (then
// one reply must, holding TEXT), a "# expect: TEXT" comment makes one reply of its line hold
// TEXT, and every script line quoted in docs/requests.md must be a line of an example script, so
// that the reference cannot drift from what the engine answers.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "driver_run_support.hpp"

namespace {

#ifdef TONQUILL_RUNNER_PATH

using nlohmann::json;
using tonquill::testing::fileLines;
using tonquill::testing::quoted;
using tonquill::testing::runLines;
using tonquill::testing::runner;
using tonquill::testing::sourcePath;

std::string trimmed(std::string const& text) {
    auto const first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

std::vector<std::string> referenceScripts() {
    std::vector<std::string> scripts;
    for (auto const& entry : std::filesystem::directory_iterator(sourcePath("examples/reference"))) {
        if (entry.path().extension() == ".txt") scripts.push_back(entry.path().string());
    }
    std::sort(scripts.begin(), scripts.end());
    return scripts;
}

// A reply that reports a failure: an error reply type, an envelope with "ok" false, a failed
// result, a transport answer other than played, or a disabled trigger program with an error.
bool reportsFailure(std::string const& line) {
    std::size_t const first = line.find(' ');
    std::size_t const second = line.find(' ', first + 1);
    if (first == std::string::npos || second == std::string::npos) return true;
    std::string const type = line.substr(first + 1, second - first - 1);
    if (type == "error" || type == "host_error" || (type.size() > 6 && type.ends_with("_error"))) return true;
    json const body = json::parse(line.substr(second + 1), nullptr, false);
    if (!body.is_object()) return true;
    if (body.value("ok", true) == false) return true;
    if (auto const status = body.find("status"); status != body.end() && status->is_string()) {
        std::string const text = *status;
        if (text != "started" && text != "ok") return true;
    }
    if (type == "trigger_program" && !body.value("error", std::string()).empty()) return true;
    return false;
}

struct Expectation {
    enum class Kind { success, error, any } kind = Kind::success;
    std::string text;  // what one reply must hold: a failing one for an error, any for a success
};

// "# expect error", "# expect error: TEXT", "# expect any" or "# expect: TEXT"; nothing for other
// comments.
std::optional<Expectation> expectationOf(std::string const& comment) {
    if (comment == "# expect any") return Expectation{Expectation::Kind::any, ""};
    if (comment == "# expect error") return Expectation{Expectation::Kind::error, ""};
    for (auto const& [prefix, kind] : {std::pair{"# expect error: ", Expectation::Kind::error},
                                       std::pair{"# expect: ", Expectation::Kind::success}}) {
        std::string_view const start(prefix);
        if (comment.rfind(start, 0) == 0 && comment.size() > start.size()) {
            return Expectation{kind, comment.substr(start.size())};
        }
    }
    return std::nullopt;
}

TEST(RequestReference, ExampleScriptsAnswerAsMarked) {
    std::vector<std::string> const scripts = referenceScripts();
    ASSERT_GE(scripts.size(), 8u);
    for (std::string const& script : scripts) {
        SCOPED_TRACE(script);
        // The expectation of each played line, in order.
        std::vector<std::pair<std::string, Expectation>> played;
        Expectation next;
        for (std::string const& raw : fileLines(script)) {
            std::string const line = trimmed(raw);
            if (line.empty()) continue;
            if (line[0] == '#') {
                if (auto const marked = expectationOf(line)) next = *marked;
                continue;
            }
            played.emplace_back(line, next);
            next = Expectation{};
        }

        int status = -1;
        std::vector<std::string> const out = runLines(runner() + " --echo " + quoted(script) + " 2>/dev/null", status);
        EXPECT_EQ(status, 0);
        std::size_t index = 0;
        auto check = [&](std::size_t at, std::vector<std::string> const& replies) {
            std::string const& line = played[at].first;
            Expectation const& expected = played[at].second;
            bool const failed = std::any_of(replies.begin(), replies.end(), reportsFailure);
            switch (expected.kind) {
                case Expectation::Kind::success:
                    for (std::string const& reply : replies) {
                        EXPECT_FALSE(reportsFailure(reply)) << line.substr(0, 160) << "\n  answered: " << reply.substr(0, 400);
                    }
                    if (!expected.text.empty()) {
                        EXPECT_TRUE(std::any_of(replies.begin(), replies.end(),
                                                [&](std::string const& reply) {
                                                    return reply.find(expected.text) != std::string::npos;
                                                }))
                            << line.substr(0, 160) << "\n  expected a reply holding: " << expected.text;
                    }
                    break;
                case Expectation::Kind::error: {
                    bool const holds = std::any_of(replies.begin(), replies.end(), [&](std::string const& reply) {
                        return reportsFailure(reply) && reply.find(expected.text) != std::string::npos;
                    });
                    EXPECT_TRUE(failed && holds) << line.substr(0, 160) << "\n  expected an error holding: " << expected.text;
                    break;
                }
                case Expectation::Kind::any: break;
            }
        };
        std::vector<std::string> replies;
        bool started = false;
        for (std::string const& line : out) {
            if (line.rfind("> ", 0) == 0) {
                if (started) check(index++, replies);
                replies.clear();
                started = true;
                ASSERT_LT(index, played.size());
                EXPECT_EQ(line.substr(2), played[index].first);
            } else {
                ASSERT_TRUE(started) << line.substr(0, 200);
                replies.push_back(line);
            }
        }
        if (started) check(index++, replies);
        EXPECT_EQ(index, played.size());
    }
}

// The lines of the "```script" blocks of a Markdown file, with their line numbers.
std::vector<std::pair<std::size_t, std::string>> quotedScriptLines(std::string const& path) {
    std::vector<std::pair<std::size_t, std::string>> quoted;
    std::vector<std::string> const text = fileLines(path);
    bool inScript = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::string const line = trimmed(text[i]);
        if (!inScript) {
            inScript = line == "```script";
        } else if (line == "```") {
            inScript = false;
        } else if (!line.empty()) {
            quoted.emplace_back(i + 1, line);
        }
    }
    return quoted;
}

TEST(RequestReference, EveryQuotedScriptLineIsPlayedByAnExample) {
    std::set<std::string> exampleLines;
    for (std::string const& script : referenceScripts()) {
        for (std::string const& line : fileLines(script)) exampleLines.insert(trimmed(line));
    }
    struct Document {
        char const* path;
        std::size_t atLeast;
    };
    for (Document const document : {Document{"docs/requests.md", 60}, Document{"README.md", 3}}) {
        auto const quoted = quotedScriptLines(sourcePath(document.path));
        EXPECT_GE(quoted.size(), document.atLeast) << document.path;
        for (auto const& [number, line] : quoted) {
            EXPECT_EQ(exampleLines.count(line), 1u) << document.path << " line " << number << ": " << line.substr(0, 200);
        }
    }
}

// The ```cpp blocks of docs/cpp.md that name an example file ("// examples/cpp/NAME.cpp: ...") are
// that file whole: the files are what the test build compiles and runs.
TEST(CppReference, QuotedExamplesAreTheCompiledFiles) {
    std::vector<std::string> const text = fileLines(sourcePath("docs/cpp.md"));
    std::size_t quotedFiles = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != "```cpp" || i + 1 >= text.size() || text[i + 1].rfind("// examples/cpp/", 0) != 0) continue;
        std::string const first = text[i + 1];
        std::string const file = first.substr(3, first.find(':') - 3);
        std::vector<std::string> block;
        for (std::size_t j = i + 1; j < text.size() && text[j] != "```"; ++j) block.push_back(text[j]);
        EXPECT_EQ(block, fileLines(sourcePath(file))) << "docs/cpp.md line " << i + 1 << " quotes " << file;
        ++quotedFiles;
    }
    EXPECT_GE(quotedFiles, 7u);
}

// The README's program is examples/consumer/main.cpp whole, which scripts/test builds and installs.
TEST(CppReference, ReadmeProgramIsTheConsumer) {
    std::vector<std::string> const text = fileLines(sourcePath("README.md"));
    auto const start = std::find(text.begin(), text.end(), "```cpp");
    ASSERT_NE(start, text.end());
    std::vector<std::string> const block(start + 1, std::find(start + 1, text.end(), "```"));
    EXPECT_EQ(block, fileLines(sourcePath("examples/consumer/main.cpp")));
}

#endif

}  // namespace
