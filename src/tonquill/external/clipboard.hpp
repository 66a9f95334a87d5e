// The system clipboard through the platform's command-line tools ("pbpaste", "pbcopy"), found
// on PATH and run as ToolProcess runs them (no shell, a group of their own, a deadline). Used by
// the bridge's "read_clipboard" and "write_clipboard" requests.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

namespace tonquill::host {

// The most pbpaste output a read takes, counted before trimming: the longest request the object
// takes (4 MiB), so any text "write_clipboard" can carry reads back whole.
inline constexpr std::size_t kMaxClipboardReadBytes = 4194304;

// How long a tool may take from its start to its exit, its output read or its input written. The
// object reads in its message handler: a tool that never ends must not freeze the host.
inline constexpr std::chrono::seconds kClipboardDeadline{3};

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
// started. Output past kMaxClipboardReadBytes, a tool still running (or its output still open)
// kClipboardDeadline after its start, and text that is not UTF-8 are failures too, never a cut or
// mangled text; the first two end the tool's whole group. NUL bytes are kept.
ClipboardReadResult readClipboardText();

// Runs "pbcopy" and writes the text's bytes; false without starting anything when it is not on
// PATH. SIGPIPE is blocked around the write (and a signal it raised is consumed), so a tool that
// exits early cannot kill the process. True when the tool took everything and exited 0 within
// kClipboardDeadline; past it the tool's group is ended.
bool writeClipboardText(std::string const& text);

// Spaces, tabs, newlines and carriage returns removed from both ends.
std::string trimClipboardText(std::string const& text);

}  // namespace tonquill::host
