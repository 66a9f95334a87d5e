/*
 * Builds the bridge's MIDI input message from settings: parseOctaveSetting turns both octaves into
 * base notes, and the mappings are copied unchanged.
 */
#include "tonquill/external/midi_input_config.hpp"

#include "tonquill/host/user_settings_validation.hpp"

namespace tonquill::host {

nlohmann::json makeMidiInputConfig(nlohmann::json const& settings) {
    return {{"previewBaseNote", parseOctaveSetting(settings.at("previewOctave"), "previewOctave")},
            {"keyswitchBaseNote", parseOctaveSetting(settings.at("gestureKeyswitchOctave"), "gestureKeyswitchOctave")},
            {"mappings", settings.at("midiMappings")}};
}

}  // namespace tonquill::host
