// The driver's scratch folder (the scratch HOME, the bundle holding the copied corpus) and the
// watch that removes it however the driver ends, but for SIGKILL (or signal 32 or 33) of the
// watching process.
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

// Runs the rest of the program in a child process and returns true there. The calling process
// stays to watch it: it passes on to the child every signal that can be caught and by default
// ends a process (SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGQUIT, SIGUSR1, SIGALRM, the real-time
// signals, ...; a fault of the watch itself still ends it at once), removes
// `folder` once the child has ended in any way (an exit, one of those signals, a crash, SIGKILL),
// then ends the same way: with the child's exit status, or by the same signal (named on standard
// error when it is none this process was sent: a SIGKILL of the child's pid, a crash). Removing
// the folder only after the child and all its threads are gone means nothing writes into it
// meanwhile. SIGTSTP (and SIGTTIN, SIGTTOU) stops the child, then this process once the child
// has stopped; a SIGCONT continues both, even one sent while this process is on its way to
// stop. Of several ending signals the first passed on is the one the run ends by. SIGSTOP cannot
// be caught: it stops this process alone. SIGKILL and the two signals the C library keeps for
// itself (32 and 33) end this process outright and leave the folder.
// False, in the one process, when no child could be started: the caller removes the
// folder itself at exit.
bool watchScratchFolder(std::string const& folder);

}  // namespace tonquill::run
