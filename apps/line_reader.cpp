#include "line_reader.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "standard_streams.hpp"

namespace tonquill::run {

namespace {
constexpr std::size_t kPieceBytes = std::size_t{1} << 20;
}

LineReader::LineReader(int descriptor, std::size_t maxLineBytes)
    : m_descriptor(descriptor), m_maxLineBytes(maxLineBytes), m_piece(kPieceBytes) {
#ifdef F_SETPIPE_SZ
    // A pipe as large as a piece: a long line streams in a sixteenth of the reads and wake-ups.
    struct stat input {};
    if (::fstat(descriptor, &input) == 0 && S_ISFIFO(input.st_mode)) {
        static_cast<void>(::fcntl(descriptor, F_SETPIPE_SZ, static_cast<int>(kPieceBytes)));
    }
#endif
}

bool LineReader::refill() {
    for (;;) {
        ssize_t const got = ::read(m_descriptor, m_piece.data(), m_piece.size());
        if (got < 0 && errno == EINTR) continue;
        // Left non-blocking by whoever started the driver: the flag is on the open file, shared
        // with them, so it is waited on rather than cleared.
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && waitUntilReady(m_descriptor, POLLIN)) continue;
        m_error = got < 0 ? errno : 0;
        m_start = 0;
        m_end = got > 0 ? static_cast<std::size_t>(got) : 0;
        return got > 0;
    }
}

LineReader::Read LineReader::next(std::string& line, std::uint64_t& length) {
    line.clear();
    length = 0;
    bool any = false;
    char last = '\0';
    // One byte over the bound is kept, in case it is the CR that ends the content.
    std::size_t const kept = m_maxLineBytes + 1;
    for (;;) {
        if (m_start == m_end && !refill()) {
            if (m_error != 0) return Read::error;
            if (!any) return Read::end;
            break;  // a last line without a newline
        }
        any = true;
        char const* const from = m_piece.data() + m_start;
        auto const* const newline = static_cast<char const*>(std::memchr(from, '\n', m_end - m_start));
        std::size_t const taken = newline != nullptr ? static_cast<std::size_t>(newline - from) : m_end - m_start;
        length += taken;
        if (taken > 0) last = from[taken - 1];
        // Past the bound the line is only counted: what was kept of it goes.
        if (length <= kept) {
            line.append(from, taken);
        } else if (!line.empty()) {
            line.clear();
        }
        m_start += taken;
        if (newline != nullptr) {
            ++m_start;
            break;
        }
    }
    // A CR ends the content before a newline, and before the end of the input as well.
    if (last == '\r') {
        --length;
        if (!line.empty()) line.pop_back();
    }
    if (length <= m_maxLineBytes) return Read::line;
    line.clear();
    return Read::tooLong;
}

}  // namespace tonquill::run
