// tonquill-run: plays a script through the host object "tonquill" on the in-process stand-in
// host and prints every message the object's outlet sends, in order.
//
// Script format, one step per line (a file, or standard input without one or with "-"):
//   # text              a comment; blank lines are skipped too
//   {...}               a JSON object, sent as a bare JSON message, as the page sends it
//   @advance MS         moves the host's virtual clock on by MS milliseconds (timers fire)
//   @wake               the system reports power-on (the object answers 500 ms later)
//   @home-file PATH JSON writes JSON (from the first '{' or '[') to PATH under HOME, e.g. a
//                       preset library whose ids later lines name; PATH is relative, without ".."
//   SELECTOR ARGS...    a named message ("document_command {...}", "fromJweb parse_chord {...}",
//                       "get_version"); an argument starting with '{', '[' or '"' takes the rest
//                       of the line as one symbol, whole numbers are integer atoms, any other
//                       word is a symbol
// After each step the main thread runs everything due and waits (up to 10 s) for requested
// trigger compiles to be installed, so the output does not depend on the worker's timing.
//
// Output, one line per outlet message: SELECTOR TYPE TEXT ("toJweb version {...}"); chunk
// frames are reassembled and printed as the one message they carry. With --echo each played
// line is printed first as "> LINE", its control characters escaped.
//
// A line the driver cannot play (an unknown or malformed @ directive), whose selector the object
// has no message for (a misspelled "document_comand"), or a message the object drops without a
// word when it comes without its JSON argument ("parse_chord" alone) is skipped with a warning on
// standard error naming its line number, and makes the exit status 1. Replies, error replies
// included, are the object's answers and never change the exit status. A warning quotes at most
// 256 bytes of a name or value (a selector, an option, a path), followed by its size, and 80 of
// the skipped line. Whatever standard error quotes shows control characters and bytes that are
// not UTF-8 escaped ("\u001b", "\xff"), so a script cannot drive the terminal.
//
// Hints: a request line with a slip the engine takes without a word or answers with a bare
// failure (a member it does not read or reads as another JSON type, a value outside a closed set,
// a stored value the document cannot use, a change without baseRevision, a Roman numeral or a
// prevChords entry that is no chord) or a preset library the engine cannot read is named on
// standard error with its line number ("hint:"), under the engine's own bounds (no hints for a line
// over 256 KiB, quotes cut to 256 bytes, at most 20 hints a line); the line is still played and the
// exit status does not change. --quiet turns the hints off.
//
// Options: --home DIR uses DIR as HOME (settings and presets, kept); without it HOME is a
// scratch folder removed at exit. --resources DIR takes the corpus files from DIR.
//
// The scratch folder (tonquill-run-XXXXXX in $TMPDIR, else /tmp) holds the scratch HOME and the
// object's bundle with its copy of the corpus, with or without --home. A child process plays the
// script while this one waits to remove the folder, so it goes however the run ends (an exit,
// SIGINT, SIGTERM, SIGHUP, SIGPIPE from a closed reader, any other signal that ends a process by
// default, a crash); the driver then ends as its child did, by the same signal, and names it on
// standard error when it was not sent to the driver (a kill -9 of the child, a crash). A stop
// (SIGTSTP) stops both, SIGCONT continues both. Only SIGKILL of this process, or signal 32 or 33
// (kept by the C library: neither blocked nor caught), leaves the folder unannounced; a folder
// that cannot be removed, or a run that cannot be watched, is named on standard error.
//
// Input: a line longer than 4 MiB (its content: neither its newline nor a CR before it, or before
// the end of the input, counts) is skipped with a warning, unread past the bound. A non-blocking
// input or output is waited on. A closed standard stream is replaced by /dev/null before anything
// is opened: a closed input read as the script is a read error, a closed output fails the run with
// one line. A read error, or a reply that cannot be written, ends the run with one line naming the
// reason; so does a start that the process limit refuses (the thread that could not start).
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "line_reader.hpp"
#include "request_hints.hpp"
#include "scratch_folder.hpp"
#include "standard_streams.hpp"
#include "terminal_text.hpp"
#include "tonquill_run_usage.hpp"
#include "tonquill/document/echoed_input.hpp"
#include "tonquill/external/tonquill_ext.hpp"
#include "tonquill/generation/corpus/init.hpp"
#include "tonquill/host/gesture_preset_library.hpp"
#include "tonquill/host/preset_library.hpp"
#include "tonquill/host/rhythm_preset_library.hpp"
#include "tonquill/platform/power_notifications.hpp"
#include "tonquill/platform/stand_in_host.hpp"

