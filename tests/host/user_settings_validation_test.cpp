/*
 * Checks the settings contract and its validators: the twenty-four keys and their defaults, and
 * the per-key rules for enums, booleans, byte-limited strings, numbers, MIDI mappings, randomize
 * objects and window geometry. It also checks whole-object validation that either fills or
 * requires keys, plus octave parsing, keyswitch conflicts and the search for a free keyswitch
 * octave. The validators report failure by throwing std::runtime_error, and the helpers turn that
 * into its message, or "" on success, so table cases can compare strings.
 */
#include "tonquill/host/user_settings_validation.hpp"

#include <gtest/gtest.h>

#include <string>

#include "tonquill/host/user_settings_contract.hpp"

namespace tonquill::host {
namespace {

using nlohmann::json;

// The message validateUserSetting throws, or "" when the value passes.
std::string settingFailure(std::string const& key, json const& value) {
    try {
        validateUserSetting(key, value);
    } catch (std::runtime_error const& error) {
        return error.what();
    }
    return "";
}

// fillMissing decides whether absent keys get their defaults or cause a missing-key error.
std::string settingsFailure(json const& settings, bool fillMissing) {
    try {
        validateUserSettings(settings, fillMissing);
    } catch (std::runtime_error const& error) {
        return error.what();
    }
    return "";
}

// The defaults object must match this literal exactly and must pass validation as it stands, with
// fillMissing off.
TEST(UserSettingsContract, ListsTwentyFourKeysWithTheirDefaults) {
    json const expected = json::parse(R"({
        "theme": "ableton-12", "spellingPreference": "fifths", "simplifyAccidentals": true,
        "pickerOrdering": "sequential", "clipPosition": "loop", "midiMappings": {},
        "previewOctave": "7", "gestureKeyswitchOctave": "6", "defaultChordWheelPage": "smart",
        "defaultKeyPageDiatonicExtension": 7, "defaultBootProgression": "Dm7 G7 Cmaj7 Am7",
        "localGenerationTemperature": 0.25, "chordLabelPriority": "symbol", "defaultVelocity": 100,
        "chordBlockSubsection": "intervals", "previewOnHover": true, "midiTriggersUseRhythm": true,
        "clipDestination": "arrangement", "pickerShuffleMode": false, "pickerCollapseMode": false,
        "pickerMoreMergeVariants": true,
        "gestureRandomize": {"scope": "slot", "order": true, "velocity": false, "keepFirst": false, "keepLast": false},
        "patternRandomize": {"randomizeEvents": true, "perLane": true, "randomizeVelocities": true,
                             "resolution": 16, "velocityMinimum": 50, "velocityMaximum": 100},
        "externalWindowGeometry": null})");
    EXPECT_EQ(userSettingsDefaults(), expected);
    EXPECT_EQ(userSettingsContract().size(), 24u);
    // validateUserSettings returns the validated object, which here equals its input.
    EXPECT_EQ(validateUserSettings(expected, false), expected);
}

struct SettingCase {
    char const* key;
    char const* value;
    char const* failure;  // "" when the value passes
};

// Enum matching is exact and case-sensitive ("Flats" is refused), and a value of the wrong JSON
// type gets the same invalid-value message. For defaultKeyPageDiatonicExtension, 7.0 passes as a
// whole number, 5 is refused, and 4294967303 (2^32 + 7) is refused rather than narrowed to 7.
TEST(ValidateUserSetting, EnumsAcceptExactlyTheirValues) {
    SettingCase const cases[] = {
        {"theme", R"("ableton-12")", ""}, {"theme", R"("arctic")", ""}, {"theme", R"("deep-ocean")", ""},
        {"theme", R"("dark")", "Invalid value for theme"}, {"theme", "1", "Invalid value for theme"},
        {"spellingPreference", R"("flats")", ""}, {"spellingPreference", R"("sharps")", ""},
        {"spellingPreference", R"("Flats")", "Invalid value for spellingPreference"},
        {"pickerOrdering", R"("fourths")", ""}, {"pickerOrdering", R"("thirds")", "Invalid value for pickerOrdering"},
        {"clipPosition", R"("playhead")", ""}, {"clipPosition", "null", "Invalid value for clipPosition"},
        {"previewOctave", R"("-2")", ""}, {"previewOctave", R"("6")", ""},
        {"previewOctave", R"("1")", "Invalid value for previewOctave"},
        {"previewOctave", "7", "Invalid value for previewOctave"},
        {"gestureKeyswitchOctave", R"("8")", ""}, {"gestureKeyswitchOctave", R"("-1")", ""},
        {"gestureKeyswitchOctave", R"("9")", "Invalid value for gestureKeyswitchOctave"},
        {"defaultChordWheelPage", R"("key")", ""},
        {"defaultChordWheelPage", R"("keys")", "Invalid value for defaultChordWheelPage"},
        {"defaultKeyPageDiatonicExtension", "3", ""}, {"defaultKeyPageDiatonicExtension", "7.0", ""},
        {"defaultKeyPageDiatonicExtension", "9", ""},
        {"defaultKeyPageDiatonicExtension", R"("7")", "Invalid value for defaultKeyPageDiatonicExtension"},
        {"defaultKeyPageDiatonicExtension", "5", "Invalid value for defaultKeyPageDiatonicExtension"},
        {"defaultKeyPageDiatonicExtension", "4294967303", "Invalid value for defaultKeyPageDiatonicExtension"},
        {"chordLabelPriority", R"("roman")", ""},
        {"chordLabelPriority", R"("both")", "Invalid value for chordLabelPriority"},
        {"chordBlockSubsection", R"("noteNames")", ""}, {"chordBlockSubsection", R"("gestureValues")", ""},
        {"chordBlockSubsection", R"("notes")", "Invalid value for chordBlockSubsection"},
        {"clipDestination", R"("session")", ""},
        {"clipDestination", R"("clip")", "Invalid value for clipDestination"},
    };
    // Each value is parsed from JSON text first, so null, numbers and strings reach the validator
    // as their JSON types.
    for (auto const& c : cases) EXPECT_EQ(settingFailure(c.key, json::parse(c.value)), c.failure) << c.key << c.value;
}

TEST(ValidateUserSetting, BooleansStringsAndNumbers) {
    // 4096 bytes is the longest accepted defaultBootProgression.
    std::string const longest(4096, 'a');
    // Booleans must be real JSON booleans, so 0, 1, "true" and null are refused. Temperature is
    // inclusive 0..1. defaultVelocity must be a whole number in 1..127, and unlike the extension
    // setting, 100.0 is refused. 2^32 + 100, the largest unsigned 64-bit value and the smallest
    // signed one are all refused.
    SettingCase const cases[] = {
        {"simplifyAccidentals", "false", ""}, {"simplifyAccidentals", "0", "simplifyAccidentals must be boolean"},
        {"previewOnHover", R"("true")", "previewOnHover must be boolean"},
        {"midiTriggersUseRhythm", "null", "midiTriggersUseRhythm must be boolean"},
        {"pickerShuffleMode", "true", ""}, {"pickerCollapseMode", "true", ""},
        {"pickerMoreMergeVariants", "1", "pickerMoreMergeVariants must be boolean"},
        {"defaultBootProgression", R"("C")", ""},
        {"defaultBootProgression", R"("")", "Invalid length for defaultBootProgression"},
        {"defaultBootProgression", "12", "defaultBootProgression must be a string"},
        {"localGenerationTemperature", "0", ""}, {"localGenerationTemperature", "1", ""},
        {"localGenerationTemperature", "0.5", ""},
        {"localGenerationTemperature", "1.5", "Invalid value for localGenerationTemperature"},
        {"localGenerationTemperature", "-0.01", "Invalid value for localGenerationTemperature"},
        {"localGenerationTemperature", R"("0.5")", "localGenerationTemperature must be numeric"},
        {"defaultVelocity", "1", ""}, {"defaultVelocity", "127", ""}, {"defaultVelocity", "100", ""},
        {"defaultVelocity", "100.0", "Invalid value for defaultVelocity"},
        {"defaultVelocity", "128", "Invalid value for defaultVelocity"},
        {"defaultVelocity", "0", "Invalid value for defaultVelocity"},
        {"defaultVelocity", "4294967396", "Invalid value for defaultVelocity"},
        {"defaultVelocity", "18446744073709551615", "Invalid value for defaultVelocity"},
        {"defaultVelocity", "-9223372036854775808", "Invalid value for defaultVelocity"},
        {"defaultVelocity", "true", "defaultVelocity must be numeric"},
        {"colour", R"("red")", "Unknown user setting key: colour"},
    };
    for (auto const& c : cases) EXPECT_EQ(settingFailure(c.key, json::parse(c.value)), c.failure) << c.key << c.value;

    // Exactly 4096 bytes passes, and one more byte fails.
    EXPECT_EQ(settingFailure("defaultBootProgression", longest), "");
    EXPECT_EQ(settingFailure("defaultBootProgression", longest + "a"), "Invalid length for defaultBootProgression");
    // Bytes, not characters: 2049 two-byte characters are 4098 bytes.
    std::string wide;
    for (int i = 0; i < 2049; ++i) wide += "\xC3\xA9";
    EXPECT_EQ(settingFailure("defaultBootProgression", wide), "Invalid length for defaultBootProgression");
    // NaN and infinity cannot appear in JSON text, so they are built directly and must still fail
    // the range check.
    EXPECT_EQ(settingFailure("localGenerationTemperature", std::numeric_limits<double>::quiet_NaN()),
              "Invalid value for localGenerationTemperature");
    EXPECT_EQ(settingFailure("localGenerationTemperature", std::numeric_limits<double>::infinity()),
              "Invalid value for localGenerationTemperature");
}

TEST(ValidateUserSetting, MidiMappings) {
    // Only a known set of commands is accepted. The same number used as a note and as a cc does
    // not conflict, but two commands on the same note do. Each entry needs exactly type and value,
    // type must be note or cc, and value must be an integer, so 60.0 and "60" are refused.
    SettingCase const cases[] = {
        {"midiMappings", "{}", ""},
        {"midiMappings", R"({"nav_prev": {"type": "note", "value": 0}, "nav_next": {"type": "cc", "value": 127}})", ""},
        {"midiMappings", R"({"tab_prev": {"type": "note", "value": 60}, "tab_next": {"type": "cc", "value": 60}})", ""},
        {"midiMappings", R"({"regenerate_progression": {"type": "note", "value": 5}})", ""},
        {"midiMappings", "[]", "midiMappings must be an object"},
        {"midiMappings", R"({"play": {"type": "note", "value": 1}})", "Unknown MIDI mapping command: play"},
        {"midiMappings", R"({"nav_prev": {"type": "note"}})", "MIDI mapping must contain exactly type and value"},
        {"midiMappings", R"({"nav_prev": {"type": "note", "value": 1, "channel": 1}})",
         "MIDI mapping must contain exactly type and value"},
        {"midiMappings", R"({"nav_prev": {"type": "pc", "value": 1}})", "MIDI mapping has invalid type or value"},
        {"midiMappings", R"({"nav_prev": {"type": "note", "value": 60.0}})", "MIDI mapping has invalid type or value"},
        {"midiMappings", R"({"nav_prev": {"type": "note", "value": "60"}})", "MIDI mapping has invalid type or value"},
        {"midiMappings", R"({"nav_prev": {"type": "note", "value": -1}})", "MIDI mapping value must be 0..127"},
        {"midiMappings", R"({"nav_prev": {"type": "note", "value": 128}})", "MIDI mapping value must be 0..127"},
        // 2^32 + 60 and 2^64 - 4 are refused, never narrowed to 60.
        {"midiMappings", R"({"nav_prev": {"type": "note", "value": 4294967356}})", "MIDI mapping value must be 0..127"},
        {"midiMappings", R"({"nav_prev": {"type": "cc", "value": 18446744073709551612}})",
         "MIDI mapping value must be 0..127"},
        {"midiMappings", R"({"nav_prev": {"type": "note", "value": 60}, "nav_next": {"type": "note", "value": 60}})",
         "Conflicting MIDI mappings"},
    };
    for (auto const& c : cases) EXPECT_EQ(settingFailure(c.key, json::parse(c.value)), c.failure) << c.value;

    // Up to the bound the first unknown command is named; beyond it the size is refused first,
    // and checkUserSettingSize says the same before the value is copied anywhere.
    json many = json::object();
    // Fills the map up to exactly kMaxMidiMappingEntries with unknown command names, starting at
    // x1000.
    for (std::size_t i = 0; i < kMaxMidiMappingEntries; ++i) {
        many["x" + std::to_string(1000 + i)] = {{"type", "note"}, {"value", 1}};
    }
    // At the bound, validation goes on to the commands and names the first key in object order,
    // which is x1000.
    EXPECT_EQ(settingFailure("midiMappings", many), "Unknown MIDI mapping command: x1000");
    EXPECT_NO_THROW(checkUserSettingSize("midiMappings", many));
    many["x9999"] = {{"type", "note"}, {"value", 1}};
    // One entry past the bound trips the size check first, and the message gives that bound as 64.
    EXPECT_EQ(settingFailure("midiMappings", many), "midiMappings holds more than 64 entries");
    EXPECT_THROW(checkUserSettingSize("midiMappings", many), std::runtime_error);
    // The size check applies only to midiMappings; the same object under another key passes it.
    EXPECT_NO_THROW(checkUserSettingSize("defaultBootProgression", many));
}

TEST(ValidateUserSetting, RandomizeSettings) {
    char const* const gesture = "Invalid gesture randomize setting for gestureRandomize";
    char const* const pattern = "Invalid pattern randomize setting for patternRandomize";
    // gestureRandomize scope "all" and "slot" pass and "page" fails, and all four flags must be
    // present as booleans. For patternRandomize, resolutions 4, 8 and 16 pass while 12 and 16.0
    // fail, and the velocities must satisfy 1 <= minimum <= maximum <= 100.
    SettingCase const cases[] = {
        {"gestureRandomize", R"({"scope":"all","order":false,"velocity":true,"keepFirst":true,"keepLast":true})", ""},
        {"gestureRandomize", R"({"scope":"page","order":false,"velocity":true,"keepFirst":true,"keepLast":true})",
         gesture},
        {"gestureRandomize", R"({"scope":"slot","order":1,"velocity":true,"keepFirst":true,"keepLast":true})", gesture},
        {"gestureRandomize", R"({"scope":"slot","order":true,"velocity":true,"keepFirst":true})", gesture},
        {"gestureRandomize", "null", gesture},
        {"patternRandomize", R"({"randomizeEvents":false,"perLane":false,"randomizeVelocities":false,
                                 "resolution":4,"velocityMinimum":1,"velocityMaximum":1})", ""},
        {"patternRandomize", R"({"randomizeEvents":true,"perLane":true,"randomizeVelocities":true,
                                 "resolution":8,"velocityMinimum":100,"velocityMaximum":100})", ""},
        {"patternRandomize", R"({"randomizeEvents":true,"perLane":true,"randomizeVelocities":true,
                                 "resolution":12,"velocityMinimum":50,"velocityMaximum":100})", pattern},
        {"patternRandomize", R"({"randomizeEvents":true,"perLane":true,"randomizeVelocities":true,
                                 "resolution":16,"velocityMinimum":60,"velocityMaximum":50})", pattern},
        {"patternRandomize", R"({"randomizeEvents":true,"perLane":true,"randomizeVelocities":true,
                                 "resolution":16,"velocityMinimum":0,"velocityMaximum":50})", pattern},
        {"patternRandomize", R"({"randomizeEvents":true,"perLane":true,"randomizeVelocities":true,
                                 "resolution":16,"velocityMinimum":50,"velocityMaximum":101})", pattern},
        {"patternRandomize", R"({"randomizeEvents":true,"perLane":true,"randomizeVelocities":true,
                                 "resolution":16.0,"velocityMinimum":50,"velocityMaximum":100})", pattern},
        {"patternRandomize", R"({"randomizeEvents":1,"perLane":true,"randomizeVelocities":true,
                                 "resolution":16,"velocityMinimum":50,"velocityMaximum":100})", pattern},
        // 2^32 + 16, 2^32 + 50 and -2^32 + 100 must not narrow into range.
        {"patternRandomize", R"({"randomizeEvents":true,"perLane":true,"randomizeVelocities":true,
                                 "resolution":4294967312,"velocityMinimum":50,"velocityMaximum":100})", pattern},
        {"patternRandomize", R"({"randomizeEvents":true,"perLane":true,"randomizeVelocities":true,
                                 "resolution":16,"velocityMinimum":4294967346,"velocityMaximum":100})", pattern},
        {"patternRandomize", R"({"randomizeEvents":true,"perLane":true,"randomizeVelocities":true,
                                 "resolution":16,"velocityMinimum":50,"velocityMaximum":-4294967196})", pattern},
    };
    for (auto const& c : cases) EXPECT_EQ(settingFailure(c.key, json::parse(c.value)), c.failure) << c.value;
}

