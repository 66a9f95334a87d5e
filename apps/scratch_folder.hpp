// The driver's scratch folder (the scratch HOME, the bundle holding the copied corpus) and the
// watch that removes it however the driver ends, but for SIGKILL of the watching process.
#pragma once

#include <string>

namespace tonquill::run {

// Makes a fresh folder "tonquill-run-XXXXXX" in the temporary folder ($TMPDIR, else /tmp).
// Empty, with errno set, when it cannot.
std::string makeScratchFolder();

// Runs the rest of the program in a child process and returns true there. The calling process
// stays to watch it: it passes SIGINT, SIGTERM, SIGHUP and SIGPIPE on to the child, removes
// `folder` once the child has ended in any way (an exit, one of those signals, a crash, SIGKILL),
// then ends the same way: with the child's exit status, or by the same signal. Removing the
// folder only after the child and all its threads are gone means nothing writes into it
// meanwhile. False, in the one process, when no child could be started: the caller removes the
// folder itself at exit.
bool watchScratchFolder(std::string const& folder);

}  // namespace tonquill::run
