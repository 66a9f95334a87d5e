/*
 * Tests the native file systems for the preset library and user settings inside a temporary home
 * folder provided by TemporaryHome. They cover path-splitting helpers, the two-mebibyte limit on
 * reads and writes, and exclusive creation of temporary files with owner-only permissions. They
 * also cover private directory creation, rename followed by a directory sync, hard links as second
 * names, and a lock that blocks a second holder until released. Both factories fail in the same
 * places but word their messages differently, and the settings family appends the path to some of
 * them.
 */
#include "tonquill/host/file_system.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "host_test_support.hpp"
#include "tonquill/host/native_file_system.hpp"

namespace tonquill::host {
namespace {

using testing::fileBytes;
using testing::writeFile;

// Every test gets a fresh preset file system, and home comes from the fixture base.
class NativeFileSystem : public testing::TemporaryHome {
protected:
    std::shared_ptr<PresetFileSystem> files = makeNativePresetFileSystem();
};

// Returns the runtime_error message, or an empty string if the step does not throw, so tests can
// compare the exact wording; other exception types propagate.
std::string failureOf(auto&& step) {
    try {
        step();
    } catch (std::runtime_error const& error) {
        return error.what();
    }
    return "";
}

TEST(ParentPath, SplitsAtTheLastSeparator) {
    struct Case {
        char const* path;
        char const* parent;
    };
    // Slash and backslash both count as separators and the last one wins. A name at the root or
    // with no separator has an empty parent.
    Case const cases[] = {{"/a/b/c.json", "/a/b"}, {"file.json", ""},  {"/file.json", ""},
                          {"a\\b\\c", "a\\b"},     {"a/b\\c", "a/b"},  {"", ""}};
    for (auto const& c : cases) EXPECT_EQ(parentPath(c.path), c.parent) << c.path;
}

TEST_F(NativeFileSystem, ReadsUpToTwoMebibytes) {
    // A file of exactly the limit is read in full; one byte more fails with the size error.
    std::string const exact(kMaximumStoredFileSize, 'x');
    writeFile(home + "/exact", exact);
    writeFile(home + "/over", exact + "x");
    EXPECT_EQ(files->read(home + "/exact"), exact);
    EXPECT_EQ(failureOf([&] { files->read(home + "/over"); }), "Preset library exceeds the 2 MiB limit");
    EXPECT_EQ(failureOf([&] { files->read(home + "/missing"); }), "Could not open preset library");
}

TEST_F(NativeFileSystem, RefusesOversizedWritesBeforeTouchingTheDisk) {
    std::string const path = home + "/library.json.tmp";
    // The size check comes before any file is created, so no file is left at path afterwards.
    EXPECT_EQ(failureOf([&] { files->writeTemporary(path, std::string(kMaximumStoredFileSize + 1, 'x')); }),
              "Preset library exceeds the 2 MiB limit");
    EXPECT_FALSE(std::filesystem::exists(path));
    files->writeTemporary(path, "{}");
    EXPECT_EQ(fileBytes(path), "{}");
    struct stat status {};
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
}

// Whatever is planted at a temporary path is unlinked first and never written through; a folder
// there is not removed and still refuses the write.
TEST_F(NativeFileSystem, TemporaryFilesAreCreatedExclusively) {
    std::string const victim = home + "/victim";
    std::string const temporary = home + "/library.json.tmp";
    struct Case {
        char const* name;
        std::function<int()> plant;
        bool writes;
    };
    // Each case plants something at the temporary path. Links and a stale file are replaced by a
    // fresh regular file with a single link. A folder makes the write fail and is left in place.
    // The victim keeps its contents every time.
    Case const cases[] = {
        {"symbolic link", [&] { return ::symlink(victim.c_str(), temporary.c_str()); }, true},
        {"dangling symbolic link", [&] { return ::symlink((home + "/nowhere").c_str(), temporary.c_str()); }, true},
        {"hard link", [&] { return ::link(victim.c_str(), temporary.c_str()); }, true},
        {"stale file", [&] { writeFile(temporary, "stale contents"); return 0; }, true},
        {"folder", [&] { return ::mkdir(temporary.c_str(), 0700); }, false},
    };
    for (auto const& c : cases) {
        writeFile(victim, "keep");
        ASSERT_EQ(c.plant(), 0) << c.name;
        if (c.writes) {
            EXPECT_NO_THROW(files->writeTemporary(temporary, "{}")) << c.name;
            struct stat status {};
            ASSERT_EQ(::lstat(temporary.c_str(), &status), 0) << c.name;
            EXPECT_TRUE(S_ISREG(status.st_mode)) << c.name;
            EXPECT_EQ(status.st_nlink, 1U) << c.name;
            EXPECT_EQ(fileBytes(temporary), "{}") << c.name;
        } else {
            EXPECT_EQ(failureOf([&] { files->writeTemporary(temporary, "{}"); }),
                      "Could not create temporary preset file")
                << c.name;
            EXPECT_TRUE(std::filesystem::is_directory(temporary)) << c.name;
        }
        EXPECT_EQ(fileBytes(victim), "keep") << c.name;
        // Clearing the temporary path lets the next case plant into an empty spot.
        std::filesystem::remove_all(temporary);
    }
}

TEST_F(NativeFileSystem, CreatesMissingAncestorsPrivately) {
    std::string const deep = home + "/a/b/c";
    files->createDirectories(deep);
    // Creating folders that already exist, or an empty path, is a no-op.
    files->createDirectories(deep);  // existing folders are fine
    files->createDirectories("");
    for (std::string const& folder : {home + "/a", home + "/a/b", deep}) {
        struct stat status {};
        ASSERT_EQ(::stat(folder.c_str(), &status), 0) << folder;
        EXPECT_TRUE(S_ISDIR(status.st_mode));
        EXPECT_EQ(status.st_mode & 0777, 0700u) << folder;
    }
    EXPECT_FALSE(files->isRegularFile(deep));
    EXPECT_FALSE(files->isRegularFile(deep + "/missing"));
}

TEST_F(NativeFileSystem, FamiliesSayWhatFailed) {
    writeFile(home + "/blocker", "");
    auto const settings = makeNativeUserSettingsFileSystem();
    // blocker is a regular file, so nothing can be created below it. The settings message names
    // the first folder that failed, blocker/x.
    EXPECT_EQ(failureOf([&] { files->createDirectories(home + "/blocker/x/y"); }),
              "Could not create preset directory");
    EXPECT_EQ(failureOf([&] { settings->createDirectories(home + "/blocker/x/y"); }),
              "Could not create user settings directory: " + home + "/blocker/x");
    EXPECT_EQ(failureOf([&] { settings->read(home + "/missing"); }),
              "Could not open user settings file: " + home + "/missing");
    EXPECT_EQ(failureOf([&] { settings->rename(home + "/missing", home + "/other"); }),
              "Could not install user settings file");
    EXPECT_EQ(failureOf([&] { files->rename(home + "/missing", home + "/other"); }),
              "Could not install preset library");
    EXPECT_EQ(failureOf([&] { files->syncDirectory(home + "/missing"); }), "Could not flush preset directory");
    EXPECT_EQ(failureOf([&] { files->lock(home + "/blocker/x.lock"); }), "Could not acquire preset library lock");
    EXPECT_EQ(failureOf([&] { settings->lock(home + "/blocker/x.lock"); }), "Could not acquire user settings lock");
    // Removing a file that does not exist is not an error.
    EXPECT_NO_THROW(files->remove(home + "/missing"));
}

TEST_F(NativeFileSystem, RenameReplacesInOneStep) {
    writeFile(home + "/a.json", "old");
    files->writeTemporary(home + "/a.json.tmp", "new");
    files->rename(home + "/a.json.tmp", home + "/a.json");
    // Syncing home flushes the folder entry that the rename changed.
    files->syncDirectory(home);
    EXPECT_EQ(fileBytes(home + "/a.json"), "new");
    EXPECT_FALSE(std::filesystem::exists(home + "/a.json.tmp"));
}

// A second name outlives the first being replaced; it is never made over an existing file, and
// a symbolic link gets the second name itself, not its target.
TEST_F(NativeFileSystem, ALinkIsASecondNameOfTheFile) {
    writeFile(home + "/a.json", "old");
    files->link(home + "/a.json", home + "/a.json.kept");
    files->writeTemporary(home + "/a.json.tmp", "new");
    files->rename(home + "/a.json.tmp", home + "/a.json");
    EXPECT_EQ(fileBytes(home + "/a.json"), "new");
    EXPECT_EQ(fileBytes(home + "/a.json.kept"), "old");

    auto const settings = makeNativeUserSettingsFileSystem();
    // Linking fails when the new name already exists, and the existing second name keeps its old
    // contents.
    EXPECT_EQ(failureOf([&] { settings->link(home + "/a.json", home + "/a.json.kept"); }),
              "Could not link user settings file");
    EXPECT_EQ(failureOf([&] { files->link(home + "/missing", home + "/other"); }), "Could not link preset library");
    EXPECT_EQ(fileBytes(home + "/a.json.kept"), "old");

    std::filesystem::create_symlink(home + "/a.json", home + "/pointer");
    files->link(home + "/pointer", home + "/pointer.kept");
    EXPECT_TRUE(std::filesystem::is_symlink(home + "/pointer.kept"));
}

TEST(FolderOf, IsTheFolderARenameChanges) {
    struct Case {
        char const* path;
        char const* folder;
    };
    // Unlike parentPath, folderOf gives "/" for a root-level file and "." for a bare name, which
    // makes it usable for a directory sync.
    Case const cases[] = {{"/a/b/c.json", "/a/b"}, {"/file.json", "/"}, {"file.json", "."}};
    for (auto const& c : cases) EXPECT_EQ(folderOf(c.path), c.folder) << c.path;
}

TEST_F(NativeFileSystem, SecondLockWaitsForTheFirst) {
    std::string const lockPath = home + "/made/here/library.json.lock";
    // lock creates the missing parent folders and a regular lock file, and the returned handle
    // holds the lock until it is reset.
    auto held = files->lock(lockPath);
    EXPECT_TRUE(files->isRegularFile(lockPath));
    std::atomic<bool> acquired = false;
    // The second thread uses its own file-system instance and blocks inside lock.
    std::thread second([&] {
        auto const other = makeNativePresetFileSystem()->lock(lockPath);
        acquired = true;
    });
    // After 100 ms the second thread must still be waiting. Resetting the held handle then lets it
    // acquire the lock and finish.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(acquired);
    held.reset();
    second.join();
    EXPECT_TRUE(acquired);
}

}  // namespace
}  // namespace tonquill::host
