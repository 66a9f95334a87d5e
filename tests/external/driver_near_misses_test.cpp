// Near misses the driver's hints lead to the right spelling: a voicing style named as the page
// shows it (each style's display name), a note name with a Unicode accidental, a chord symbol
// with one or a rest where a chord is read, on every route that reads one, and the words of a
// progression text that are no chord (a Roman numeral, another spelling of a rest).
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#ifdef TONQUILL_RUN_HINTS
#include "driver_hint_support.hpp"
#include "request_hints.hpp"
#include "tonquill/voicing/style_definition.hpp"
#include "tonquill/voicing/voicing_style.hpp"
#endif

namespace {

#ifdef TONQUILL_RUN_HINTS

using nlohmann::json;
using tonquill::run::requestHints;

constexpr auto joined = tonquill::testing::joinedHints;
constexpr auto command = tonquill::testing::documentCommand;

// Only display names that parseVoicingStyle rejects are checked. For each one, generate_voicing's
// "style" and set_voicing_policy's "defaultStyle" must both hint the row's id.
TEST(DriverNearMisses, EachStyleDisplayNameLeadsToItsId) {
    std::size_t named = 0;
    for (tonquill::StyleDefinition const& row : tonquill::styleDefinitions()) {
        // A name the parser accepts draws no hint, so expecting one here would fail rather than
        // test a near miss.
        if (tonquill::parseVoicingStyle(std::string(row.name))) continue;  // the name is read as a style already
        SCOPED_TRACE(std::string(row.name));
        std::string const wanted = "did you mean \"" + std::string(row.id) + "\"?";
        // The same name with a trailing blank is tried too, so a blank after the name must not
        // stop the hint.
        for (std::string const& name : {std::string(row.name), std::string(row.name) + " "}) {
            EXPECT_NE(joined(requestHints("generate_voicing", {{"chord", "C"}, {"style", name}})).find(wanted),
                      std::string::npos);
        }
        // autoVoiceLeading is given alongside defaultStyle, so only the style name can draw the
        // hint.
        json const policy = command({{"type", "set_voicing_policy"},
                                     {"voicing", {{"defaultStyle", row.name}, {"autoVoiceLeading", false}}}});
        EXPECT_NE(joined(requestHints("document_command", policy)).find(wanted), std::string::npos);
        // Counts the rows that were actually checked, for the guard below.
        ++named;
    }
    // If every display name parsed as a style, the loop would check nothing and pass. This
    // requires at least one near miss.
    EXPECT_GE(named, 1u);
    // One fixed row, with the full wording: the hint gives the id and says that the word written
    // is the page's name for it.
    EXPECT_NE(joined(requestHints("generate_voicing", {{"chord", "Bb7"}, {"style", "Open"}}))
                  .find("did you mean \"kenny-barron\"? (\"Open\" is the name the page shows for it)"),
              std::string::npos);
}

// Each note name is sent on five routes, and each route must quote the member it read the name
// from, the kind of slip, and the ASCII spelling.
TEST(DriverNearMisses, AUnicodeAccidentalInANoteNameIsWrittenInAscii) {
    std::string const sign = "has an accidental sign the engine does not read";
    std::string const wide = "has full-width characters the engine does not read";
    // slip is the wording the hint uses for what is wrong with the name: a sign, full-width
    // characters, or both.
    struct Case {
        char const* root;
        char const* ascii;  // empty: no hint
        std::string slip;
    };
    Case const cases[] = {
        {"B\u266D", "Bb", sign},       {"F\u266F", "F#", sign},    {"b\u266D", "Bb", sign},  {"E\U0001D12B", "Ebb", sign},
        {"C\U0001D12A", "C##", sign}, {"B\u266E", "B", sign},     {"G\uFF03", "G#", sign},  {"Bb", "", sign},
        {"H\u266D", "", sign},         {"\u266D", "", sign},      {"B\u266Dm", "", sign},
        // Full-width letters and signs: U+FF26 is F, U+FF42 b, U+FF03 # (read as a sign after a letter).
        {"\uFF26", "F", wide},         {"B\uFF42", "Bb", wide},   {"\uFF22\uFF42", "Bb", wide},
        {"\uFF26\uFF03", "F#", "has an accidental sign and full-width characters the engine does not read"}, {"\uFF28", "", wide}, {"\uFF26\uFF4D", "", wide},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.root);
        std::string const wanted = std::string("write ") + c.ascii;
        // The lock's sourceKey carries the name under test; its one locked slot uses a plain "C",
        // so only the key can draw a hint.
        json const lock = {{"sourceKey", {{"root", c.root}, {"mode", "major"}}},
                           {"slots", {{{"index", 0}, {"type", "chord"}, {"symbol", "C"}}}}};
        // Each route that reads a note name, and the member it reads it from.
        std::vector<std::pair<std::string, char const*>> const texts{
            {joined(requestHints("get_diatonic_chords", {{"root", c.root}, {"mode", "major"}})), "root"},
            {joined(requestHints("get_suggestions",
                                 {{"key", {{"root", c.root}, {"mode", "major"}}}, {"prevChords", json::array()}})),
             "root"},
            {joined(requestHints("document_command", command({{"type", "set_key"}, {"key", {{"root", c.root}}}}))), "root"},
            {joined(requestHints("apply_modifiers", {{"chord", "C"}, {"modifiers", json::array()}, {"bass", c.root}})), "bass"},
            {joined(requestHints("generate_local_progression", {{"genre", "Rock"}, {"auto_key", true}, {"lockContext", lock}})),
             "root"},
        };
        for (auto const& [text, member] : texts) {
            // With no spelling expected, "write " must be absent from the whole text, not just the
            // exact hint, so no other suggestion slips through.
            if (*c.ascii == '\0') {
                EXPECT_EQ(text.find("write "), std::string::npos) << text;
            } else {
                EXPECT_NE(text.find("\"" + std::string(member) + "\": \"" + c.root + "\" " + c.slip + "; " + wanted + "\n"),
                          std::string::npos)
                    << text;
            }
        }
    }
}

