/*
 * Tests how UserSettingsSection is built from the validated user settings object and written back.
 * Only spellingPreference, simplifyAccidentals and midiTriggersUseRhythm are kept; other keys are
 * ignored. Any non-object input, or any of the three that is missing or has the wrong type, fails
 * with the fixed kInvalid message rather than a json exception kind.
 */
#include "tonquill/document/user_settings_section.hpp"

#include <gtest/gtest.h>

#include "codec_test_support.hpp"

namespace tonquill {
namespace {

using testing::outcomeOf;
using testing::parse;

// outcomeOf yields this text when the read fails, so it is compared as the outcome.
constexpr char kInvalid[] = "DocumentSession requires validated user settings";

TEST(UserSettingsSection, BuildsFromValidatedSettings) {
    struct Case {
        char const* input;
        char const* expected;  // compact dump of the section, or the failure
    };
    // The types are strict: 1 and "true" are refused as booleans, and null is refused as the
    // spelling. Any string passes as the spelling, as "natural" and "fifths" show.
    Case const cases[] = {
        {R"({"spellingPreference":"sharps","simplifyAccidentals":false,"midiTriggersUseRhythm":true})",
         R"({"midiTriggersUseRhythm":true,"simplifyAccidentals":false,"spellingPreference":"sharps"})"},
        // Other settings are ignored; the spelling text is not checked here.
        {R"({"spellingPreference":"natural","simplifyAccidentals":true,"midiTriggersUseRhythm":false,)"
         R"("popOutScale":1.5,"theme":"dark"})",
         R"({"midiTriggersUseRhythm":false,"simplifyAccidentals":true,"spellingPreference":"natural"})"},
        {R"({"spellingPreference":"fifths","simplifyAccidentals":1,"midiTriggersUseRhythm":true})", kInvalid},
        {R"({"spellingPreference":"fifths","simplifyAccidentals":true})", kInvalid},
        {R"({"spellingPreference":null,"simplifyAccidentals":true,"midiTriggersUseRhythm":true})", kInvalid},
        {R"({"spellingPreference":"fifths","simplifyAccidentals":true,"midiTriggersUseRhythm":"true"})", kInvalid},
        {"[]", kInvalid},
        {"null", kInvalid},
        {R"("fifths")", kInvalid},
    };
    for (Case const& c : cases) {
        std::string written;
        std::string const outcome =
            outcomeOf([&] { written = userSettingsToJson(userSettingsFromJson(parse(c.input))).dump(); });
        EXPECT_EQ(outcome == testing::kOk ? written : outcome, c.expected) << c.input;
    }
}

TEST(UserSettingsSection, RoundTripsEqual) {
    // Both booleans are false here, so the round trip checks that false survives alongside a
    // different spelling.
    UserSettingsSection const settings{"flats", false, false};
    EXPECT_EQ(userSettingsFromJson(userSettingsToJson(settings)), settings);
}

}  // namespace
}  // namespace tonquill
