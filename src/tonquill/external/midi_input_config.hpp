// The "midi_input_config" message to the bridge: which notes trigger previews and gesture
// keyswitches, and the learned mappings. Built by the host object from validated settings.
#pragma once

#include <nlohmann/json.hpp>

namespace tonquill::host {

// {"previewBaseNote", "keyswitchBaseNote", "mappings"} from the settings' "previewOctave" and
// "gestureKeyswitchOctave" texts ("-2" to "8", 12 x octave + 24, range-checked by the settings
// validation) and a copy of "midiMappings". Throws on a missing member or an invalid octave.
//
//   contract defaults -> {"keyswitchBaseNote": 96, "mappings": {}, "previewBaseNote": 108}
nlohmann::json makeMidiInputConfig(nlohmann::json const& settings);

}  // namespace tonquill::host
