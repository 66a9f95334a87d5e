// The driver's table of the members the engine reads is kept true to docs/requests.md: every
// member it knows is named in the section of its request, command, edit, operation or action, the
// member tables of the core requests name no member it lacks, and the lists of commands, slot
// edits, render operations, preset actions, genres and setting keys are the same on both sides.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "driver_run_support.hpp"

#ifdef TONQUILL_RUN_HINTS
#include "request_hints.hpp"
#include "request_members.hpp"
#include "tonquill/generation/local/generation_output.hpp"
#include "tonquill/host/user_settings_contract.hpp"
#endif

namespace {

#ifdef TONQUILL_RUN_HINTS

using tonquill::run::closedSet;
using tonquill::run::findMemberRow;
using tonquill::run::MemberRow;
using tonquill::run::MemberUnit;
using tonquill::run::memberTable;
using tonquill::run::rowNames;

// Reads docs/requests.md once into a function-local static, so every section lookup below searches
// the same lines without reopening the file.
std::vector<std::string> const& reference() {
    static std::vector<std::string> const lines =
        tonquill::testing::fileLines(tonquill::testing::sourcePath("docs/requests.md"));
    return lines;
}

// The cast to unsigned char keeps std::isalnum defined for bytes above 127; the underscore counts
// as a word character so that snake_case names stay whole.
bool isWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }

// Tries each occurrence in turn, so a later whole-word match is still found after earlier partial
// ones: "mode" fails inside "modeName" because 'N' follows, but passes in "`mode`" because
// backticks are not word characters.
bool holdsWord(std::string const& text, std::string const& word) {
    for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
        bool const before = at == 0 || !isWordChar(text[at - 1]);
        bool const after = at + word.size() >= text.size() || !isWordChar(text[at + word.size()]);
        if (before && after) return true;
    }
    return false;
}

// A heading needs at least one '#' and then a space: "## Slot" gives 2, while "#tag" and a bare
// "###" give 0, so a line of only hashes is never taken for a heading.
std::size_t headingLevel(std::string const& line) {
    std::size_t level = 0;
    while (level < line.size() && line[level] == '#') ++level;
    return level > 0 && level < line.size() && line[level] == ' ' ? level : 0;
}

// The lines of the first section whose heading holds `word` (to the next heading of its level or above).
std::vector<std::string> section(std::string const& word) {
    // The first heading of any level that holds `word` wins. The heading itself is out[0], which
    // the member-table test relies on when it checks for "### ". Deeper subheadings stay inside
    // the section, and the section ends at the next heading of the same or a higher level.
    std::vector<std::string> const& lines = reference();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::size_t const level = headingLevel(lines[i]);
        if (level == 0 || !holdsWord(lines[i], word)) continue;
        std::vector<std::string> out{lines[i]};
        for (std::size_t j = i + 1; j < lines.size(); ++j) {
            std::size_t const next = headingLevel(lines[j]);
            if (next != 0 && next <= level) break;
            out.push_back(lines[j]);
        }
        return out;
    }
    return {};
}

// Each line gets its own newline, so a word ending one line and a word starting the next stay
// apart for holdsWord.
std::string joined(std::vector<std::string> const& lines) {
    std::string text;
    for (std::string const& line : lines) text += line + "\n";
    return text;
}

// The section a row of the table is documented in.
std::string sectionOf(MemberRow const& row) {
    // The clipboard and settings requests share one documented section each, so they search a
    // shared heading word. Every other request searches its own name, and several units share the
    // section of their family. The return after the switch is reached only for a value outside the
    // enum, and the test asserts it is not empty.
    switch (row.unit) {
        case MemberUnit::request:
            if (row.name == "read_clipboard" || row.name == "write_clipboard") return joined(section("Clipboard"));
            if (row.name == "get_user_settings" || row.name == "set_user_setting") return joined(section("settings"));
            return joined(section(std::string(row.name)));
        case MemberUnit::progressionSlot: return joined(section("generate_progression"));
        case MemberUnit::keyObject: return joined(section("Core"));
        case MemberUnit::commandEnvelope:
        case MemberUnit::command: return joined(section("Document"));
        case MemberUnit::slotEdit: return joined(section("Slot"));
        case MemberUnit::renderOperation: return joined(section("Render"));
        case MemberUnit::presetAction:
        case MemberUnit::gesturePresetAction: return joined(section("Preset"));
    }
    return "";
}

