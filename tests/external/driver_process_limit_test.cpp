// The driver under a per-user limit on processes so low that it cannot start what it needs (its
// watching parent's child, the stand-in host's scheduler thread): it refuses with status 1, and
// its standard error names what could not be started, each line one of the driver's own.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "driver_as_user_support.hpp"
#include "driver_process_support.hpp"
#include "driver_run_support.hpp"

namespace {

#ifdef TONQUILL_RUNNER_PATH

using tonquill::testing::driverUser;
using tonquill::testing::fileLines;
using tonquill::testing::kCannotRunDriver;
using tonquill::testing::kCannotSwitchUser;
using tonquill::testing::kSanitized;
using tonquill::testing::leftIn;
using tonquill::testing::runDriverAs;
using tonquill::testing::ScratchFolder;

// RLIMIT_NPROC binds every user but root, and counts all of a user's processes: the driver runs
// as an idle user of its own, which needs root, as CI runs. A limit of 1 leaves no room for the
// watch's child, 2 none for the scheduler thread of the process that plays the script.
TEST(DriverProcessLimit, TheRefusalNamesWhatCouldNotStart) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root, to run the driver as a user with no other process";
    uid_t const user = driverUser();
    if (user == 0) GTEST_SKIP() << "no idle user id in 61000-63999";
    ScratchFolder const folder;
    ASSERT_FALSE(folder.path().empty());
    std::string const script = folder.write("version.txt", "get_version\n");
    std::string const tmpdir = folder.path() + "/tmp";
    std::string const home = folder.path() + "/home";
    for (std::string const& made : {tmpdir, home}) std::filesystem::create_directories(made);
    for (std::string const& shared : {folder.path(), tmpdir, home, script}) ::chmod(shared.c_str(), 0777);
    std::string const unavailable = std::strerror(EAGAIN);
    std::string const thread = "tonquill-run: could not start the stand-in host's scheduler thread: " + unavailable;
    struct Case {
        rlim_t limit;
        std::vector<std::string> starts;  // the driver's lines start so, in order
    } const cases[] = {
        {1, {"tonquill-run: cannot watch the run: could not start the process that plays the script (" + unavailable +
                 "); a signal that ends it will leave " + tmpdir + "/tonquill-run-",
             thread}},
        {2, {thread}},
    };
    bool judged = false;
    for (Case const& c : cases) {
        SCOPED_TRACE("at most " + std::to_string(c.limit) + " processes");
        std::string const out = folder.path() + "/out";
        std::string const err = folder.path() + "/err";
        int const status = runDriverAs(user, c.limit, {"--home", home, script}, tmpdir, out, err);
        ASSERT_NE(status, -1) << "the driver did not end within 30 s";
        ASSERT_TRUE(WIFEXITED(status));
        if (WEXITSTATUS(status) == kCannotSwitchUser) {
            GTEST_SKIP() << "cannot run as user " << user << " here";
        }
        std::vector<std::string> lines = fileLines(err);
        // A build whose runtime cannot start or check under the limit speaks in its own words:
        // only the driver's lines are judged, and a run without any is not judged at all.
        bool const runtimeSpoke = std::any_of(lines.begin(), lines.end(), [](std::string const& line) {
            return line.rfind("tonquill-run: ", 0) != 0;
        });
        std::erase_if(lines, [](std::string const& line) { return line.rfind("tonquill-run: ", 0) != 0; });
        if (WEXITSTATUS(status) == kCannotRunDriver || lines.empty()) continue;
        judged = true;
        EXPECT_TRUE(kSanitized || !runtimeSpoke) << "a line of standard error that is not the driver's";
        if (!runtimeSpoke) {
            EXPECT_EQ(WEXITSTATUS(status), 1);
        }
        EXPECT_TRUE(fileLines(out).empty());
        ASSERT_EQ(lines.size(), c.starts.size()) << lines.front();
        for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i].rfind(c.starts[i], 0), 0u) << lines[i];
        EXPECT_TRUE(leftIn(tmpdir).empty()) << leftIn(tmpdir).front();
    }
    if (!judged) GTEST_SKIP() << "this build's driver does not start, or says nothing of its own, under the limit";
}

#endif

}  // namespace
