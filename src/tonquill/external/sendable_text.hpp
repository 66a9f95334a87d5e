// Texts copied from host messages into last-resort error replies: invalid UTF-8 is replaced so
// that the reply itself can always be serialised. Used by the host object's catch blocks, and by the
// clipboard read, which refuses text a reply cannot carry.
#pragma once

#include <string>

namespace tonquill {

// The text with every invalid UTF-8 sequence replaced by U+FFFD; valid text comes back unchanged.
std::string replaceInvalidUtf8(std::string const& text);

// Whether a reply can carry the text as it is: the JSON writer refuses what is not UTF-8.
bool isValidUtf8(std::string const& text);

}  // namespace tonquill
