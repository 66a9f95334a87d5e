// The process-wide performance log: timing lines collected only while switched on.
// Written by the voicer port, document session, command handler and phrase renderer; drained by the host.
#pragma once

#include <string>
#include <vector>

namespace tonquill {

// Stores the switch; switching off also discards every collected line.
void setTonquillPerfLogEnabled(bool enabled);

// The switch. Writers ask this first and build their line only when it is on.
bool tonquillPerfLogEnabled();

// Appends a copy of the line when the switch is on; otherwise does nothing.
void appendTonquillPerfLog(std::string const& line);

// Moves every collected line out (in append order) and leaves the log empty; the switch stays.
std::vector<std::string> consumeTonquillPerfLog();

}  // namespace tonquill
