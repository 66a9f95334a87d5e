// The storage at the edges of the file system: links planted at temporary paths, a process
// file-size limit, a lock another holder keeps, a support folder nobody may write, and settings
// files no load can read.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "host_test_support.hpp"
#include "permission_checks.hpp"
#include "tonquill/host/rhythm_preset_library.hpp"
#include "tonquill/host/user_settings_contract.hpp"
#include "tonquill/host/user_settings_store.hpp"

namespace tonquill::host {
namespace {

using nlohmann::json;
using testing::event;
using testing::fileBytes;
using testing::writeFile;

class StorageEdges : public testing::TemporaryHome {
protected:
    void SetUp() override {
        TemporaryHome::SetUp();
        paths = userSettingsPaths();
        rhythm = makeRhythmPresetLibrary();
    }

    bool createPreset(std::string const& transactionId, std::string const& name) {
        return createRhythmPreset(*rhythm, transactionId, name, 4, json::array({event(0, 1, "bass", 100)}).dump()).ok;
    }

    // Every file beside `path` whose name starts with its name, the file itself excluded.
    std::vector<std::string> siblings(std::string const& path) const {
        std::vector<std::string> found;
        std::string const name = std::filesystem::path(path).filename().string();
        for (auto const& entry : std::filesystem::directory_iterator(std::filesystem::path(path).parent_path())) {
            std::string const other = entry.path().filename().string();
            if (other != name && other.rfind(name, 0) == 0) found.push_back(other.substr(name.size()));
        }
        return found;
    }