// Splits a markdown row on '|', skipping pipes escaped with a backslash, and drops any text before
// the first pipe or after the last. Each cell is trimmed of spaces, so "| `a` | b \| c |" gives
// {"`a`", "b \| c"}.
std::vector<std::string> cells(std::string const& row) {
    std::vector<std::string> out;
    std::size_t at = row.find('|');
    while (at != std::string::npos) {
        std::size_t next = row.find('|', at + 1);
        while (next != std::string::npos && row[next - 1] == '\\') next = row.find('|', next + 1);
        if (next == std::string::npos) break;
        std::string cell = row.substr(at + 1, next - at - 1);
        cell.erase(0, cell.find_first_not_of(' '));
        cell.erase(cell.find_last_not_of(' ') + 1);
        out.push_back(cell);
        at = next;
    }
    return out;
}

// The rows of the table whose header starts with `header`, as cells.
std::vector<std::vector<std::string>> tableRows(std::vector<std::string> const& lines, std::string const& header) {
    // The header is matched as a prefix at the start of a line. Starting at i + 2 skips the header
    // and its separator line, the rows run while lines start with '|', and only the first matching
    // table is read.
    std::vector<std::vector<std::string>> out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].rfind(header, 0) != 0) continue;
        for (std::size_t j = i + 2; j < lines.size() && lines[j].rfind("|", 0) == 0; ++j) out.push_back(cells(lines[j]));
        break;
    }
    return out;
}

// The first cells of that table, backticks removed.
std::vector<std::string> firstColumn(std::vector<std::string> const& lines, std::string const& header) {
    std::vector<std::string> out;
    for (std::vector<std::string> const& row : tableRows(lines, header)) {
        std::string cell = row.at(0);
        // Backticks are removed so that a documented "`name`" compares equal to the plain names of
        // the driver's table.
        cell.erase(std::remove(cell.begin(), cell.end(), '`'), cell.end());
        out.push_back(cell);
    }
    return out;
}

// Both overloads turn names into std::set<std::string>, so the comparisons ignore order and
// duplicates.
std::set<std::string> asSet(std::vector<std::string_view> const& names) { return {names.begin(), names.end()}; }
std::set<std::string> asSet(std::vector<std::string> const& names) { return {names.begin(), names.end()}; }

// Each row's name and each of its members must appear as a whole word in that row's section.
TEST(DriverMembersReference, EveryKnownMemberIsNamedInItsSection) {
    for (MemberRow const& row : memberTable()) {
        std::string const text = sectionOf(row);
        ASSERT_FALSE(text.empty()) << row.name;
        EXPECT_TRUE(holdsWord(text, std::string(row.name))) << row.name;
        for (std::string_view const member : tonquill::run::memberNames(row)) {
            EXPECT_TRUE(holdsWord(text, std::string(member))) << row.name << " reads " << member << ", not in its section";
        }
    }
}

TEST(DriverMembersReference, MemberTablesNameNoMemberTheDriverLacks) {
    std::size_t tables = 0;
    for (MemberRow const& row : memberTable()) {
        if (row.unit != MemberUnit::request) continue;
        std::vector<std::string> const lines = section(std::string(row.name));
        // Only core requests with a "### " heading of their own are checked. A row that matches no
        // heading yields an empty section and is skipped.
        if (lines.empty() || lines[0].rfind("### ", 0) != 0) continue;
        std::vector<std::string> const documented = firstColumn(lines, "| member |");
        if (!documented.empty()) ++tables;
        for (std::string cell : documented) {
            // "prevChords (or context)", "root, mode, minorScaleType"
            for (char& c : cell) {
                // Turning parentheses into commas makes alternatives separate names: "prevChords
                // (or context)" becomes "prevChords ,or context,". This splits into "prevChords ",
                // "or context" and a trailing empty piece, which yield "prevChords" and "context".
                if (c == '(' || c == ')') c = ',';
            }
            std::size_t start = 0;
            // Using <= lets the last piece be read even when the cell does not end in a comma.
            // Once start passes the end of the cell, the loop stops.
            while (start <= cell.size()) {
                std::size_t const end = std::min(cell.find(',', start), cell.size());
                std::string name = cell.substr(start, end - start);
                if (name.rfind(" or ", 0) == 0 || name.rfind("or ", 0) == 0) name = name.substr(name.find("or ") + 3);
                name.erase(0, name.find_first_not_of(' '));
                name.erase(name.find_last_not_of(' ') + 1);
                start = end + 1;
                // request_id belongs to the envelope that every request carries, not to any one
                // member table.
                if (name.empty() || name == "request_id") continue;
                // An exact count of 1 also fails when a documented name appears twice among the
                // row's members.
                EXPECT_EQ(std::count(row.members.begin(), row.members.end(), name), 1) << row.name << " documents " << name;
            }
        }
    }
    // Requiring at least six tables catches a change of header text that would otherwise leave the
    // loop above checking nothing.
    EXPECT_GE(tables, 6u);
}

