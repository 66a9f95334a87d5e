// The driver's member table is kept complete against the engine's handlers: every member a core
// request's handler reads off the request (found in the handler's source, where it reads
// `request`) is played through the hints, and none may draw a "has no member" hint. A member the
// engine reads that the table lacks would tell the user to drop it.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "driver_run_support.hpp"

#ifdef TONQUILL_RUN_HINTS
#include "request_hints.hpp"
#include "request_members.hpp"
#endif

namespace {

#ifdef TONQUILL_RUN_HINTS

using nlohmann::json;

// A source file of a handler, whole or only the named functions (for a file that serves several
// requests).
struct Source {
    char const* file;  // under src/tonquill
    std::vector<std::string> functions = {};
};

// Where each core request's handler reads its members.
std::map<std::string, std::vector<Source>> const& handlerSources() {
    Source const spelling{"voicing/request_options.cpp",
                          {"parseSpellingPreference", "parseSimplifyAccidentals", "parseDisplaySpellingOptions"}};
    static std::map<std::string, std::vector<Source>> const sources{
        {"generate_voicing", {{"core/voicing_request.cpp"}}},
        {"generate_progression",
         {{"voicing/progression/voicing.cpp"}, spelling, {"voicing/request_options.cpp", {"readAutoMode"}}}},
        {"generate_local_progression",
         {{"generation/local/generation_request.cpp"}, {"generation/local/generation_config.cpp"},
          {"generation/local/lock_context.cpp"}, spelling}},
        {"parse_chord", {{"core/parse_chord_request.cpp"}}},
        {"get_suggestions", {{"generation/suggestions/request.cpp"}, spelling}},
        {"get_diatonic_chords", {{"core/diatonic_chords_request.cpp"}, spelling}},
        {"get_voicing_styles", {{"core/catalogue_requests.cpp", {"handleGetVoicingStyles"}}}},
        {"get_relevant_voicings", {{"core/catalogue_requests.cpp", {"relevanceIntervals", "handleGetRelevantVoicings"}}}},
        {"get_range_presets", {{"core/catalogue_requests.cpp", {"handleGetRangePresets"}}}},
        {"get_rhythm_patterns", {{"core/catalogue_requests.cpp", {"handleGetRhythmPatterns"}}}},
        {"get_supported_qualities", {{"core/catalogue_requests.cpp", {"handleGetSupportedQualities"}}}},
        {"get_available_modifiers",
         {{"core/modifier_requests.cpp", {"readSelectedIds", "availableModifiersPayload", "handleGetAvailableModifiers"}}}},
        {"apply_modifiers", {{"core/modifier_requests.cpp", {"handleApplyModifiers"}}}},
    };
    return sources;
}

std::string fileText(std::string const& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The definitions of `functions` in `text`: from a line that starts with the definition to the
// first line that is a lone "}".
std::string functionsOf(std::string const& text, std::vector<std::string> const& functions) {
    if (functions.empty()) return text;
    std::string out;
    for (std::string const& name : functions) {
        std::regex const start("(^|\n)[A-Za-z][^\n;]*\\b" + name + "\\(");
        std::smatch found;
        if (!std::regex_search(text, found, start)) {
            ADD_FAILURE() << "no definition of " << name;
            continue;
        }
        std::size_t const from = static_cast<std::size_t>(found.position(0));
        std::size_t const end = text.find("\n}\n", from);
        out += text.substr(from, end == std::string::npos ? std::string::npos : end - from) + "\n";
    }
    return out;
}

// The member names `text` reads off `request`: request.find("x"), .value, .contains, .at, .count,
// request["x"], READER(request, "x") for a reader function, and "x" in a table of member
// pairs read in a loop (std::pair{"x", &out...}). A name may be a constant of the file.
std::set<std::string> membersRead(std::string const& text, std::string const& wholeFile) {
    std::map<std::string, std::string> constants;
    std::regex const constant(R"re(constexpr char (k\w+)\[\] = "(\w+)";)re");
    for (auto it = std::sregex_iterator(wholeFile.begin(), wholeFile.end(), constant); it != std::sregex_iterator(); ++it) {
        constants[(*it)[1]] = (*it)[2];
    }
    std::regex const reads(
        R"re(\brequest\s*(?:\.|->)\s*(?:find|value|contains|at|count)\(\s*(?:"(\w+)"|(k\w+)\b))re"
        R"re(|\brequest\[\s*"(\w+)"\s*\])re"
        R"re(|\b(\w+)\(\s*request\s*,\s*(?:"(\w+)"|(k\w+)\b))re"
        R"re(|std::pair\{\s*"(\w+)"\s*,\s*&out\.)re");
    std::set<std::string> const notReaders{"makeDocumentErrorResponse", "makePerformanceRenderError", "errorReply"};
    std::set<std::string> names;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), reads); it != std::sregex_iterator(); ++it) {
        std::smatch const& match = *it;
        if (match[4].matched && notReaders.count(match[4]) != 0) continue;
        for (int group : {1, 3, 5, 7}) {
            if (match[group].matched) names.insert(match[group]);
        }
        for (int group : {2, 6}) {
            if (!match[group].matched) continue;
            auto const known = constants.find(match[group]);
            if (known != constants.end()) names.insert(known->second);
        }
    }
    names.erase("request_id");  // the envelope's, read by every request
    names.erase("type");
    return names;
}

