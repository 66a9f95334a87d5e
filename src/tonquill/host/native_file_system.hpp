// The POSIX implementations of the storage port: one for the preset libraries and one for the
// user-settings file, alike except for their messages. The libraries and the settings store
// make them; nothing else touches the disk.
#pragma once

#include <cstddef>
#include <memory>

#include "tonquill/host/file_system.hpp"

namespace tonquill::host {

// The largest file either family reads or a preset library writes (2 MiB).
inline constexpr std::size_t kMaximumStoredFileSize = 2097152;

std::shared_ptr<PresetFileSystem> makeNativePresetFileSystem();
std::shared_ptr<PresetFileSystem> makeNativeUserSettingsFileSystem();

}  // namespace tonquill::host