TEST(DriverMembersReference, ListsMatchTheReference) {
    EXPECT_EQ(asSet(firstColumn(section("Document"), "| command | members")), asSet(rowNames(MemberUnit::command)));
    EXPECT_EQ(asSet(firstColumn(section("Slot"), "| edit `type` |")), asSet(rowNames(MemberUnit::slotEdit)));
    EXPECT_EQ(asSet(firstColumn(section("Render"), "| operation | members")), asSet(rowNames(MemberUnit::renderOperation)));
    EXPECT_EQ(asSet(firstColumn(section("Preset"), "| action | keys")), asSet(rowNames(MemberUnit::presetAction)));
    // The gesture preset actions must have the same names as the preset actions.
    EXPECT_EQ(asSet(rowNames(MemberUnit::gesturePresetAction)), asSet(rowNames(MemberUnit::presetAction)));

    // Each slot edit's members are those its row lists in backticks.
    for (std::vector<std::string> const& row : tableRows(section("Slot"), "| edit `type` |")) {
        ASSERT_GE(row.size(), 2u);
        std::set<std::string> named;
        // Each opening backtick is paired with the next one, and setting `at` to the closing
        // backtick makes the loop's +1 move past it. "`index`, `chord`" gives {index, chord}.
        for (std::size_t at = row[1].find('`'); at != std::string::npos; at = row[1].find('`', at + 1)) {
            std::size_t const end = row[1].find('`', at + 1);
            named.insert(row[1].substr(at + 1, end - at - 1));
            at = end;
        }
        MemberRow const* known = findMemberRow(MemberUnit::slotEdit, row[0]);
        ASSERT_NE(known, nullptr) << row[0];
        EXPECT_EQ(named, asSet(tonquill::run::memberNames(*known))) << row[0];
    }

    // The genres: the reference's list, each one a name generation knows.
    std::vector<std::string> genres;
    for (std::string const& line : section("generate_local_progression")) {
        // A bullet "- `abc`" keeps substr(3, 8 - 4), which is "abc": the prefix "- `" and the
        // closing backtick are dropped. The vector comparison below also holds the order to that
        // of closedSet.
        if (line.rfind("- `", 0) == 0) genres.push_back(line.substr(3, line.size() - 4));
    }
    EXPECT_EQ(genres, closedSet("genre"));
    // Each documented genre must already be the canonical spelling, so canonicalGenreName leaves
    // it unchanged.
    for (std::string const& genre : genres) EXPECT_EQ(tonquill::canonicalGenreName(genre), genre);

    // The settings the table of the reference lists are the settings contract's keys.
    std::set<std::string> keys;
    for (auto const& [key, entry] : tonquill::host::userSettingsContract().items()) keys.insert(key);
    std::set<std::string> documented;
    for (std::string cell : firstColumn(section("settings"), "| key | values")) {
        // A cell may list several keys separated by ", ". Stepping start by end + 2 moves past the
        // separator, so "a, b" gives a and b.
        for (std::size_t start = 0; start < cell.size();) {
            std::size_t const end = std::min(cell.find(", ", start), cell.size());
            documented.insert(cell.substr(start, end - start));
            start = end + 2;
        }
    }
    EXPECT_EQ(documented, keys);

    // The closed sets of the key members, as "Common members" states them.
    std::string const core = joined(section("Core"));
    for (char const* set : {"mode", "minorScaleType"}) {
        // Each value is searched for with its quotes, so it matches only as a quoted string in the
        // Core section and not as a bare word in the prose.
        for (std::string const& value : closedSet(set)) EXPECT_TRUE(holdsWord(core, "\"" + value + "\"")) << value;
    }
}

#endif

}  // namespace