TEST(ValidateUserSetting, WindowGeometry) {
    char const* const shape = "externalWindowGeometry must be null or contain exactly widthScale and heightScale";
    char const* const range = "Invalid external window geometry for externalWindowGeometry";
    // A wrong shape or a non-numeric field gets the shape message before any range check runs.
    // Among the range cases, widthScale 32767 passes while 32768 and 0.5 fail, and heightScale 2.6
    // fails.
    SettingCase const cases[] = {
        {"externalWindowGeometry", "null", ""},
        {"externalWindowGeometry", R"({"widthScale": 1, "heightScale": 1})", ""},
        {"externalWindowGeometry", R"({"widthScale": 32767, "heightScale": 2.5})", ""},
        {"externalWindowGeometry", R"({"widthScale": 1, "heightScale": 1.5})", range},
        {"externalWindowGeometry", R"({"widthScale": 3, "heightScale": 2.6})", range},
        {"externalWindowGeometry", R"({"widthScale": 0.5, "heightScale": 0.5})", range},
        {"externalWindowGeometry", R"({"widthScale": 32768, "heightScale": 2})", range},
        {"externalWindowGeometry", R"({"widthScale": 1, "heightScale": 1, "x": 0})", shape},
        {"externalWindowGeometry", R"({"widthScale": "1", "heightScale": 1})", shape},
        {"externalWindowGeometry", "[]", shape},
    };
    for (auto const& c : cases) EXPECT_EQ(settingFailure(c.key, json::parse(c.value)), c.failure) << c.value;
}

