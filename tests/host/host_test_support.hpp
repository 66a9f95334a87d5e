// Shared fixtures of the host storage tests: a throw-away HOME, a port that injects failures
// into chosen steps, and valid rhythm and gesture payloads.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tonquill/document/document_contract.hpp"
#include "tonquill/host/file_system.hpp"

namespace tonquill::host::testing {

// Points HOME at a fresh temporary folder for one test and removes it afterwards.
class TemporaryHome : public ::testing::Test {
protected:
    // Saves any previous HOME, makes a unique folder, and points HOME at it. mkdtemp replaces the
    // XXXXXX in place, which is why the pattern's writable buffer is passed.
    void SetUp() override {
        char const* previous = std::getenv("HOME");
        if (previous != nullptr) m_previousHome = previous;
        std::string pattern = (std::filesystem::temp_directory_path() / "tonquill-home-XXXXXX").string();
        char* made = ::mkdtemp(pattern.data());
        // A fatal failure here stops the test body from running.
        ASSERT_NE(made, nullptr);
        home = made;
        ::setenv("HOME", home.c_str(), 1);
    }

    // Restores HOME, or unsets it if it was unset before, so later tests see the original
    // environment.
    void TearDown() override {
        if (m_previousHome) {
            ::setenv("HOME", m_previousHome->c_str(), 1);
        } else {
            ::unsetenv("HOME");
        }
        // Errors from removal are ignored so that cleanup cannot fail a test.
        std::error_code ignored;
        std::filesystem::remove_all(home, ignored);
    }

    std::string supportFolder() const { return home + "/Library/Application Support"; }

    std::string home;

private:
    // Holds nullopt when HOME was unset before the test.
    std::optional<std::string> m_previousHome;
};

// Returns nullopt when the file cannot be opened, which tells a missing file apart from an empty
// one; tests compare the result with a std::string directly.
inline std::optional<std::string> fileBytes(std::string const& path) {
    std::ifstream stream(path, std::ios::binary);
    if (!stream) return std::nullopt;
    std::ostringstream bytes;
    bytes << stream.rdbuf();
    return bytes.str();
}

inline void writeFile(std::string const& path, std::string const& bytes) {
    // Creates the parent folders first, so a test can plant a file before any library has written
    // there.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // The temporary stream is flushed and closed at the end of this statement, before the caller
    // reads the file back.
    std::ofstream(path, std::ios::binary) << bytes;
}

// One injected fault: the n-th call (from 1) of an operation throws `message`; a read may
// instead return other bytes, and a remove with an empty message silently does nothing.
struct Fault {
    // call counts from 1, separately for each operation name.
    Fault(std::string operation, int call, std::string message, std::optional<std::string> readBytes = std::nullopt)
        : operation(std::move(operation)), call(call), message(std::move(message)), readBytes(std::move(readBytes)) {}

    std::string operation;
    int call;
    std::string message;
    std::optional<std::string> readBytes;
};

// Forwards to a real port, applying the faults it was given.
class ScriptedFileSystem final : public PresetFileSystem {
public:
    ScriptedFileSystem(std::shared_ptr<PresetFileSystem> real, std::vector<Fault> faults)
        : m_real(std::move(real)), m_faults(std::move(faults)) {}

    // Every override calls step first, so a throwing fault stops the real operation from running.
    bool isRegularFile(std::string const& path) override {
        step("isRegularFile");
        return m_real->isRegularFile(path);
    }
    void createDirectories(std::string const& path) override {
        step("createDirectories");
        m_real->createDirectories(path);
    }
    void remove(std::string const& path) override {
        // A remove fault with an empty message makes step return non-null, and the real remove is
        // skipped.
        if (step("remove")) return;
        m_real->remove(path);
    }
    std::string read(std::string const& path) override {
        // A read fault carrying readBytes returns those bytes instead of the disk's. A read fault
        // without them throws inside step.
        if (Fault const* fault = step("read"); fault != nullptr && fault->readBytes) return *fault->readBytes;
        return m_real->read(path);
    }
    void writeTemporary(std::string const& path, std::string const& contents) override {
        step("writeTemporary");
        m_real->writeTemporary(path, contents);
    }
    void rename(std::string const& from, std::string const& to) override {
        step("rename");
        m_real->rename(from, to);
    }
    void link(std::string const& from, std::string const& to) override {
        step("link");
        m_real->link(from, to);
    }
    void syncDirectory(std::string const& path) override {
        step("syncDirectory");
        m_real->syncDirectory(path);
    }
    std::unique_ptr<PresetFileLock> lock(std::string const& lockPath) override {
        step("lock");
        return m_real->lock(lockPath);
    }

    // The operation names in call order, including calls that threw.
    std::vector<std::string> const& calls() const { return m_calls; }

private:
    // Counts the call and throws or returns the fault it hits (for reads and removes).
    Fault const* step(std::string const& operation) {
        // Recorded before matching, so the call log also shows the call that throws.
        m_calls.push_back(operation);
        // Counts per operation: {"read", 3} means the third read made through this port object.
        int const number = ++m_counts[operation];
        for (Fault const& fault : m_faults) {
            if (fault.operation != operation || fault.call != number) continue;
            // Only these two fault shapes return to the caller; every other matching fault throws
            // its message.
            if (fault.readBytes || (operation == "remove" && fault.message.empty())) return &fault;
            throw std::runtime_error(fault.message);
        }
        return nullptr;
    }

    std::shared_ptr<PresetFileSystem> m_real;
    std::vector<Fault> m_faults;
    // Per-name call counters; they start at zero for each new ScriptedFileSystem.
    std::map<std::string, int> m_counts;
    std::vector<std::string> m_calls;
};

// Builds a gesture from the document contract's chord defaults with velocity 96. The attack mode
// is forced to "advanced", because gesture presets refuse any other mode.
inline nlohmann::json advancedGesture() {
    auto const& defaults = projectDocumentContract().at("defaults").at("gesture");
    nlohmann::json gesture{{"velocity", 96},
                           {"attack", defaults.at("newChordAttack")},
                           {"attackOrders", defaults.at("newChordAttackOrders")}};
    gesture["attack"]["mode"] = "advanced";
    return gesture;
}

// One rhythm event in the shape the rhythm payloads use.
inline nlohmann::json event(int offset, int duration, char const* part, int velocity) {
    return {{"offset", offset}, {"duration", duration}, {"part", part}, {"velocity", velocity}};
}

}  // namespace tonquill::host::testing