// Every route that reads one chord symbol hints a root or bass written with a Unicode accidental
// (blanks around the symbol or not) and a rest written where the chord goes, in the words of
// that route; a sign after the quality is the engine's to read.
TEST(DriverNearMisses, EachRouteThatReadsAChordNamesItsSlips) {
    // Wraps a chord object as a progression item of type chord.
    auto const chordItem = [](json chord) { return json{{"type", "chord"}, {"chord", std::move(chord)}}; };
    // The plain "C" comes first and the chord under test second, which is why these hints say
    // "items entry 2": entries are counted from 1.
    auto const generated = [&](json chord) {
        return command({{"type", "apply_generated_progression"},
                        {"requestId", "g-1"},
                        {"items", {chordItem({{"original", "C"}}), chordItem(std::move(chord))}},
                        {"key", {{"root", "C"}, {"mode", "major"}}}});
    };
    // The slot's "index" is 1 and it is the first entry of "slots". The hint says "slots entry 1",
    // so it counts list positions, not slot indexes.
    auto const locked = [](char const* symbol) {
        return json{{"genre", "Rock"},
                    {"length", 4},
                    {"key", {{"root", "C"}, {"mode", "major"}}},
                    {"lockContext",
                     {{"sourceKey", {{"root", "C"}, {"mode", "major"}}},
                      {"slots", {{{"index", 1}, {"type", "chord"}, {"symbol", symbol}}}}}}};
    };
    // Wraps one slot edit in an apply_slot_edits document command.
    auto const edit = [](json body) { return command({{"type", "apply_slot_edits"}, {"edits", {std::move(body)}}}); };
    // An insert at index 0 of a chord slot whose "original" is the symbol under test.
    auto const inserted = [&](char const* symbol) {
        return edit({{"type", "insert"}, {"index", 0}, {"slot", {{"type", "chord"}, {"chord", {{"original", symbol}}}}}});
    };
    struct Case {
        char const* type;
        json message;
        std::string hint;  // the only hint; empty: none
    };
    // The text ends in "; write " so each case appends the spelling it expects.
    std::string const sign = "has an accidental sign the engine does not read; write ";
    std::string const wide = "has full-width characters the engine does not read";
    Case const cases[] = {
        {"parse_chord", {{"chord", " B\u266D7 "}}, "parse_chord \"chord\": \" B\u266D7 \" " + sign + "Bb7"},
        {"get_suggestions", {{"root", "C"}, {"prevChords", {"C", "  E\u266Dmaj7"}}},
         "prevChords entry 2 \"  E\u266Dmaj7\" has an accidental sign the engine does not read, so it is left out; write Ebmaj7"},
        {"document_command", edit({{"type", "chord"}, {"slotId", "s0"}, {"symbol", "B\u266D7 "}}),
         "slot edit \"chord\" \"symbol\": \"B\u266D7 \" " + sign + "Bb7"},
        {"document_command", inserted("B\u266D7/A\u266D"),
         "slot edit \"insert\" slot chord \"original\": \"B\u266D7/A\u266D\" " + sign + "Bb7/Ab"},
        {"document_command", generated({{"original", "F\u266Fm7"}}),
         "apply_generated_progression items entry 2 chord \"original\": \"F\u266Fm7\" " + sign + "F#m7"},
        {"document_command", generated({{"symbol", "B\u266D7"}}),
         "apply_generated_progression items entry 2 chord \"symbol\": \"B\u266D7\" " + sign + "Bb7"},
        {"generate_local_progression", locked("E\u266D"),
         "generate_local_progression lockContext slots entry 1 \"symbol\": \"E\u266D\" " + sign + "Eb"},
        {"document_command", inserted("V7"), "slot edit \"insert\" slot chord \"original\": \"V7\" is a Roman numeral"},
        // Full-width characters and a blank inside a symbol: the symbol as the engine reads it.
        {"parse_chord", {{"chord", "C maj7"}}, "parse_chord \"chord\": \"C maj7\" has a blank inside; write Cmaj7"},
        {"get_suggestions", {{"root", "C"}, {"prevChords", {"C", "\uFF23\uFF4D\uFF17"}}},
         "prevChords entry 2 \"\uFF23\uFF4D\uFF17\" " + wide + ", so it is left out; write Cm7"},
        {"document_command", edit({{"type", "chord"}, {"slotId", "s0"}, {"symbol", "Db /F"}}),
         "slot edit \"chord\" \"symbol\": \"Db /F\" has a blank inside; write Db/F"},
        {"document_command", inserted("\uFF22\uFF42\uFF17/\uFF21\uFF42"),
         "slot edit \"insert\" slot chord \"original\": \"\uFF22\uFF42\uFF17/\uFF21\uFF42\" " + wide + "; write Bb7/Ab"},
        {"document_command", generated({{"original", "C m7"}}),
         "apply_generated_progression items entry 2 chord \"original\": \"C m7\" has a blank inside; write Cm7"},
        {"generate_local_progression", locked("\uFF25\uFF42"),
         "generate_local_progression lockContext slots entry 1 \"symbol\": \"\uFF25\uFF42\" " + wide + "; write Eb"},
        {"parse_chord", {{"chord", "\uFF42m7"}}, "parse_chord \"chord\": \"\uFF42m7\" " + wide + "; write Bm7"},
        {"parse_chord", {{"chord", "Db\u3000"}}, "parse_chord \"chord\": \"Db\u3000\" " + wide + "; write Db"},  // the ideographic space
        {"parse_chord", {{"chord", "C\u3000maj7"}}, wide + " and a blank inside; write Cmaj7"},
        {"generate_voicing", {{"chord", "B\u266D 7"}, {"style", "closed"}},
         "generate_voicing \"chord\": \"B\u266D 7\" has an accidental sign the engine does not read and a blank inside; write Bb7"},
        // A rest where one chord is read: what to write instead, where it is read.
        {"parse_chord", {{"chord", "N.C."}},
         "parse_chord \"chord\": \"N.C.\" is no chord; parse_chord takes a chord symbol and has no rest (a rest is `r` "
         "in a progression text only)"},
        {"generate_voicing", {{"chord", "NC"}, {"style", "closed"}},
         "generate_voicing \"chord\": \"NC\" is no chord; generate_voicing takes a chord symbol and has no rest"},
        {"get_available_modifiers", {{"chord", "N/C"}}, "\"N/C\" is no chord; get_available_modifiers takes a chord symbol"},
        {"document_command", edit({{"type", "chord"}, {"slotId", "s0"}, {"symbol", "N.C."}}),
         "slot edit \"chord\" \"symbol\": \"N.C.\" is no chord; a chord slot edit takes a chord symbol; for a rest there, "
         "type the progression text again with `r` in its place"},
        {"document_command", inserted("r"),
         "slot edit \"insert\" slot chord \"original\": \"r\" is no chord; an inserted rest is a slot of \"type\": \"rest\""},
        {"document_command", generated({{"original", "N.C."}}), "is no chord; a rest is the item {\"type\": \"rest\"}"},
        {"generate_local_progression", locked("NC"), "is no chord; a locked rest is {\"index\", \"type\": \"rest\"}, without \"symbol\""},
        // Read as written: nothing to hint.
        {"parse_chord", {{"chord", " C7\u266D9 "}}, ""},
        {"document_command", inserted("C7\u266D9"), ""},
        {"document_command", generated({{"original", "Bb7"}, {"symbol", "B\u266D7"}}), ""},  // "original" is read first
        {"generate_local_progression", locked("Bb7"), ""},
        {"generate_local_progression", locked("Db "), ""},
        // No chord even written otherwise: nothing to suggest.
        {"parse_chord", {{"chord", "C maxj7"}}, ""},
        {"parse_chord", {{"chord", "\uFF28"}}, ""},
        {"document_command", edit({{"type", "insert"}, {"index", 0}, {"slot", {{"type", "rest"}, {"chord", {{"original", "N.C."}}}}}}), ""},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.message.dump());
        std::vector<std::string> const hints = requestHints(c.type, c.message);
        // An empty hint means the request must draw no hint of any kind.
        if (c.hint.empty()) {
            EXPECT_TRUE(hints.empty()) << joined(hints);
            continue;
        }
        // There must be exactly one hint, so a slip reported twice fails. ASSERT stops the case
        // before hints[0] is read from an empty vector.
        ASSERT_EQ(hints.size(), 1u) << joined(hints);
        EXPECT_NE(hints[0].find(c.hint), std::string::npos) << hints[0];
    }
}

