// The driver's script, read a line at a time in bounded pieces: a line longer than the bound is
// measured and skipped without being held, so a hostile or broken script of any size costs the
// bound and one piece of memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tonquill::run {

// The longest script line the driver plays, counting its content only: neither its newline nor
// a CR right before it (a CRLF line) or right before the end of the input counts. The longest
// message the object takes.
inline constexpr std::size_t kMaxScriptLineBytes = 4194304;

class LineReader {
public:
    enum class Read { line, tooLong, end, error };

    // Reads `descriptor` (not owned) as it becomes readable: a line is played as soon as it is whole.
    explicit LineReader(int descriptor, std::size_t maxLineBytes = kMaxScriptLineBytes);

    // The next line's content: without its newline, or a CR before it or before the end of the
    // input (a last line without a newline counts). `line` holds it for Read::line; for Read::tooLong it is empty and `length`
    // says how long its content was. A non-blocking descriptor is waited on.
    Read next(std::string& line, std::uint64_t& length);

    // Why the read failed (an errno), after Read::error.
    int error() const { return m_error; }

private:
    bool refill();  // false at the end of the input or on an error (m_error)

    int m_descriptor;
    std::size_t m_maxLineBytes;
    std::vector<char> m_piece;
    std::size_t m_start = 0;
    std::size_t m_end = 0;
    int m_error = 0;
};

}  // namespace tonquill::run
