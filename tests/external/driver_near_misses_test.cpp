// Near misses the driver's hints lead to the right spelling: a voicing style named as the page
// shows it (each style's display name), a note name with a Unicode accidental, and the words of a
// progression text that are no chord (a Roman numeral, another spelling of a rest).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#ifdef TONQUILL_RUN_HINTS
#include "request_hints.hpp"
#include "tonquill/voicing/style_definition.hpp"
#include "tonquill/voicing/voicing_style.hpp"
#endif

namespace {

#ifdef TONQUILL_RUN_HINTS

using nlohmann::json;
using tonquill::run::requestHints;

std::string joined(std::vector<std::string> const& hints) {
    std::string text;
    for (std::string const& hint : hints) text += hint + "\n";
    return text;
}

json command(json body) {
    return {{"schemaVersion", 1}, {"transactionId", "t-1"}, {"baseRevision", 0u}, {"command", std::move(body)}};
}

TEST(DriverNearMisses, EachStyleDisplayNameLeadsToItsId) {
    std::size_t named = 0;
    for (tonquill::StyleDefinition const& row : tonquill::styleDefinitions()) {
        if (tonquill::parseVoicingStyle(std::string(row.name))) continue;  // the name is read as a style already
        SCOPED_TRACE(std::string(row.name));
        std::string const wanted = "did you mean \"" + std::string(row.id) + "\"?";
        for (std::string const& name : {std::string(row.name), std::string(row.name) + " "}) {
            EXPECT_NE(joined(requestHints("generate_voicing", {{"chord", "C"}, {"style", name}})).find(wanted),
                      std::string::npos);
        }
        json const policy = command({{"type", "set_voicing_policy"},
                                     {"voicing", {{"defaultStyle", row.name}, {"autoVoiceLeading", false}}}});
        EXPECT_NE(joined(requestHints("document_command", policy)).find(wanted), std::string::npos);
        ++named;
    }
    EXPECT_GE(named, 1u);
    EXPECT_NE(joined(requestHints("generate_voicing", {{"chord", "Bb7"}, {"style", "Open"}}))
                  .find("did you mean \"kenny-barron\"? (\"Open\" is the name the page shows for it)"),
              std::string::npos);
}

TEST(DriverNearMisses, AUnicodeAccidentalInANoteNameIsWrittenInAscii) {
    struct Case {
        char const* root;
        char const* ascii;  // empty: no hint
    };
    Case const cases[] = {
        {"B\u266D", "Bb"},       {"F\u266F", "F#"},    {"b\u266D", "Bb"},  {"E\U0001D12B", "Ebb"},
        {"C\U0001D12A", "C##"}, {"B\u266E", "B"},     {"G\uFF03", "G#"},  {"Bb", ""},
        {"H\u266D", ""},         {"\u266D", ""},      {"B\u266Dm", ""},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.root);
        std::string const wanted = std::string("write ") + c.ascii;
        std::vector<json> const requests{
            json{{"root", c.root}, {"mode", "major"}},
            json{{"key", {{"root", c.root}, {"mode", "major"}}}, {"prevChords", json::array()}},
        };
        std::vector<std::string> const texts{
            joined(requestHints("get_diatonic_chords", requests[0])),
            joined(requestHints("get_suggestions", requests[1])),
            joined(requestHints("document_command", command({{"type", "set_key"}, {"key", {{"root", c.root}}}}))),
        };
        for (std::string const& text : texts) {
            if (*c.ascii == '\0') {
                EXPECT_EQ(text.find("write "), std::string::npos) << text;
            } else {
                EXPECT_NE(text.find(std::string("\"root\": \"") + c.root + "\" has an accidental sign the engine does not read; " +
                                    wanted + "\n"),
                          std::string::npos)
                    << text;
            }
        }
    }
}

TEST(DriverNearMisses, ProgressionTextWordsThatAreNoChord) {
    struct Case {
        std::string text;
        std::vector<std::string> words;  // the words hinted, in order
        char const* why;
    };
    std::string const roman = "is a Roman numeral; Roman numerals are output only";
    std::string const rest = "is no chord; a rest is `r`";
    Case const cases[] = {
        {"ii7 V7 Imaj7", {"ii7", "V7", "Imaj7"}, "roman"},
        {"C | Am | N.C. | G7", {"N.C."}, "rest"},
        {"C,NC,N.C,n.c.,N/C,rest,r,R", {"NC", "N.C", "n.c.", "N/C", "rest"}, "rest"},
        {"Dm7 G7 Cmaj7 r % Bb7 Ab", {}, ""},
        {"Ivory Vamp", {}, ""},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.text);
        for (auto const& [type, holder] :
             {std::pair{"replace_progression_text", json{{"type", "replace_progression_text"}, {"text", c.text}}},
              std::pair{"restore_project_snapshot",
                        json{{"type", "restore_project_snapshot"},
                             {"documentState", {{"progression", {{"input", c.text}, {"slots", json::array()}}}}}}}}) {
            json body = holder;
            json message = command(body);
            if (std::string(type) == "restore_project_snapshot") message.erase("baseRevision");
            std::vector<std::string> const hints = requestHints("document_command", message);
            ASSERT_EQ(hints.size(), c.words.size()) << joined(hints);
            for (std::size_t i = 0; i < hints.size(); ++i) {
                EXPECT_NE(hints[i].find("\"" + c.words[i] + "\" " + (std::string(c.why) == "roman" ? roman : rest)),
                          std::string::npos)
                    << hints[i];
                EXPECT_EQ(hints[i].rfind(std::string("document_command ") + type, 0), 0u) << hints[i];
            }
        }
    }
}

#endif

}  // namespace