namespace {

using nlohmann::json;
using tonquill::host::Atom;
using tonquill::host::Atoms;

// Named messages the object drops silently when their arguments are missing, with how many they
// need: the requests that have no empty form, the fromJweb pair and a chunk frame.
std::size_t argumentsNeeded(std::string const& selector) {
    static std::map<std::string, std::size_t, std::less<>> const needed{
        {"generate_voicing", 1}, {"generate_progression", 1}, {"generate_local_progression", 1},
        {"parse_chord", 1}, {"get_diatonic_chords", 1}, {"get_available_modifiers", 1},
        {"apply_modifiers", 1}, {"get_suggestions", 1}, {"fromJweb", 2}, {"__tq_to_core_chunk", 1},
    };
    auto const found = needed.find(selector);
    return found == needed.end() ? 0 : found->second;
}


// Names and values a warning quotes (a selector, a path, an option) are cut as the engine cuts
// what its error texts quote, so a hostile line or argument is not written back whole, and shown
// escaped, so it cannot drive the terminal.
std::string cut(std::string_view text) { return tonquill::run::terminalText(text, tonquill::kMaxEchoedInputBytes); }

// Why the run stopped. A thread that cannot start throws EAGAIN; the one the run starts itself,
// before its first line, is the stand-in host's scheduler, refused at a limit on processes.
std::string stopReason(std::exception const& error) {
    auto const* system = dynamic_cast<std::system_error const*>(&error);
    if (system == nullptr || dynamic_cast<std::filesystem::filesystem_error const*>(&error) != nullptr ||
        system->code() != std::errc::resource_unavailable_try_again) {
        return cut(error.what());
    }
    return "could not start the stand-in host's scheduler thread: " + system->code().message() +
           " (a limit on processes, such as ulimit -u, counts threads)";
}

// A skipped line is echoed this far, so its warning stays one short line.
constexpr std::size_t kMaxSkippedLineBytes = 80;

std::string trim(std::string const& text) {
    auto const first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return "";
    auto const last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

bool isWholeNumber(std::string const& word) {
    std::size_t i = (word.size() > 1 && word[0] == '-') ? 1 : 0;
    if (i == word.size() || word.size() > 18) return false;
    for (; i < word.size(); ++i) {
        if (word[i] < '0' || word[i] > '9') return false;
    }
    return true;
}

// The atoms of "ARGS...": words, with a JSON-looking argument taking the rest of the line.
Atoms parseArguments(std::string const& rest) {
    Atoms atoms;
    std::size_t at = 0;
    while (at < rest.size()) {
        at = rest.find_first_not_of(" \t", at);
        if (at == std::string::npos) break;
        char const lead = rest[at];
        if (lead == '{' || lead == '[' || lead == '"') {
            atoms.push_back(Atom::symbol(trim(rest.substr(at))));
            break;
        }
        std::size_t const end = std::min(rest.find_first_of(" \t", at), rest.size());
        std::string const word = rest.substr(at, end - at);
        atoms.push_back(isWholeNumber(word) ? Atom::integer(std::stoll(word)) : Atom::symbol(word));
        at = end;
    }
    return atoms;
}

class Driver {
public:
    Driver(std::string const& scratch, std::string const& resources) {
        m_host.setCodeFilePath(tonquill::host::makeStandInBundle(scratch + "/bundle", resources));
        tonquill::host::ClassRegistrationResult const registered = tonquill::ext_main(m_host);
        if (registered.status == tonquill::host::ClassRegistrationStatus::failed) {
            throw std::runtime_error("the class could not be registered: " + registered.error);
        }
        m_box = m_host.createObject(tonquill::kTonquillClassName);
        if (m_box == nullptr) throw std::runtime_error("the object could not be built");
        for (std::string const& name : m_host.registeredMessages(tonquill::kTonquillClassName)) {
            if (name != "anything") m_messageNames.insert(name);
        }
        m_messageNames.insert("__tq_to_core_chunk");  // read by the catch-all message
        flush();
    }

    ~Driver() {
        if (m_box != nullptr) m_host.deleteObject(m_box);
    }

    // Plays one script line. False when it cannot be played; `problem` then says why.
    bool step(std::string const& rawLine, bool echo, std::string& problem) {
        std::string const line = trim(rawLine);
        if (line.empty() || line[0] == '#') return true;
        if (echo) m_lines += "> " + tonquill::run::terminalText(line) + '\n';
        if (line[0] == '{') {
            m_host.send(*m_box, line);
        } else if (line[0] == '@') {
            if (!directive(line)) {
                problem = "unknown or malformed directive";
                flush();
                return false;
            }
        } else {
            std::size_t const space = line.find_first_of(" \t");
            std::string const selector = line.substr(0, space);
            // The catch-all message would drop it without a word; say so instead of sending it.
            if (m_messageNames.count(selector) == 0) {
                problem = "the object has no message \"" + cut(selector) + "\"";
                flush();
                return false;
            }
            Atoms arguments = space == std::string::npos ? Atoms{} : parseArguments(line.substr(space));
            if (std::size_t const needed = argumentsNeeded(selector); arguments.size() < needed) {
                problem = "\"" + cut(selector) + "\" needs " + (needed == 1 ? "a JSON argument" : "a request type and a JSON argument") +
                          " (the object would drop it without a reply)";
                flush();
                return false;
            }
            m_host.send(*m_box, selector, std::move(arguments));
        }
        m_host.runMainThread();
        settleTriggerCompiles();
        flush();
        return true;
    }

    // The errno of the first reply that could not be written; 0 while all were.
    int writeError() const { return m_writeError; }

private:
    bool directive(std::string const& line) {
        std::size_t const space = line.find_first_of(" \t");
        std::string const name = line.substr(0, space);
        std::string const argument = space == std::string::npos ? "" : trim(line.substr(space));
        if (name == "@advance") {
            char* end = nullptr;
            double const milliseconds = std::strtod(argument.c_str(), &end);
            if (argument.empty() || *end != '\0' || !(milliseconds >= 0.0)) return false;
            m_host.advance(milliseconds);
            return true;
        }
        if (name == "@wake" && argument.empty()) {
            m_host.deliverPowerMessage(tonquill::host::powerMessageSystemHasPoweredOn);
            return true;
        }
        if (name == "@home-file") return writeHomeFile(argument);
        return false;
    }

    // "PATH JSON": the file stays inside HOME whatever the script says.
    static bool writeHomeFile(std::string const& argument) {
        std::size_t const start = argument.find_first_of("{[");
        if (start == std::string::npos) return false;
        std::filesystem::path const relative(trim(argument.substr(0, start)));
        if (relative.empty() || relative.is_absolute()) return false;
        for (auto const& part : relative) {
            if (part == "..") return false;
        }
        char const* home = std::getenv("HOME");
        if (home == nullptr) return false;
        std::filesystem::path const file = std::filesystem::path(home) / relative;
        std::error_code made;
        std::filesystem::create_directories(file.parent_path(), made);
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << argument.substr(start);
        return static_cast<bool>(out.flush());
    }

    tonquill::tonquill_ext& object() { return dynamic_cast<tonquill::tonquill_ext&>(*m_host.instanceOf(*m_box)); }

    // Waits for the worker until the newest requested program has been reported.
    void settleTriggerCompiles() {
        auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (collect(), m_reportedGeneration < object().triggerGeneration()) {
            if (std::chrono::steady_clock::now() > deadline) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            m_host.runMainThread();
        }
    }

    // Moves the outlet's messages into m_lines, reassembling chunk frames.
    void collect() {
        for (tonquill::host::OutletMessage const& message : m_host.outletMessages()) {
            std::string const type = tonquill::host::atomTextAt(message.atoms, 0);
            std::string text = tonquill::host::atomTextAt(message.atoms, 1);
            if (type == "__tq_chunk" || type == "__tq_native_to_bridge_chunk") {
                if (!reassemble(message.selector, text)) continue;
            } else {
                record(message.selector, type, text);
            }
        }
        m_host.clearOutletMessages();
    }

    bool reassemble(std::string const& selector, std::string const& frameText) {
        json const frame = json::parse(frameText, nullptr, false);
        if (!frame.is_object() || !frame.contains("id") || !frame.contains("chunk") || !frame.contains("total")) {
            record(selector, "__tq_chunk", frameText);  // shown as sent when it is not a frame
            return false;
        }
        std::string const id = frame["id"].get<std::string>();
        Assembly& assembly = m_assemblies[id];
        assembly.type = frame.value("type", "");
        assembly.text += frame["chunk"].get<std::string>();
        if (++assembly.received < frame["total"].get<std::size_t>()) return false;
        record(selector, assembly.type, assembly.text);
        m_assemblies.erase(id);
        return true;
    }

    void record(std::string const& selector, std::string const& type, std::string const& text) {
        if (selector == "toBridge" && type == "trigger_program") {
            json const status = json::parse(text, nullptr, false);
            if (status.is_object() && status.contains("generation")) {
                m_reportedGeneration = status["generation"].get<std::uint64_t>();
            }
        }
        m_lines += selector + ' ' + type + ' ' + text + '\n';
    }

    // Written straight to the descriptor, so the failing write's errno is the one reported.
    void flush() {
        collect();
        if (m_writeError == 0) tonquill::run::writeWhole(STDOUT_FILENO, m_lines, m_writeError);
        m_lines.clear();
    }

    struct Assembly {
        std::string type;
        std::string text;
        std::size_t received = 0;
    };

    tonquill::host::StandInHost m_host;
    tonquill::host::HostObject* m_box = nullptr;
    std::map<std::string, Assembly> m_assemblies;
    std::uint64_t m_reportedGeneration = 0;
    std::string m_lines;
    std::set<std::string> m_messageNames;
    int m_writeError = 0;
};

struct Options {
    std::optional<std::string> home;
    std::string resources = TONQUILL_RESOURCES_DIR;
    std::optional<std::string> script;
    bool echo = false;
    bool quiet = false;
};

// The corpus files the object loads from the resources folder; cc-minor.bin is optional.
constexpr char const* kCorpusFiles[] = {"cc.bin", "cc-minor.bin", "pc.bin"};

// The host object keeps its corpus status to itself: when the corpora did not load, say so with
// the folder and the files looked for (the status is recorded once per process, so this call
// only reads it).
void reportCorpusStatus(std::string const& folder) {
    tonquill::CorpusInitStatus const& status = tonquill::initializeCorpusDataFromResourceDirOnce(folder);
    if (status.message.empty()) return;
    std::string missing;
    for (char const* name : kCorpusFiles) {
        std::error_code probe;
        if (!std::filesystem::is_regular_file(std::filesystem::path(folder) / name, probe)) {
            missing += std::string(missing.empty() ? "" : ", ") + name;
        }
    }
    std::cerr << "tonquill-run: warning: " << cut(status.message) << " (looked in " << cut(folder)
              << " for cc.bin, cc-minor.bin and pc.bin; " << (missing.empty() ? "none is missing" : "missing: " + missing)
              << "); generation and suggestions answer corpus_unavailable\n";
}

// The line is parsed once for all its hints (none past the largest message the object takes).
void printHints(std::string const& rawLine, std::size_t number) {
    std::size_t const first = rawLine.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return;
    // A view of the trimmed line, not a copy: the line may be of any length.
    std::string_view const line =
        std::string_view(rawLine).substr(first, rawLine.find_last_not_of(" \t\r\n") - first + 1);
    if (line[0] == '#' || line[0] == '@') return;
    std::optional<tonquill::run::ScriptLine> const read = tonquill::run::readScriptLine(line);
    if (!read) return;
    std::vector<std::string> const hints = tonquill::run::lineHints(*read);
    // A hint's quotes are escaped and cut already, and a second pass leaves them as they are; what
    // a hint names whole (a preset library's path, the parser's token from it) is escaped here.
    for (std::string const& hint : hints) {
        std::cerr << "tonquill-run: line " << number << ": hint: " << tonquill::run::terminalText(hint) << '\n';
    }
}

int repliesUnwritten(int error) {
    std::cerr << "tonquill-run: the replies could not be written: " << std::strerror(error) << '\n';
    return 1;
}

int playAll(int input, std::string const& scratch, Options const& options) {
    Driver driver(scratch, options.resources);
    reportCorpusStatus(options.resources);
    tonquill::run::LineReader reader(input);
    std::string line;
    std::uint64_t length = 0;
    int status = 0;
    for (std::size_t number = 1;; ++number) {
        // Nobody would see the replies of the lines left: the run ends at the first lost one.
        if (driver.writeError() != 0) return repliesUnwritten(driver.writeError());
        tonquill::run::LineReader::Read const read = reader.next(line, length);
        if (read == tonquill::run::LineReader::Read::end) break;
        if (read == tonquill::run::LineReader::Read::error) {
            std::cerr << "tonquill-run: read error: " << std::strerror(reader.error()) << '\n';
            return 1;
        }
        if (read == tonquill::run::LineReader::Read::tooLong) {
            std::cerr << "tonquill-run: line " << number << ": longer than 4 MiB (" << length << " bytes), skipped\n";
            status = 1;
            continue;
        }
        if (!options.quiet) printHints(line, number);
        std::string problem;
        if (!driver.step(line, options.echo, problem)) {
            std::string const shown = tonquill::run::terminalText(trim(line), kMaxSkippedLineBytes);
            std::cerr << "tonquill-run: line " << number << ": " << problem << ", skipped: " << shown << '\n';
            status = 1;
        }
    }
    return driver.writeError() != 0 ? repliesUnwritten(driver.writeError()) : status;
}

}  // namespace

int main(int argc, char** argv) {
    // Before anything else is opened, so no descriptor of ours can pass for a standard stream.
    tonquill::run::ClosedStreams const closed = tonquill::run::reopenClosedStandardStreams();
    // The clipboard waits for its guard process, which an inherited SIG_IGN would have reaped unseen.
    std::signal(SIGCHLD, SIG_DFL);
    std::ios::sync_with_stdio(false);
    Options options;
    for (int i = 1; i < argc; ++i) {
        std::string const argument = argv[i];
        if (argument == "-h" || argument == "--help") {
            std::cout << kUsage;
            return 0;
        }
        // An empty folder (an unset variable) is refused as a missing one: it names no folder.
        if (argument == "--home" && i + 1 < argc && argv[i + 1][0] != '\0') {
            options.home = argv[++i];
        } else if (argument == "--resources" && i + 1 < argc && argv[i + 1][0] != '\0') {
            options.resources = argv[++i];
        } else if (argument == "--echo") {
            options.echo = true;
        } else if (argument == "--quiet") {
            options.quiet = true;
        } else if (!options.script && (argument == "-" || argument.rfind("-", 0) != 0)) {
            options.script = argument;
        } else {
            if (argument == "--home" || argument == "--resources") {
                std::cerr << "tonquill-run: option " << cut(argument) << " needs a folder\n";
            } else if (argument.rfind("-", 0) == 0 && argument != "-") {
                std::cerr << "tonquill-run: unknown option " << cut(argument) << '\n';
            } else {
                std::cerr << "tonquill-run: only one script, got " << cut(*options.script) << " and " << cut(argument) << '\n';
            }
            std::cerr << "tonquill-run: try 'tonquill-run --help'.\n";
            return 2;
        }
    }
    std::error_code probe;
    if (!std::filesystem::is_directory(options.resources, probe)) {
        std::cerr << "tonquill-run: --resources " << cut(options.resources) << " is not a folder\n";
        return 2;
    }
    if (options.script && *options.script != "-" && std::filesystem::is_directory(*options.script, probe)) {
        std::cerr << "tonquill-run: " << cut(*options.script) << " is a folder, not a script\n";
        return 2;
    }

    // Before the folder exists, so that no signal can end the run between its making and the watch.
    tonquill::run::blockWatchedSignals();
    std::string const scratch = tonquill::run::makeScratchFolder();
    if (scratch.empty()) {
        std::cerr << "tonquill-run: cannot make a scratch folder: " << std::strerror(errno) << '\n';
        tonquill::run::releaseWatchedSignals();
        return 2;
    }
    // Absolute, so that a relative --home names the same folder whatever the object opens.
    std::string const homeDir = options.home ? std::filesystem::absolute(*options.home).string() : scratch + "/home";
    std::error_code made;
    std::filesystem::create_directories(homeDir, made);
    if (made || !std::filesystem::is_directory(homeDir)) {
        std::cerr << "tonquill-run: cannot use " << cut(homeDir) << " as HOME\n";
        std::error_code ignored;
        std::filesystem::remove_all(scratch, ignored);
        tonquill::run::releaseWatchedSignals();
        return 2;
    }
    ::setenv("HOME", homeDir.c_str(), 1);
    // From here on a child process plays the script; this one removes the folder when it ends.
    bool const watched = tonquill::run::watchScratchFolder(scratch);

    int status = 2;
    bool const fromInput = !options.script || *options.script == "-";
    try {
        if (fromInput) {
            // Read from the /dev/null put in its place, a closed input would pass for an empty script.
            if (closed.input) {
                std::cerr << "tonquill-run: read error (standard input closed)\n";
                status = 1;
            } else {
                status = playAll(STDIN_FILENO, scratch, options);
            }
        } else {
            int const file = ::open(options.script->c_str(), O_RDONLY | O_CLOEXEC);
            if (file != -1) {
                status = playAll(file, scratch, options);
                ::close(file);
            } else {
                int const error = errno;
                std::cerr << "tonquill-run: cannot open " << cut(*options.script) << ": " << std::strerror(error) << '\n';
            }
        }
    } catch (std::exception const& error) {
        std::cerr << "tonquill-run: " << stopReason(error) << '\n';
        status = 1;
    }
    // Written to the /dev/null put in its place, the replies are lost: that fails the run.
    if (closed.output && !(fromInput && closed.input) && status != 2) {
        std::cerr << "tonquill-run: the replies could not be written (standard output closed)\n";
        status = 1;
    }
    if (watched) {
        std::error_code ignored;
        std::filesystem::remove_all(scratch, ignored);  // the watch removes what is left, and says when it cannot
    } else {
        tonquill::run::removeScratchFolder(scratch);
    }
    return status;
}