std::vector<std::string> noMemberHints(std::string const& type, std::string const& member) {
    std::vector<std::string> out;
    for (std::string const& hint : tonquill::run::requestHints(type, json{{"type", type}, {member, true}})) {
        if (hint.find(" has no member ") != std::string::npos) out.push_back(hint);
    }
    return out;
}

TEST(DriverMembersHandlers, EveryMemberAHandlerReadsDrawsNoNoMemberHint) {
    std::size_t checked = 0;
    for (auto const& [type, sources] : handlerSources()) {
        ASSERT_NE(tonquill::run::findMemberRow(tonquill::run::MemberUnit::request, type), nullptr) << type;
        std::set<std::string> read;
        for (Source const& source : sources) {
            std::string const whole = fileText(tonquill::testing::sourcePath(std::string("src/tonquill/") + source.file));
            ASSERT_FALSE(whole.empty()) << source.file;
            std::set<std::string> const names = membersRead(functionsOf(whole, source.functions), whole);
            read.insert(names.begin(), names.end());
        }
        for (std::string const& member : read) {
            EXPECT_EQ(noMemberHints(type, member), std::vector<std::string>{}) << type << " reads " << member;
            ++checked;
        }
    }
    // The scan finds the members it should: debug_trace among them, read in a table of pairs.
    EXPECT_GE(checked, 60u);
}

// Every core request route has its sources listed above but those that read nothing of their own.
TEST(DriverMembersHandlers, EveryCoreRequestHasItsSources) {
    std::set<std::string> const readNothing{"get_version", "ready", "read_clipboard", "write_clipboard", "get_user_settings",
                                            "set_user_setting"};
    for (std::string_view const name : tonquill::run::rowNames(tonquill::run::MemberUnit::request)) {
        if (readNothing.count(std::string(name)) != 0) continue;
        EXPECT_EQ(handlerSources().count(std::string(name)), 1u) << name;
    }
}

// The scan itself, on the forms of reading a member the handlers use.
TEST(DriverMembersHandlers, TheScanFindsEachFormOfRead) {
    std::string const text = R"src(
constexpr char kKey[] = "spellingPreference";
void f(json const& request) {
    request.find("a"); request.value("b", 1); request.contains("c"); request["d"]; request.at("e");
    requestInt32(request, "f", 0); isTrue(request, "g"); request.find(kKey);
    for (auto [name, target] : {std::pair{"h", &out.h}}) {}
    makeDocumentErrorResponse(request, "not_a_member"); other.find("i");
}
)src";
    EXPECT_EQ(membersRead(text, text),
              (std::set<std::string>{"a", "b", "c", "d", "e", "f", "g", "h", "spellingPreference"}));
}

#endif

}  // namespace
