// Running the tonquill-run driver from the host-object tests: a command's output lines and exit
// status, script files in a throw-away folder, and the parts of one output line.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace tonquill::testing {

// Output lines of a shell command and its exit status (WEXITSTATUS, or -1 when it did not exit).
inline std::vector<std::string> runLines(std::string const& command, int& status) {
    std::vector<std::string> lines;
    status = -1;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return lines;
    std::string current;
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
        current += buffer;
        if (!current.empty() && current.back() == '\n') {
            current.pop_back();
            lines.push_back(std::move(current));
            current.clear();
        }
    }
    if (!current.empty()) lines.push_back(current);
    int const raw = pclose(pipe);
    status = (raw != -1 && WIFEXITED(raw)) ? WEXITSTATUS(raw) : -1;
    return lines;
}

inline std::string quoted(std::string const& path) { return "'" + path + "'"; }

#ifdef TONQUILL_RUNNER_PATH
inline std::string runner() { return quoted(TONQUILL_RUNNER_PATH); }
#endif

// The lines of a text file, without their line ends; none for a file that cannot be read.
inline std::vector<std::string> fileLines(std::string const& path) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

inline std::string sourcePath(std::string const& relative) {
    return std::string(TONQUILL_SOURCE_DIR) + "/" + relative;
}

// A folder removed with everything in it when the value goes.
class ScratchFolder {
public:
    ScratchFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tonquill-driver-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr) m_path = pattern;
    }
    ~ScratchFolder() {
        std::error_code ignored;
        if (!m_path.empty()) std::filesystem::remove_all(m_path, ignored);
    }
    ScratchFolder(ScratchFolder const&) = delete;
    ScratchFolder& operator=(ScratchFolder const&) = delete;

    std::string const& path() const { return m_path; }

    // Writes `text` to NAME in the folder and gives its path.
    std::string write(std::string const& name, std::string const& text) const {
        std::string const file = m_path + "/" + name;
        std::ofstream(file, std::ios::binary) << text;
        return file;
    }

private:
    std::string m_path;
};

// One output line of the driver: SELECTOR TYPE TEXT.
struct DriverLine {
    std::string selector;
    std::string type;
    nlohmann::json body;
};

inline DriverLine splitDriverLine(std::string const& line) {
    DriverLine out;
    std::size_t const first = line.find(' ');
    std::size_t const second = line.find(' ', first + 1);
    out.selector = line.substr(0, first);
    out.type = line.substr(first + 1, second - first - 1);
    out.body = nlohmann::json::parse(line.substr(second + 1), nullptr, false);
    return out;
}

}  // namespace tonquill::testing
