// The hint for a user settings file the engine cannot load, so that it runs on the defaults: one
// that does not parse, or is past the engine's read limit, or that a load must complete and write
// back in a folder it cannot write. Called by the request hints for the routes that load settings.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tonquill::run {

// The hint for the settings file when a request of `type` loads it (get_user_settings,
// set_user_setting, document_command, midi_input_config_request), or none: said once per change
// of the file the load reads (the settings file, else the legacy one) or of whether its folder can
// be written. The file is read once per such change, and never when it is larger than the engine
// reads.
std::optional<std::string> userSettingsHint(std::string_view type);

}  // namespace tonquill::run
