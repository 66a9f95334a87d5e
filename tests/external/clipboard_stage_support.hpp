// A stand-in clipboard tool for the driver tests: a folder of its own with the tool in bin/ (put
// first on the driver's PATH), the driver's TMPDIR, and the pid the tool writes as it starts.
#pragma once

#ifdef TONQUILL_RUNNER_PATH

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "driver_process_support.hpp"
#include "driver_run_support.hpp"

namespace tonquill::testing {

struct Stage {
    using Clock = std::chrono::steady_clock;

    Stage(ScratchFolder const& root, std::string const& name, std::string const& tool, std::string const& body)
        : folder(root.path() + "/" + name), pidFile(folder + "/tool.pid") {
        std::filesystem::create_directories(folder + "/bin");
        std::filesystem::create_directories(folder + "/tmp");
        std::string const file = folder + "/bin/" + tool;
        std::ofstream(file) << "#!/bin/sh\necho $$ > '" << pidFile << "'\n" << body << "\n";
        ::chmod(file.c_str(), 0755);
    }
    // `errors`: where the driver's standard error goes; the folder's "errors" file when empty.
    std::unique_ptr<DriverProcess> start(bool ownGroup = false, std::string const& errors = {}) const {
        char const* path = std::getenv("PATH");
        return std::make_unique<DriverProcess>(folder + "/tmp", std::vector<std::string>{"--quiet"}, ownGroup,
                                               errors.empty() ? folder + "/errors" : errors,
                                               std::vector<std::string>{"PATH=" + folder + "/bin:" + (path ? path : "")});
    }
    // The tool's process group (it leads it): its pid, once it has started.
    pid_t toolGroup(Clock::duration wait = std::chrono::seconds(5)) const {
        auto const deadline = Clock::now() + wait;
        for (;;) {
            pid_t pid = 0;
            std::ifstream(pidFile) >> pid;
            if (pid > 0 || Clock::now() > deadline) return pid;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    std::string folder;
    std::string pidFile;
};

// True once no process of `group` is left, within `wait`.
inline bool groupEnds(pid_t group, std::chrono::steady_clock::duration wait) {
    auto const deadline = std::chrono::steady_clock::now() + wait;
    while (!processesInGroup(group).empty()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

}  // namespace tonquill::testing

#endif