TEST(ValidateUserSettings, FillsOrRequiresKeysAndReportsUnknownKeysFirst) {
    json settings = userSettingsDefaults();
    settings.erase("theme");
    // Without filling, the first missing key is named in the error.
    EXPECT_EQ(settingsFailure(settings, false), "User settings missing required key: theme");
    // With filling, the missing key gets its default.
    EXPECT_EQ(validateUserSettings(settings, true).at("theme"), "ableton-12");
    settings["zzz"] = 1;
    settings["defaultVelocity"] = 500;
    // The unknown key is reported even though defaultVelocity 500 is also invalid, so key checks
    // run before value checks.
    EXPECT_EQ(settingsFailure(settings, true), "Unknown user setting key: zzz");
    EXPECT_EQ(settingsFailure(json::array(), true), "User settings must be a JSON object");
}

TEST(Keyswitch, ConflictsWithTriggerRangeAndLearnedNotes) {
    char const* const conflict = "Gesture keyswitch range conflicts with the trigger range or a learned note command";
    // Keyswitch "8" sits one octave above the default previewOctave "7" and still conflicts, which
    // matches the comment below saying the trigger notes take two octaves.
    json settings = userSettingsDefaults();
    settings["gestureKeyswitchOctave"] = "8";
    EXPECT_EQ(settingsFailure(settings, false), conflict);
    settings["gestureKeyswitchOctave"] = "6";
    // Octave 6 starts at note 96, so a learned note 96 collides with it; a cc with the same number
    // does not.
    settings["midiMappings"] = {{"nav_prev", {{"type", "note"}, {"value", 96}}}};
    EXPECT_EQ(settingsFailure(settings, false), conflict);
    settings["midiMappings"] = {{"nav_prev", {{"type", "cc"}, {"value", 96}}}};
    EXPECT_EQ(settingsFailure(settings, false), "");
    // Octaves map to MIDI note numbers as (octave + 2) * 12, so "-2" gives 0, "3" gives 60 and "8"
    // gives 120.
    EXPECT_EQ(parseOctaveSetting("-2", "previewOctave"), 0);
    EXPECT_EQ(parseOctaveSetting("3", "previewOctave"), 60);
    EXPECT_EQ(parseOctaveSetting("8", "previewOctave"), 120);
    // The octave must be a JSON string; a plain number 7, the out-of-range "9" and the trailing
    // characters in "3x" all throw.
    EXPECT_THROW(parseOctaveSetting(7, "previewOctave"), std::runtime_error);
    EXPECT_THROW(parseOctaveSetting("9", "previewOctave"), std::runtime_error);
    EXPECT_THROW(parseOctaveSetting("3x", "previewOctave"), std::runtime_error);
}

