// Texts copied from host messages into last-resort error replies: invalid UTF-8 is replaced so
// that the reply itself can always be serialised. Used by the host object's catch blocks.
#pragma once

#include <string>

namespace tonquill {

// The text with every invalid UTF-8 sequence replaced by U+FFFD; valid text comes back unchanged.
std::string replaceInvalidUtf8(std::string const& text);

}  // namespace tonquill
