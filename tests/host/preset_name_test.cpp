/*
 * Checks two preset-name and preset-ID helpers against fixed tables, each with expected outputs.
 * canonicalPresetName trims surrounding whitespace, checks UTF-8, control characters and length,
 * and throws std::runtime_error when a name is refused. The ID helpers format 16 bytes as a
 * version-4 style ID, validate ID and revision strings, and draw random IDs. Each table row is
 * checked on its own, and the input is streamed into the failure output.
 */
#include "tonquill/host/preset_name.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <set>
#include <string>

#include "tonquill/host/preset_id.hpp"

namespace tonquill::host {
namespace {

// Success gets a "= " prefix so an accepted name can never be mistaken for an error text; failures
// give the exception's message unchanged. Exceptions of other types propagate and fail the test.
std::string canonicalOrFailure(std::string const& name) {
    try {
        // The label appears only in the empty and length messages; the UTF-8 and control messages
        // carry no label.
        return "= " + canonicalPresetName(name, "Rhythm preset");
    } catch (std::runtime_error const& error) {
        return error.what();
    }
}

// A count of zero or less gives an empty string.
std::string repeated(std::string const& piece, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += piece;
    return text;
}

TEST(CanonicalPresetName, TrimsAndChecksStrictly) {
    std::string const notUtf8 = "Preset name is not valid UTF-8";
    std::string const control = "Preset name cannot contain control characters";
    // The length limit counts decoded characters, not bytes: 60 two-byte pairs plus four letters
    // is 64 characters in 124 bytes and passes, while 65 pairs fail. Surrounding spaces are
    // trimmed before counting.
    std::string const length = "Rhythm preset name must contain 1 to 64 characters";
    struct Case {
        std::string name;
        std::string expected;
    };
    Case const cases[] = {
        {"Groove", "= Groove"},
        {"  Half time \r\n", "= Half time"},
        {"\tA  B\t", "= A  B"},
        {"", "Rhythm preset name must not be empty"},
        {" \t\r\n", "Rhythm preset name must not be empty"},
        {"a\tb", control},
        {"a\x7f", control},
        {"a\x1f", control},
        {"\xC2\x85", control},                  // U+0085
        {"\xC2\x9F", control},                  // U+009F
        {"\xC2\xA0x", "= \xC2\xA0x"},           // U+00A0 is not a control character
        {"\xF0\x9F\x8E\xB5", "= \xF0\x9F\x8E\xB5"},
        {"\x80", notUtf8},
        {"a\xC3", notUtf8},                     // cut off
        {"\xC3\x28", notUtf8},                  // bad continuation
        {"\xC0\xAF", notUtf8},                  // overlong '/'
        {"\xE0\x80\xAF", notUtf8},              // overlong
        {"\xF0\x80\x80\xAF", notUtf8},          // overlong
        {"\xED\xA0\x80", notUtf8},              // surrogate
        {"\xF4\x90\x80\x80", notUtf8},          // above U+10FFFF
        {"\xF8\x88\x80\x80\x80", notUtf8},
        {"a\tb\xC3", notUtf8},                 // the whole name is decoded before controls count
        {"\x80\x01", notUtf8},
        {"\x01\xC2\x85\xED\xA0\x80", notUtf8},
        {repeated("a", 64), "= " + repeated("a", 64)},
        {repeated("\xC3\xA9", 60) + "abcd", "= " + repeated("\xC3\xA9", 60) + "abcd"},
        {repeated("\xC3\xA9", 65), length},
        {" " + repeated("a", 64) + " ", "= " + repeated("a", 64)},
        {repeated("a", 65), length},
    };
    for (auto const& c : cases) EXPECT_EQ(canonicalOrFailure(c.name), c.expected) << c.name;
}

TEST(PresetId, FormsAndGeneration) {
    std::array<std::uint8_t, 16> ones{};
    ones.fill(0xFF);
    // With every bit set, the third group still starts with 4 and the fourth with b. With all
    // zeros they become 4 and 8, so the version and variant bits are forced whatever the input.
    EXPECT_EQ(presetIdFromBytes(ones), "ffffffff-ffff-4fff-bfff-ffffffffffff");
    EXPECT_EQ(presetIdFromBytes({}), "00000000-0000-4000-8000-000000000000");

    struct Case {
        char const* text;
        bool valid;
    };
    // Only lowercase hex in 8-4-4-4-12 groups is valid, with version digit 4. The fourth group may
    // start with 8 or b but not c.
    Case const ids[] = {
        {"01234567-89ab-4def-8123-456789abcdef", true},  {"01234567-89ab-4def-b123-456789abcdef", true},
        {"01234567-89AB-4def-8123-456789abcdef", false}, {"01234567-89ab-3def-8123-456789abcdef", false},
        {"01234567-89ab-4def-c123-456789abcdef", false}, {"01234567-89ab-4def-8123-456789abcde", false},
        {"0123456789ab-4def-8123-456789abcdef0", false}, {"01234567-89ab-4deg-8123-456789abcdef", false},
    };
    for (auto const& c : ids) EXPECT_EQ(isValidPresetId(c.text), c.valid) << c.text;

    // A revision must be exactly 64 lowercase hex digits; uppercase, 63, 65 or a non-hex digit are
    // refused.
    std::string const revision(64, 'a');
    EXPECT_TRUE(isValidPresetRevision(revision));
    EXPECT_TRUE(isValidPresetRevision(std::string(64, '0')));
    EXPECT_FALSE(isValidPresetRevision(std::string(64, 'A')));
    EXPECT_FALSE(isValidPresetRevision(std::string(63, 'a')));
    EXPECT_FALSE(isValidPresetRevision(std::string(65, 'a')));
    EXPECT_FALSE(isValidPresetRevision(std::string(63, 'a') + "g"));

    // A repeat among the 200 draws would shrink the set below 200.
    std::set<std::string> drawn;
    for (int i = 0; i < 200; ++i) {
        std::string id = randomPresetId();
        EXPECT_TRUE(isValidPresetId(id)) << id;
        drawn.insert(std::move(id));
    }
    EXPECT_EQ(drawn.size(), 200u);
}

}  // namespace
}  // namespace tonquill::host
