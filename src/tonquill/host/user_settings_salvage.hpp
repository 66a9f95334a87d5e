// What can be kept of a settings file that is a JSON object but does not load as it is (an
// unknown key written by a newer version, one value out of range): the defaults overlaid with
// every entry that still validates, so one bad entry does not cost every other setting.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace tonquill::host {

struct SalvagedUserSettings {
    nlohmann::json settings;               // complete and validated, as a load gives them
    std::vector<std::string> droppedKeys;  // the file's keys not kept, in byte order
};

// `source` must be a JSON object. Earlier versions' keys are migrated as a load does, except that
// a "showIntervals" that a load refuses (beside "chordBlockSubsection", or not a boolean) is
// dropped. Every other entry is kept when the contract knows its key and its value validates
// alone. Kept entries that conflict across keys (the gesture keyswitch notes against the trigger
// notes and learned note commands) give way in a fixed order: "gestureKeyswitchOctave" first
// (a free octave is then chosen as for a file without one), then "midiMappings", then
// "previewOctave", until the whole validates.
SalvagedUserSettings salvageUserSettingsObject(nlohmann::json const& source);

}  // namespace tonquill::host