// Each progression text is sent both as replace_progression_text and as the input of a restored
// project snapshot, and the hints must match the listed words in order.
TEST(DriverNearMisses, ProgressionTextWordsThatAreNoChord) {
    struct Case {
        std::string text;
        std::vector<std::string> words;  // the words hinted, in order
        char const* why;
    };
    std::string const roman = "is a Roman numeral; Roman numerals are output only";
    std::string const rest = "is no chord; a rest is `r`";
    std::string const split = "is no chord: the blank before it splits";
    std::string const spelling = "the engine does not read; write ";
    // Maps the case's key to the wording it expects. Any key other than roman, rest or split gives
    // the spelling wording; cases with no words never call it.
    auto const said = [&](std::string const& why) {
        return why == "roman" ? roman : why == "rest" ? rest : why == "split" ? split : spelling;
    };
    // Not every rest spelling is hinted: in the third case "r" and "R" draw nothing, while NC,
    // N.C, n.c., N/C and rest each draw one. "%" and a bar line draw none either.
    Case const cases[] = {
        {"ii7 V7 Imaj7", {"ii7", "V7", "Imaj7"}, "roman"},
        {"C | Am | N.C. | G7", {"N.C."}, "rest"},
        {"C,NC,N.C,n.c.,N/C,rest,r,R", {"NC", "N.C", "n.c.", "N/C", "rest"}, "rest"},
        {"Dm7 G7 Cmaj7 r % Bb7 Ab", {}, ""},
        {"Dm7 G7 C maj7 | C | 7 | G add9", {"maj7", "add9"}, "split"},  // a bar line between is no split
        {"\uFF23 \uFF21\uFF4D | B\u266D7", {"\uFF23", "\uFF21\uFF4D", "B\u266D7"}, "spelling"},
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
            // The snapshot is sent without the "baseRevision" that command puts into its message.
            if (std::string(type) == "restore_project_snapshot") message.erase("baseRevision");
            std::vector<std::string> const hints = requestHints("document_command", message);
            // One hint per listed word. ASSERT keeps c.words[i] in range in the loop below.
            ASSERT_EQ(hints.size(), c.words.size()) << joined(hints);
            for (std::size_t i = 0; i < hints.size(); ++i) {
                // Finds the quoted word followed by a blank. The wording is searched from that
                // position on, so it must belong to this word.
                std::size_t const word = hints[i].find("\"" + c.words[i] + "\" ");
                ASSERT_NE(word, std::string::npos) << hints[i];
                EXPECT_NE(hints[i].find(said(c.why), word), std::string::npos) << hints[i];
                // rfind at position 0 is a starts-with check: each hint must open with
                // "document_command" and the command type it came from.
                EXPECT_EQ(hints[i].rfind(std::string("document_command ") + type, 0), 0u) << hints[i];
            }
        }
    }
}

#endif

}  // namespace
