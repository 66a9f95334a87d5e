// The system clipboard through the platform's command-line tools ("pbpaste", "pbcopy"), found
// on PATH. Used by the bridge's "read_clipboard" and "write_clipboard" requests.
#pragma once

#include <cstddef>
#include <string>

namespace tonquill::host {

// The most pbpaste output a read takes, counted before trimming: the longest request the object
// takes (4 MiB), so any text "write_clipboard" can carry reads back whole.
inline constexpr std::size_t kMaxClipboardReadBytes = 4194304;

struct ClipboardReadResult {
    bool ok = false;
    std::string text;   // trimmed of spaces, tabs, newlines and carriage returns at both ends
    std::string error;  // why the read failed
};

// True when a folder of PATH holds an executable file `name` (searched as a shell would, but
// without starting one).
bool toolOnPath(char const* name);

// Runs "pbpaste" and reads its whole output. A tool missing from PATH, or one that cannot start,
// is killed or exits non-zero is a failure, never an empty clipboard; a missing one is never
// started, so no shell complains on standard error. Output past kMaxClipboardReadBytes is a
// failure too, never a cut text: the read stops there and the tool is killed.
ClipboardReadResult readClipboardText();

// Runs "pbcopy" and writes the text's bytes; false without starting anything when it is not on
// PATH. SIGPIPE is blocked around the write (and a signal
// it raised is consumed), so a tool that exits early cannot kill the process. True when the
// tool took everything and exited 0.
bool writeClipboardText(std::string const& text);

// Spaces, tabs, newlines and carriage returns removed from both ends.
std::string trimClipboardText(std::string const& text);

}  // namespace tonquill::host
