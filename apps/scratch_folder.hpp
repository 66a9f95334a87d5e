// The driver's scratch folder (the scratch HOME, the bundle holding the copied corpus) and the
// watch that removes it however the run ends.
#pragma once

#include <string>

namespace tonquill::run {

// Makes a fresh folder "tonquill-run-XXXXXX" in the temporary folder ($TMPDIR, else /tmp).
// Empty, with errno set, when it cannot.
std::string makeScratchFolder();

// Blocks the signals the watch passes on (see watchScratchFolder), so that one sent before the
// watch starts waits for it. Called before the folder is made.
void blockWatchedSignals();

// Gives back the signal mask blockWatchedSignals found; a run that ends before the watch starts
// calls it once the folder is gone, so a signal that came meanwhile then takes effect.
void releaseWatchedSignals();

// The watch. Precondition: the driver has one thread, and descriptors 0-2 are open.
// Forks; the child (the engine) gets true and plays the script. The parent never returns: it
// passes every catchable signal that ends a process on to the engine (the first passed on is the
// one the run ends by), stops and continues the engine with the job, and once the engine has
// ended removes `folder` and ends the same way, naming on standard error a signal nobody sent to
// the driver (a kill -9 of the engine, a crash). Not covered: SIGKILL or SIGSTOP of the watch.
// False, and no fork, when it cannot fork or read its signals (said on standard error, with the
// folder): the caller then removes the folder itself.
bool watchScratchFolder(std::string const& folder);

// Removes the folder and everything in it, one open directory at a time (so it works near the
// limit on open files); says on standard error, in one line naming it, when it cannot.
void removeScratchFolder(std::string const& folder);

}  // namespace tonquill::run
