// The warehouse's services end to end: hubsetup installs the logger and the
// server of a temporary install folder as services on a test control
// database whose service parameters it wrote itself, replaces, stops,
// starts and removes them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "RegistryKey.h"
#include "ScratchFolder.h"
#include "ServerHarness.h"
#include "targetpaths.h"
#include "ZQIniFile.h"
#include "programrun.h"
#include "servicemanager.h"
#include "setupregistry.h"

namespace fs = std::filesystem;

namespace {

class ServiceInstallEndToEnd : public testing::Test {
protected:
    void SetUp() override {
        const std::string bin = scratch_.folder("install/bin");
        fs::create_symlink(ZQ_HUBSERVER, bin + "/hubserver");
        fs::create_symlink(ZQ_HUBLOGGER, bin + "/hublogger");
    }
    void TearDown() override {
        for (const char* name : {"KVTDWServer", "KVTDWLogger"}) (void)win::stopService(name, 60000);
    }
    // Runs hubsetup to its end: its exit status, its standard error on failure.
    ::testing::AssertionResult setup(const std::vector<std::string>& words) {
        std::vector<std::string> args = {ZQ_HUBSETUP};
        args.insert(args.end(), words.begin(), words.end());
        const zqtest::ProgramEnd end = zqtest::ProgramRun(scratch_, "hubsetup").run(args, {});
        if (end.status == 0) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "hubsetup " << words.front() << " ended with " << end.status << ": "
                                             << end.err;
    }
    static bool running(const std::string& name) {
        win::ServiceQuery q;
        return win::queryService(name, q) == 0 && q.running && q.reported &&
               q.status.currentState == win::kServiceRunning;
    }
    static int pidOf(const std::string& name) {
        win::ServiceQuery q;
        return win::queryService(name, q) == 0 ? q.pid : 0;
    }
    static win::ServiceDefinition definition(const std::string& name) {
        win::ServiceDefinition d;
        EXPECT_EQ(win::readServiceDefinition(name, d), 0) << name;
        return d;
    }
    std::string install() const { return scratch_.file("install"); }
    // Waits until the server's kernel has told the logger of its start n
    // times (two start events each): a stop before it would meet a kernel
    // that does not listen yet.
    void awaitKernelStarts(long n) {
        EXPECT_TRUE(zqtest::eventually([&] {
            const std::vector<int> numbers = harness_.loggedNumbers();
            return std::count(numbers.begin(), numbers.end(), 12001) >= 2 * n;
        })) << "the server's kernel did not start " << n << " times";
    }

    ServerHarness harness_;
    const zqtest::ScratchFolder scratch_{"zqsetupe2e"};
};

TEST_F(ServiceInstallEndToEnd, TheServerAndTheLoggerAreInstalledReplacedStoppedStartedAndRemoved) {
    ASSERT_TRUE(harness_.prepare());
    // The service parameters are the set-up's own.
    ASSERT_EQ(zqwin::deleteKey(kServiceParmsKey), 0);
    const zqtest::ControlDatabase& db = harness_.logger.db;
    ASSERT_TRUE(setup({"9", db.dataSource().toAscii(), db.prefix().toAscii(), db.userId().toAscii(), "", "NULL"}));
    ZQIniFile parameters;
    ASSERT_EQ(parameters.Read(), 0);
    EXPECT_EQ(parameters.DatabaseName, db.dataSource());

    ASSERT_TRUE(setup({"2", "2", install(), "0", "1"}));
    EXPECT_TRUE(running("KVTDWLogger"));
    ASSERT_TRUE(setup({"2", "1", install(), "0", "1"}));
    EXPECT_TRUE(running("KVTDWServer"));
    EXPECT_TRUE(running("KVTDWLogger"));
    const win::ServiceDefinition server = definition("KVTDWServer"), logger = definition("KVTDWLogger");
    EXPECT_EQ(server.dependencies, std::vector<std::string>{"KVTDWLogger"});
    EXPECT_EQ(win::splitCommandLine(server.commandLine), std::vector<std::string>{install() + "/bin/hubserver"});
    EXPECT_TRUE(server.autoStart);
    // The server told the logger of its start: both work on the control database.
    awaitKernelStarts(1);

    // The logger again: the server is re-created with the same definition, and both run anew.
    const int serverPid = pidOf("KVTDWServer"), loggerPid = pidOf("KVTDWLogger");
    ASSERT_TRUE(setup({"2", "2", install(), "0", "1"}));
    EXPECT_TRUE(running("KVTDWServer"));
    EXPECT_TRUE(running("KVTDWLogger"));
    EXPECT_NE(pidOf("KVTDWServer"), serverPid);
    EXPECT_NE(pidOf("KVTDWLogger"), loggerPid);
    EXPECT_EQ(definition("KVTDWServer"), server);
    EXPECT_EQ(definition("KVTDWLogger"), logger);

    awaitKernelStarts(2);
    ASSERT_TRUE(setup({"16"}));
    EXPECT_FALSE(running("KVTDWServer"));
    EXPECT_FALSE(running("KVTDWLogger"));

    ASSERT_TRUE(setup({"17", "2", install(), "1", "0"}));
    EXPECT_TRUE(running("KVTDWServer"));
    EXPECT_TRUE(running("KVTDWLogger"));
    EXPECT_EQ(definition("KVTDWServer"), server);
    EXPECT_EQ(definition("KVTDWLogger"), logger);

    awaitKernelStarts(3);
    ASSERT_TRUE(setup({"0"}));
    std::vector<std::string> names;
    ASSERT_EQ(win::listServices(names), 0);
    EXPECT_TRUE(names.empty());
    EXPECT_FALSE(running("KVTDWServer"));
    EXPECT_FALSE(running("KVTDWLogger"));
    zqwin::RegistryKey key;
    EXPECT_EQ(key.open(kServiceParmsKey), zqwin::kErrorFileNotFound);
}

}  // namespace
