#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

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
    const fs::path path_ = folder_.file("services");
};

TEST_F(ServicesFile, FindsNamesAndAliasesOfAnyProtocol) {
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

}  // namespace
