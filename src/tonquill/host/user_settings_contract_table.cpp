/*
 * Holds the user-settings contract as one raw JSON text, a map from each setting key to an entry
 * whose "type" chooses the check that validateUserSetting applies and whose other fields that
 * check reads. Each entry carries a "default" that the defaults are built from.
 */
#include "tonquill/host/user_settings_contract.hpp"

namespace tonquill::host {

// Each entry's extra fields must match its type, because validation reads them with at() and
// throws when one is missing: "values" for enum, "minLength" and "maxLength" for string, "minimum"
// and "maximum" for number, and the three scale bounds for externalWindowGeometry. Enum values are
// compared as JSON values, so defaultKeyPageDiatonicExtension accepts 7 but not "7". The two
// octave defaults agree with each other: "7" gives trigger notes 108..124 and "6" gives keyswitch
// notes 96..103, which do not overlap. A "type" outside the handled set fails every value given
// for that key.
char const kUserSettingsContractJson[] = R"json({
  "theme": {"type": "enum", "default": "ableton-12", "values": ["ableton-12", "arctic", "deep-ocean"]},
  "spellingPreference": {"type": "enum", "default": "fifths", "values": ["fifths", "flats", "sharps"]},
  "simplifyAccidentals": {"type": "boolean", "default": true},
  "pickerOrdering": {"type": "enum", "default": "sequential", "values": ["sequential", "fifths", "fourths"]},
  "clipPosition": {"type": "enum", "default": "loop", "values": ["playhead", "loop"]},
  "midiMappings": {"type": "midiMappings", "default": {}},
  "previewOctave": {"type": "enum", "default": "7", "values": ["-2", "-1", "0", "6", "7"]},
  "gestureKeyswitchOctave": {"type": "enum", "default": "6", "values": ["-2", "-1", "0", "1", "2", "3", "4", "5", "6", "7", "8"]},
  "defaultChordWheelPage": {"type": "enum", "default": "smart", "values": ["smart", "key"]},
  "defaultKeyPageDiatonicExtension": {"type": "enum", "default": 7, "values": [3, 7, 9]},
  "defaultBootProgression": {"type": "string", "default": "Dm7 G7 Cmaj7 Am7", "minLength": 1, "maxLength": 4096},
  "localGenerationTemperature": {"type": "number", "default": 0.25, "minimum": 0, "maximum": 1},
  "chordLabelPriority": {"type": "enum", "default": "symbol", "values": ["symbol", "roman"]},
  "defaultVelocity": {"type": "number", "default": 100, "minimum": 1, "maximum": 127, "integer": true},
  "chordBlockSubsection": {"type": "enum", "default": "intervals", "values": ["noteNames", "intervals", "gestureValues"]},
  "previewOnHover": {"type": "boolean", "default": true},
  "midiTriggersUseRhythm": {"type": "boolean", "default": true},
  "clipDestination": {"type": "enum", "default": "arrangement", "values": ["arrangement", "session"]},
  "pickerShuffleMode": {"type": "boolean", "default": false},
  "pickerCollapseMode": {"type": "boolean", "default": false},
  "pickerMoreMergeVariants": {"type": "boolean", "default": true},
  "gestureRandomize": {"type": "gestureRandomize", "default": {"scope": "slot", "order": true, "velocity": false, "keepFirst": false, "keepLast": false}},
  "patternRandomize": {"type": "patternRandomize", "default": {"randomizeEvents": true, "perLane": true, "randomizeVelocities": true, "resolution": 16, "velocityMinimum": 50, "velocityMaximum": 100}},
  "externalWindowGeometry": {"type": "externalWindowGeometry", "default": null, "minimumScale": 1, "maximumScale": 2.5, "maximumWidthScale": 32767}
})json";

}  // namespace tonquill::host