TEST(Keyswitch, SearchTakesTheFirstFreeOctave) {
    struct Case {
        char const* previewOctave;
        char const* mappings;
        char const* expected;
    };
    // With previewOctave "6" taking octaves 6 and 7, the search picks "5". When note 84 (octave 5)
    // is also learned, it falls to "4", and note 48 (octave 2) does not matter. Note 100 lies in
    // octave 6, so with previewOctave "7" the result is also "5".
    Case const cases[] = {
        {"-2", "{}", "6"}, {"-1", "{}", "6"}, {"0", "{}", "6"}, {"7", "{}", "6"}, {"6", "{}", "5"},
        {"7", R"({"nav_prev": {"type": "note", "value": 100}})", "5"},
        {"6", R"({"nav_prev": {"type": "note", "value": 84}, "nav_next": {"type": "note", "value": 48}})", "4"},
    };
    for (auto const& c : cases) {
        json settings = userSettingsDefaults();
        settings["previewOctave"] = c.previewOctave;
        settings["midiMappings"] = json::parse(c.mappings);
        EXPECT_EQ(findFreeKeyswitchOctave(settings), c.expected) << c.previewOctave << c.mappings;
    }
    // At most seven of the eleven octaves can be taken (two by the trigger notes, five by
    // learned notes), so the search always finds one for valid settings.
    json full = userSettingsDefaults();
    // previewOctave "-2" takes octaves -2 and -1, and the learned notes below take octaves 0, 2,
    // 4, 6 and 8, which leaves 5 free.
    full["previewOctave"] = "-2";
    full["midiMappings"] = json::object();
    char const* const commands[] = {"nav_prev", "nav_next", "tab_prev", "tab_next", "regenerate_progression"};
    int const notes[] = {24, 48, 72, 96, 120};
    for (int i = 0; i < 5; ++i) full["midiMappings"][commands[i]] = {{"type", "note"}, {"value", notes[i]}};
    // Octave 6 is taken by note 96, so the search falls to 5.
    EXPECT_EQ(findFreeKeyswitchOctave(full), "5");
}

}  // namespace
}  // namespace tonquill::host