    UserSettingsPaths paths;
    std::unique_ptr<PresetLibrary> rhythm;
};

// A hard link planted at a temporary path must not be truncated and written through: the file
// it shares its bytes with stays as it was, for both stores.
TEST_F(StorageEdges, APlantedHardLinkIsNeverWrittenThrough) {
    ASSERT_TRUE(createPreset("t1", "First"));
    ASSERT_TRUE(loadUserSettings(paths).ok);
    std::string const victim = home + "/victim";
    for (std::string const& temporary : {rhythm->path() + ".tmp", paths.path + ".tmp"}) {
        writeFile(victim, "keep");
        ASSERT_EQ(::link(victim.c_str(), temporary.c_str()), 0) << temporary;
    }
    EXPECT_TRUE(createPreset("t2", "Second"));
    EXPECT_TRUE(setUserSetting(paths, "theme", R"("arctic")").ok);
    EXPECT_EQ(fileBytes(victim), "keep");
    EXPECT_EQ(json::parse(rhythm->load().libraryJson)["presets"].size(), 2U);
    EXPECT_FALSE(std::filesystem::exists(rhythm->path() + ".tmp"));
    EXPECT_FALSE(std::filesystem::exists(paths.path + ".tmp"));
}

// Runs `body` in a child whose file-size limit is `limit` bytes and gives its wait status.
int statusInChildWithFileSizeLimit(rlim_t limit, std::function<bool()> const& body) {
    pid_t const child = ::fork();
    if (child == 0) {
        rlimit const cap{limit, limit};
        if (::setrlimit(RLIMIT_FSIZE, &cap) != 0) ::_exit(2);
        ::_exit(body() ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return status;
}

// A save past the process's file-size limit used to kill the process (SIGXFSZ) and leave a torn
// temporary file; it must fail, keep the stored file and leave nothing beside it.
TEST_F(StorageEdges, ASavePastTheFileSizeLimitFailsAndRollsBack) {
    ASSERT_TRUE(createPreset("t1", "First"));
    ASSERT_TRUE(loadUserSettings(paths).ok);
    struct Case {
        char const* name;
        std::string path;
        std::function<bool()> save;
        char const* message;
    };
    Case const cases[] = {
        {"preset", rhythm->path(),
         [&] {
             auto const result = createRhythmPreset(*rhythm, "t2", std::string(60, 'x'), 4,
                                                    json::array({event(0, 1, "bass", 100)}).dump());
             return !result.ok && result.message == "Could not write temporary preset file";
         },
         "Could not write temporary preset file"},
        {"settings", paths.path,
         [&] {
             auto const result = setUserSetting(paths, "defaultBootProgression", json(std::string(200, 'C')).dump());
             return !result.ok && result.message == "Could not write temporary user settings file";
         },
         "Could not write temporary user settings file"},
    };
    for (auto const& c : cases) {
        auto const before = fileBytes(c.path);
        ASSERT_TRUE(before.has_value()) << c.name;
        int const status = statusInChildWithFileSizeLimit(before->size() + 8, c.save);
        EXPECT_FALSE(WIFSIGNALED(status)) << c.name << " killed by signal " << WTERMSIG(status);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.name << " did not fail with " << c.message;
        EXPECT_EQ(fileBytes(c.path), before) << c.name;
        EXPECT_TRUE(siblings(c.path) == std::vector<std::string>{".lock"}) << c.name;
    }
}

// Another holder keeping the lock makes an operation fail after kStoreLockWaitLimit instead of
// blocking the caller for as long as the holder likes.
TEST_F(StorageEdges, TheLockWaitIsBounded) {
    ASSERT_TRUE(createPreset("t1", "First"));
    ASSERT_TRUE(loadUserSettings(paths).ok);
    struct Case {
        char const* name;
        std::string lockPath;
        std::function<std::pair<bool, std::string>()> run;
        char const* message;
    };
    Case const cases[] = {
        {"preset", rhythm->path() + ".lock",
         [&] {
             auto const r = rhythm->load();
             return std::pair(r.ok, r.message);
         },
         "Could not acquire preset library lock"},
        {"settings", paths.path + ".lock",
         [&] {
             auto const r = loadUserSettings(paths);
             return std::pair(r.ok, r.message);
         },
         "Could not acquire user settings lock"},
    };
    for (auto const& c : cases) {
        int const holder = ::open(c.lockPath.c_str(), O_RDWR);
        ASSERT_GE(holder, 0) << c.name;
        ASSERT_EQ(::flock(holder, LOCK_EX), 0) << c.name;
        auto const started = std::chrono::steady_clock::now();
        auto const [ok, message] = c.run();
        auto const waited = std::chrono::steady_clock::now() - started;
        EXPECT_FALSE(ok) << c.name;
        EXPECT_EQ(message, c.message) << c.name;
        EXPECT_GE(waited, kStoreLockWaitLimit - std::chrono::milliseconds(100)) << c.name;
        EXPECT_LT(waited, kStoreLockWaitLimit + std::chrono::seconds(5)) << c.name;
        ::close(holder);
        EXPECT_TRUE(c.run().first) << c.name << " after the holder let go";
    }
}

std::size_t entriesIn(char const* folder) {
    std::size_t count = 0;
    for ([[maybe_unused]] auto const& entry : std::filesystem::directory_iterator(folder)) ++count;
    return count;
}

// Holds a lock from another process until destroyed.
class LockHeldElsewhere {
public:
    explicit LockHeldElsewhere(std::string const& lockPath) {
        int ready[2];
        if (::pipe(ready) != 0 || ::pipe(m_release) != 0) return;
        m_child = ::fork();
        if (m_child == 0) {
            ::close(ready[0]);
            ::close(m_release[1]);  // so that the parent's close ends the read below
            int const fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT, 0600);
            char const held = fd >= 0 && ::flock(fd, LOCK_EX) == 0 ? 'y' : 'n';
            (void)!::write(ready[1], &held, 1);
            char ignored = 0;
            (void)!::read(m_release[0], &ignored, 1);  // returns when the parent closes its end
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(m_release[0]);
        char held = 'n';
        m_held = m_child > 0 && ::read(ready[0], &held, 1) == 1 && held == 'y';
        ::close(ready[0]);
    }
    ~LockHeldElsewhere() {
        ::close(m_release[1]);
        if (m_child > 0) ::waitpid(m_child, nullptr, 0);
    }
    LockHeldElsewhere(LockHeldElsewhere const&) = delete;
    LockHeldElsewhere& operator=(LockHeldElsewhere const&) = delete;
    bool held() const { return m_held; }

private:
    int m_release[2] = {-1, -1};
    pid_t m_child = -1;
    bool m_held = false;
};

// While another process holds a lock, one helper at most waits for it: the first request waits
// its limit, later ones fail at once, and threads and descriptors stay flat even with few
// descriptors to spare. Once the holder lets go, the lock is taken again.
TEST_F(StorageEdges, AHeldLockCostsOneWaiter) {
    ASSERT_TRUE(createPreset("t1", "First"));
    ASSERT_TRUE(loadUserSettings(paths).ok);
    struct Case {
        char const* name;
        std::string lockPath;
        std::function<std::pair<bool, std::string>()> run;
        char const* message;
    };
    Case const cases[] = {
        {"settings", paths.path + ".lock",
         [&] {
             auto const r = setUserSettingReplacingUnreadable(paths, "theme", R"("arctic")");
             return std::pair(r.ok, r.message);
         },
         "Could not acquire user settings lock"},
        {"preset", rhythm->path() + ".lock",
         [&] {
             auto const r = rhythm->load();
             return std::pair(r.ok, r.message);
         },
         "Could not acquire preset library lock"},
    };
    for (auto const& c : cases) {
        {
            LockHeldElsewhere const holder(c.lockPath);
            ASSERT_TRUE(holder.held()) << c.name;
            std::size_t const threads = entriesIn("/proc/self/task");
            std::size_t const descriptors = entriesIn("/proc/self/fd");
            rlimit saved{};
            ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
            rlimit lowered = saved;
            lowered.rlim_cur = descriptors + 8;
            ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
            auto const started = std::chrono::steady_clock::now();
            for (int i = 0; i < 20; ++i) {
                auto const [ok, message] = c.run();
                EXPECT_FALSE(ok) << c.name << " request " << i;
                EXPECT_EQ(message, c.message) << c.name << " request " << i;
            }
            auto const waited = std::chrono::steady_clock::now() - started;
            std::size_t const threadsAfter = entriesIn("/proc/self/task");
            std::size_t const descriptorsAfter = entriesIn("/proc/self/fd");
            ::setrlimit(RLIMIT_NOFILE, &saved);
            EXPECT_LE(threadsAfter, threads + 1) << c.name;
            EXPECT_LE(descriptorsAfter, descriptors + 1) << c.name;
            EXPECT_LT(waited, kStoreLockWaitLimit + 20 * kStoreLockReleaseGrace + std::chrono::seconds(2))
                << c.name << ": one wait only";
        }
        // The abandoned helper takes the lock and lets it go as soon as the holder is gone.
        bool taken = false;
        for (int attempt = 0; attempt < 50 && !taken; ++attempt) {
            taken = c.run().first;
            if (!taken) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        EXPECT_TRUE(taken) << c.name << " after the holder let go";
    }
}

// A link planted at a lock path is never followed: the lock fails with its usual message and
// nothing is created where the link points.
TEST_F(StorageEdges, ALockNeverFollowsALink) {
    ASSERT_TRUE(createPreset("t1", "First"));
    ASSERT_TRUE(loadUserSettings(paths).ok);
    struct Case {
        char const* name;
        std::string lockPath;
        std::function<std::pair<bool, std::string>()> run;
        char const* message;
    };
    Case const cases[] = {
        {"settings", paths.path + ".lock",
         [&] {
             auto const r = loadUserSettings(paths);
             return std::pair(r.ok, r.message);
         },
         "Could not acquire user settings lock"},
        {"preset", rhythm->path() + ".lock",
         [&] {
             auto const r = rhythm->load();
             return std::pair(r.ok, r.message);
         },
         "Could not acquire preset library lock"},
    };
    std::filesystem::create_directories(home + "/elsewhere");
    for (auto const& c : cases) {
        std::string const target = home + "/elsewhere/" + c.name;
        std::filesystem::remove(c.lockPath);
        std::filesystem::create_symlink(target, c.lockPath);
        auto const [ok, message] = c.run();
        EXPECT_FALSE(ok) << c.name;
        EXPECT_EQ(message, c.message) << c.name;
        EXPECT_FALSE(std::filesystem::exists(target)) << c.name;
        EXPECT_TRUE(std::filesystem::is_symlink(c.lockPath)) << c.name;
    }
}

// Reads from a folder nobody may write work without a lock file (an existing one is still
// taken); what would have to write still fails, and writes nothing.
TEST_F(StorageEdges, ReadsWorkInAFolderNobodyMayWrite) {
    ASSERT_TRUE(createPreset("t1", "First"));
    ASSERT_TRUE(loadUserSettings(paths).ok);
    std::string const presetFolder = parentPath(rhythm->path());
    std::filesystem::remove(rhythm->path() + ".lock");
    std::filesystem::remove(paths.path + ".lock");
    std::string const emptyHome = home + "/first-run";
    std::filesystem::create_directories(emptyHome + "/Library/Application Support");
    UserSettingsPaths const firstRun{emptyHome + "/Library/Application Support/Tonquill.user_settings.json", ""};

    for (std::string const& folder : {presetFolder, supportFolder(), emptyHome + "/Library/Application Support"}) {
        ASSERT_EQ(::chmod(folder.c_str(), 0500), 0);
    }
    {
        tonquill::testing::PermissionChecksEnforced const enforced;
        if (!enforced.active()) GTEST_SKIP() << "permissions cannot be enforced here";
        auto const settings = loadUserSettings(paths);
        EXPECT_TRUE(settings.ok) << settings.message;
        auto const presets = rhythm->load();
        EXPECT_TRUE(presets.ok) << presets.message;
        EXPECT_EQ(json::parse(presets.libraryJson)["presets"].size(), 1U);
        EXPECT_FALSE(std::filesystem::exists(paths.path + ".lock"));
        EXPECT_FALSE(std::filesystem::exists(rhythm->path() + ".lock"));

        EXPECT_FALSE(setUserSetting(paths, "theme", R"("arctic")").ok);
        EXPECT_FALSE(loadUserSettings(firstRun).ok);  // the defaults cannot be written
        EXPECT_TRUE(std::filesystem::is_empty(emptyHome + "/Library/Application Support"));
    }
    for (std::string const& folder : {presetFolder, supportFolder(), emptyHome + "/Library/Application Support"}) {
        ::chmod(folder.c_str(), 0700);
    }
    // A lock file this process may only read is still taken.
    ASSERT_TRUE(loadUserSettings(paths).ok);
    ASSERT_EQ(::chmod((paths.path + ".lock").c_str(), 0400), 0);
    ASSERT_EQ(::chmod(supportFolder().c_str(), 0500), 0);
    {
        tonquill::testing::PermissionChecksEnforced const enforced;
        auto const settings = loadUserSettings(paths);
        EXPECT_TRUE(settings.ok) << settings.message;
    }
    ::chmod(supportFolder().c_str(), 0700);
}

// A settings file no load can read is set aside under a name that says so and replaced by the
// defaults with the one change; a file that loads is changed as setUserSetting does, and a
// refused change (or no file at all) writes nothing.
TEST_F(StorageEdges, AnUnreadableSettingsFileIsSetAsideAndReplaced) {
    json const defaults = defaultUserSettings();
    ASSERT_EQ(defaults["gestureKeyswitchOctave"], "6");
    enum Outcome { replaced, setInPlace, refused };
    struct Case {
        char const* name;
        std::optional<std::string> settingsBytes;  // none: no settings file
        std::optional<std::string> legacyBytes;
        mode_t mode;
        char const* value;
        Outcome outcome;
        char const* message;
    };
    std::string const loaded = loadUserSettings(paths).settingsJson;
    Case const cases[] = {
        {"not JSON", "{\"theme\": ", std::nullopt, 0600, R"("arctic")", replaced, ""},
        {"unknown key", R"({"themeColour": "red"})", std::nullopt, 0600, R"("arctic")", replaced, ""},
        {"not readable", R"({"theme": "deep-ocean"})", std::nullopt, 0000, R"("arctic")", replaced, ""},
        {"corrupt legacy file only", std::nullopt, "[1, 2", 0600, R"("arctic")", replaced, ""},
        {"a file that loads", loaded, std::nullopt, 0600, R"("arctic")", setInPlace, ""},
        {"no file", std::nullopt, std::nullopt, 0600, R"("arctic")", refused,
         "User settings must be loaded before writing"},
        {"an invalid value", "{\"theme\": ", std::nullopt, 0600, R"("dark")", refused, "Invalid value for theme"},
    };
    for (auto const& c : cases) {
        std::filesystem::remove_all(supportFolder());
        std::filesystem::create_directories(parentPath(paths.legacyPath));
        if (c.settingsBytes) writeFile(paths.path, *c.settingsBytes);
        if (c.legacyBytes) writeFile(paths.legacyPath, *c.legacyBytes);
        if (c.settingsBytes) ::chmod(paths.path.c_str(), c.mode);
        tonquill::testing::PermissionChecksEnforced const enforced;
        if (c.mode == 0000 && !enforced.active()) continue;

        auto const result = setUserSettingReplacingUnreadable(paths, "theme", c.value);
        if (c.outcome == refused) {
            EXPECT_FALSE(result.ok) << c.name;
            EXPECT_EQ(result.code, "user_settings_error") << c.name;
            EXPECT_EQ(result.message, c.message) << c.name;
            EXPECT_EQ(fileBytes(paths.path), c.settingsBytes) << c.name;
            if (c.settingsBytes) {
                EXPECT_TRUE(siblings(paths.path) == std::vector<std::string>{".lock"}) << c.name;
            }
            continue;
        }
        ASSERT_TRUE(result.ok) << c.name << ": " << result.message;
        json expected = c.outcome == replaced ? defaults : json::parse(*c.settingsBytes);
        expected["theme"] = "arctic";
        EXPECT_EQ(json::parse(result.settingsJson), expected) << c.name;
        EXPECT_EQ(json::parse(*fileBytes(paths.path)), expected) << c.name;
        EXPECT_TRUE(loadUserSettings(paths).ok) << c.name;
        if (c.legacyBytes) {
            EXPECT_EQ(fileBytes(paths.legacyPath), c.legacyBytes) << c.name;
        }
        std::string corrupt;
        for (auto const& suffix : siblings(paths.path)) {
            if (suffix.rfind(".corrupt-", 0) == 0) corrupt = paths.path + suffix;
        }
        EXPECT_EQ(corrupt.empty(), c.outcome == setInPlace || !c.settingsBytes) << c.name;
        if (corrupt.empty()) continue;
        ::chmod(corrupt.c_str(), 0600);
        EXPECT_EQ(fileBytes(corrupt), c.settingsBytes) << c.name;
    }
}

// A precheck that refuses the change runs before anything is written, so the file stays.
TEST_F(StorageEdges, ARefusingPrecheckWritesNothing) {
    ASSERT_TRUE(loadUserSettings(paths).ok);
    auto const before = fileBytes(paths.path);
    json seen;
    auto const refuse = [&](json const& next) {
        seen = next;
        throw std::runtime_error("refused by the caller");
    };
    auto const result = setUserSetting(paths, "theme", R"("arctic")", refuse);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.code, "user_settings_error");
    EXPECT_EQ(result.message, "refused by the caller");
    EXPECT_EQ(seen["theme"], "arctic");
    EXPECT_EQ(fileBytes(paths.path), before);

    writeFile(paths.path, "not json");
    auto const replacing = setUserSettingReplacingUnreadable(paths, "theme", R"("arctic")", refuse);
    EXPECT_EQ(replacing.message, "refused by the caller");
    EXPECT_EQ(fileBytes(paths.path), "not json");
    EXPECT_TRUE(siblings(paths.path) == std::vector<std::string>{".lock"});
}

}  // namespace
}  // namespace tonquill::host
