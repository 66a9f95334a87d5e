// Text from outside the driver (a script line, a name or value in it, a path, an option, an
// environment value, an engine message that quotes them) as the driver shows it on a terminal:
// nothing in it can move the cursor, set a title, clear the screen, reach the clipboard or reorder
// what is shown, and it stays on one line.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tonquill::run {

// A shown prefix of a text, and whether it is all of it.
struct ShownPrefix {
    std::string text;
    bool whole = true;
};

// The longest prefix of `text` whose shown form has at most `maxShownBytes` bytes, shown: C0
// controls but tab, DEL, the C1 controls (U+0080-U+009F) and the bidirectional controls
// (U+202A-U+202E, U+2066-U+2069) as JSON escapes ("\u001b", "\u007f", "\u009b", "\u202e"), each
// byte that is not part of valid UTF-8 as "\xff"; everything else as it is. The cut falls between
// characters and escapes, never inside one.
ShownPrefix terminalPrefix(std::string_view text, std::size_t maxShownBytes);

// All of `text`, shown as terminalPrefix shows it. Text already shown comes back unchanged.
//
//   terminalText("a\x1b[2J\xff") == "a\\u001b[2J\\xff"
std::string terminalText(std::string_view text);

// `text` shown whole when that takes at most `maxShownBytes` bytes; else the longest prefix that
// does, followed by "…(N bytes)" with N the size of `text`, as the engine cuts what it echoes.
std::string terminalText(std::string_view text, std::size_t maxShownBytes);

}  // namespace tonquill::run
