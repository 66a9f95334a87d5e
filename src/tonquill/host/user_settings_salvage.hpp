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
    // What of the file was not kept, and the randomize members that took their default for want
    // of one, in byte order.
    std::vector<std::string> droppedKeys;
};

// `source` must be a JSON object; it is taken apart, not copied. Earlier versions' keys are
// migrated as a load does, except that a "showIntervals" that a load refuses (beside
// "chordBlockSubsection", or not a boolean) is dropped. Every other entry is kept when the
// contract knows its key and its value validates alone. Of an entry that does not, what is valid
// inside it is kept: of "midiMappings" (at most 64 entries), in key order, each mapping that is
// valid and does not clash with one kept before it; of "gestureRandomize" and "patternRandomize",
// the defaults overlaid with each member valid on its own, when that whole validates (else the
// entry is dropped). A member dropped inside a kept entry, or missing from a kept randomize entry
// (it takes its default), is named key + "." + member ("midiMappings.someCommand",
// "gestureRandomize.velocity"); a dropped entry by its key. Kept entries that conflict across
// keys (the gesture keyswitch notes against the trigger notes and learned note commands) give
// way in a fixed order: "gestureKeyswitchOctave" first (a free octave is then chosen as for a
// file without one), then "midiMappings", then "previewOctave", until the whole validates.
SalvagedUserSettings salvageUserSettingsObject(nlohmann::json source);

}  // namespace tonquill::host
