/*
 * Runs the look-ups and the writers of the services file on a scratch file. The fixture points
 * ZQS_SERVICES at that file before each test and unsets it afterwards, so the system's table is
 * neither read nor changed. A test writes a table as text, calls the functions and compares their
 * results, the port variable or the file's new text. The last test lets several processes write at
 * once to check the lock.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "ScratchFolder.h"
#include "servicesfile.h"

namespace fs = std::filesystem;

namespace {

class ServicesFile : public testing::Test {
protected:
    void SetUp() override { setenv("ZQS_SERVICES", path_.c_str(), 1); }
    void TearDown() override { unsetenv("ZQS_SERVICES"); }
    void write(const std::string& text) { folder_.write("services", text); }
    const zqtest::ScratchFolder folder_{"zqservices"};
    // Built from folder_, which must therefore be declared before it: members are initialised in
    // the order of their declaration.
    const fs::path path_ = folder_.file("services");
};

TEST_F(ServicesFile, FindsNamesAndAliasesOfAnyProtocol) {
    // Each line has a form of its own: tabs, a trailing comment, aliases before a CRLF, and a last
    // line without a line end. "vwserver" is found only when the "\r" is not taken as part of it.
    write("# services of the test\n"
          "\n"
          "TKL_MIN\t\t12000/tcp\n"
          "TKL_MAX 12009/udp   # upper end\n"
          "vwkernel  11000/tcp  kernel  vwserver\r\n"
          "last 7/tcp");
    const struct {
        const char* name;
        unsigned port;
    } cases[] = {{"TKL_MIN", 12000}, {"TKL_MAX", 12009}, {"vwkernel", 11000},
                 {"kernel", 11000},  {"vwserver", 11000}, {"last", 7}};
    for (const auto& c : cases) {
        unsigned port = 0;
        EXPECT_TRUE(win::lookupService(c.name, port)) << c.name;
        EXPECT_EQ(port, c.port) << c.name;
    }
}

// A protocol named by the caller skips the lines of other protocols, so the
// first line of that protocol wins.
TEST_F(ServicesFile, AProtocolSelectsItsOwnLines) {
    write("socks 1090/udp\nsocks 1080/tcp\nonlyudp 9/udp\n");
    unsigned port = 0;
    EXPECT_TRUE(win::lookupService("socks", port, "tcp"));
    EXPECT_EQ(port, 1080u);
    EXPECT_TRUE(win::lookupService("socks", port, "udp"));
    EXPECT_EQ(port, 1090u);
    // An empty protocol selects no line in particular, so the udp line wins by standing first.
    EXPECT_TRUE(win::lookupService("socks", port, ""));
    EXPECT_EQ(port, 1090u);
    port = 5;
    EXPECT_FALSE(win::lookupService("onlyudp", port, "tcp"));
    EXPECT_EQ(port, 5u);
}

TEST_F(ServicesFile, MissesLeaveThePortAlone) {
    write("TKL_MIN 12000/tcp\n"
          "# hidden 1/tcp\n"
          "commented 2/tcp # hidden2\n"
          "noproto 3\n"
          "big 70000/tcp\n"
          "zero 0/tcp\n"
          "word x1/tcp\n"
          "slash /tcp\n");
    // "tkl_min" differs in case only, "TKL" is just the start of a name, and "hidden2" stands only
    // in a comment behind a valid entry. The other names have no valid port field or can name no
    // entry.
    for (const char* name : {"tkl_min", "TKL", "hidden", "hidden2", "noproto", "big", "zero",
                             "word", "slash", "", "#"}) {
        unsigned port = 42;
        EXPECT_FALSE(win::lookupService(name, port)) << name;
        EXPECT_EQ(port, 42u) << name;
    }
}

TEST_F(ServicesFile, FirstLineWinsAndAMissingFileFindsNothing) {
    write("dup 100/tcp\ndup 200/udp\n");
    unsigned port = 0;
    EXPECT_TRUE(win::lookupService("dup", port));
    EXPECT_EQ(port, 100u);

    fs::remove(path_);
    port = 5;
    EXPECT_FALSE(win::lookupService("dup", port));
    EXPECT_EQ(port, 5u);
}

TEST_F(ServicesFile, DefaultsToTheSystemFile) {
    EXPECT_EQ(win::servicesFilePath(), path_.string());
    unsetenv("ZQS_SERVICES");
    EXPECT_EQ(win::servicesFilePath(), "/etc/services");
    setenv("ZQS_SERVICES", "", 1);
    EXPECT_EQ(win::servicesFilePath(), "/etc/services");
}

TEST_F(ServicesFile, TheWriterAddsAndRemovesWholeLinesAndKeepsTheRest) {
    // The missing line end makes addService finish the line first; "last" is looked up below to
    // show that its port is still 7.
    write("# kept comment\r\nkeep 100/tcp alias\r\nlast 7/tcp");  // no line end at the end
    // Mode 0640 differs both from the 0644 of a new file and from the 0600 of a fresh temporary
    // file, so finding it again shows that the bits were carried over.
    fs::permissions(path_, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    ASSERT_EQ(win::addService("new_svc", 50200), 0);
    ASSERT_EQ(win::addService("udp_svc", 50201, "udp"), 0);
    unsigned port = 0;
    ASSERT_TRUE(win::lookupService("new_svc", port));
    EXPECT_EQ(port, 50200u);
    ASSERT_TRUE(win::lookupService("last", port));
    EXPECT_EQ(port, 7u);
    EXPECT_EQ(win::serviceOfPort(50200), "new_svc");
    EXPECT_EQ(win::serviceOfPort(50201), "");  // not a tcp entry
    EXPECT_EQ(win::serviceOfPort(50201, "udp"), "udp_svc");
    EXPECT_EQ(win::serviceOfPort(100), "keep");
    EXPECT_EQ(fs::status(path_).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

    const struct {
        const char* name;
        unsigned port;
        const char* protocol;
    } refused[] = {{"", 1, "tcp"}, {"a b", 1, "tcp"}, {"a#b", 1, "tcp"}, {"a\nb 2/tcp", 1, "tcp"},
                   {"ok", 0, "tcp"}, {"ok", 65536, "tcp"}, {"ok", 1, ""}, {"ok", 1, "t cp"}};
    // The refused calls must leave the text as it is, even for the name that carries a whole
    // second entry behind a line end.
    const std::string before = folder_.read("services");
    for (const auto& r : refused) EXPECT_EQ(win::addService(r.name, r.port, r.protocol), EINVAL) << r.name;
    EXPECT_EQ(folder_.read("services"), before);

    ASSERT_EQ(win::removeService("keep"), 0);
    // The alias goes with the entry, as both stand on the one removed line.
    EXPECT_FALSE(win::lookupService("keep", port));
    EXPECT_FALSE(win::lookupService("alias", port));
    EXPECT_EQ(win::removeService("keep"), ENOENT);
    EXPECT_EQ(win::removeService("alias"), ENOENT);  // an alias names no line of its own
    const std::string after = folder_.read("services");
    EXPECT_EQ(after.rfind("# kept comment\r\n", 0), 0u);
    // The comment line says "kept", so "keep" could come only from the entry that was removed.
    EXPECT_EQ(after.find("keep"), std::string::npos);

    fs::remove(path_);
    ASSERT_EQ(win::addService("first", 40000), 0);  // a missing file is made
    EXPECT_EQ(folder_.read("services"), "first\t40000/tcp\n");
}

}  // namespace

namespace {

// Gives the append tests a suite name of their own on the same scratch file and variable.
class ServicesEntryAppend : public ServicesFile {};

TEST_F(ServicesEntryAppend, OnlyAnAbsentNameIsAppendedInItsColumns) {
    write("keep 100/tcp kernel\nother 7/udp");
    ASSERT_EQ(win::addServiceOnce("zqkernel", 11000, "tcp", 16), 0);
    const std::string once = folder_.read("services");
    EXPECT_EQ(once, "keep 100/tcp kernel\nother 7/udp\nzqkernel        11000/tcp\n");
    // Known by name, by alias, under another protocol: nothing is written.
    for (const char* name : {"zqkernel", "kernel", "other"})
        EXPECT_EQ(win::addServiceOnce(name, 12000, "tcp", 16), EEXIST) << name;
    EXPECT_EQ(folder_.read("services"), once);
    // A name as wide as its field still gets its blank.
    ASSERT_EQ(win::addServiceOnce("sixteen_letters_", 1, "tcp", 16), 0);
    // The name fills all 16 columns, so the padding is the one blank that must part it from the
    // port.
    EXPECT_NE(folder_.read("services").find("\nsixteen_letters_ 1/tcp\n"), std::string::npos);
    EXPECT_EQ(win::addServiceOnce("a b", 1, "tcp", 16), EINVAL);
}

// The look-up and the append share one lock, so one child gets 0 and the others find the name and
// get EEXIST. Each child opens the lock file itself, and flock keeps such separate opens apart
// even between processes with one parent.
TEST_F(ServicesEntryAppend, WritersInManyProcessesAppendTheNameOnce) {
    write("");
    std::vector<pid_t> children;
    for (int i = 0; i < 8; ++i) {
        const pid_t pid = fork();
        if (pid == 0) {
            const int rc = win::addServiceOnce("zqlogger", 11002, "tcp", 16);
            // _exit ends the child here: it must not run on into the loop and the checks of the
            // parent, nor flush output buffers copied by fork.
            _exit(rc == 0 || rc == EEXIST ? 0 : 1);
        }
        children.push_back(pid);
    }
    // The file is read only after the last child has ended, when no writer can still be at work.
    for (const pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_EQ(folder_.read("services"), "zqlogger        11002/tcp\n");
}

}  // namespace
