// The warehouse's services through the set-up's operations, with the
// service manager's probe in place of every program of the install folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "RegistryKey.h"
#include "ScratchFolder.h"
#include "childprocess.h"
#include "passwordcipher.h"
#include "servicemanager.h"
#include "setupcodes.h"
#include "setupregistry.h"
#include "targetpaths.h"
#include "warehouseservices.h"

namespace fs = std::filesystem;

namespace {

// Runs the set-up's service operations inside the test process and reads the outcome back from the
// service manager. The registry root and the service folder are environment variables that point
// into a scratch folder made anew for each test, so they must be set before any operation is
// called. The tests compare a service's definition, running state and process id before and after
// a call: equal definitions show that nothing in them changed, a new process id shows a restart.
class ServiceInstallOperations : public testing::Test {
protected:
    void SetUp() override {
        // setenv copies the value, so the temporary string behind c_str() may end with this
        // statement.
        setenv("ZQ_REGISTRY_ROOT", scratch_.folder("registry").c_str(), 1);
        setenv("ZQ_SERVICE_DIR", scratch_.folder("services").c_str(), 1);
        install_ = installFolder("install dir");
    }
    void TearDown() override {
        std::vector<std::string> names;
        win::listServices(names);
        // The names are listed once, but stopped in three rounds with the results ignored: a stop
        // that fails while a dependent service still runs, as the server does on the logger, gets
        // another try. The variables are unset only afterwards, so that the stops still work on
        // this test's folders.
        for (int round = 0; round < 3; ++round)
            for (const std::string& name : names) win::stopService(name, 30000);
        unsetenv("ZQ_REGISTRY_ROOT");
        unsetenv("ZQ_SERVICE_DIR");
    }
    // An install folder whose programs are the probe.
    std::string installFolder(const std::string& name) const {
        const std::string bin = scratch_.folder(name + "/bin");
        for (const char* program : {"hubserver", "hublogger", "zqd", "kvtstrxt"})
            fs::create_symlink(ZQ_SERVICE_PROBE, bin + "/" + program);
        // The folder above bin is returned, because the operations are given the install folder
        // and the expected command lines add "/bin/" and the program's name.
        return scratch_.file(name);
    }
    static win::ServiceDefinition definition(const std::string& name) {
        win::ServiceDefinition d;
        // A failed read marks the test as failed but still returns an empty definition, since
        // ASSERT cannot be used in a function that returns a value.
        EXPECT_EQ(win::readServiceDefinition(name, d), 0) << name;
        return d;
    }
    static bool installed(const std::string& name) {
        win::ServiceDefinition d;
        return win::readServiceDefinition(name, d) == 0;
    }
    // A query that fails also counts as not running, so this is false for a service that has been
    // removed as well as for one that is stopped.
    static bool running(const std::string& name) {
        win::ServiceQuery q;
        return win::queryService(name, q) == 0 && q.running;
    }
    // Gives 0 when the service cannot be queried. A changed id therefore proves a restart only
    // together with running().
    static int pidOf(const std::string& name) {
        win::ServiceQuery q;
        return win::queryService(name, q) == 0 ? q.pid : 0;
    }
    static void setInstallPath(const std::string& folder) {
        zqwin::RegistryKey key;
        ASSERT_EQ(key.create(u"SOFTWARE\\JQZ\\KVT\\Tarnel\\CurrentVersion"), 0);
        // The value is stored as 16-bit characters, low byte first. The two zero bytes are its
        // terminating character and are counted in the size passed on.
        const std::string bytes = littleEndianBytes(ZQSTRING(folder)) + std::string(2, '\0');
        ASSERT_EQ(key.setValue(u"Install Path", zqwin::RegType::String, bytes.data(), bytes.size()), 0);
    }

    const zqtest::ScratchFolder scratch_{"zqsetupsvc"};
    std::string install_;
};

TEST_F(ServiceInstallOperations, TheServicesTableAndTheirDependencies) {
    const struct {
        int number;
        bool security;
        // The order counts, as whole vectors are compared: the logger comes before the security
        // server.
        std::vector<std::string> dependencies;
    } cases[] = {
        {1, true, {"KVTDWLogger", "KVTNTSECSERVER"}}, {1, false, {"KVTDWLogger"}},
        {2, true, {"KVTNTSECSERVER"}},                {2, false, {}},
        {3, true, {"KVTNTSECSERVER"}},                {3, false, {}},
    };
    // The cases share one service folder, so the second case of each number installs over the
    // service the first one left, and number 2 is installed with the server already there.
    for (const auto& c : cases) {
        ASSERT_EQ(InstallService(c.number, install_, c.security, false), 0) << c.number;
        const WarehouseService& s = *warehouseService(c.number);
        const win::ServiceDefinition d = definition(s.name);
        EXPECT_EQ(d.dependencies, c.dependencies) << c.number << " " << c.security;
        EXPECT_EQ(d.displayName, s.displayName);
        // The install folder's name holds a space, so the program's path comes back as a single
        // word only if the command line quotes it.
        EXPECT_EQ(win::splitCommandLine(d.commandLine), std::vector<std::string>{install_ + "/bin/" + s.program});
        EXPECT_FALSE(d.autoStart);
        EXPECT_EQ(d.type, win::kServiceWin32OwnProcess);
        EXPECT_EQ(d.account, "LocalSystem");
    }
    EXPECT_EQ(warehouseService(1)->name, std::string("KVTDWServer"));
    EXPECT_EQ(warehouseService(2)->name, std::string("KVTDWLogger"));
    EXPECT_EQ(warehouseService(3)->name, std::string("KVTDWAgent"));
    EXPECT_EQ(warehouseService(4), nullptr);
}

TEST_F(ServiceInstallOperations, TheLoggerIsReplacedWithTheServerAroundIt) {
    // Without the server only the logger is installed.
    ASSERT_EQ(InstallService(2, install_, false, true), 0);
    EXPECT_TRUE(running("KVTDWLogger"));
    EXPECT_FALSE(installed("KVTDWServer"));
    ASSERT_EQ(InstallService(1, install_, false, true), 0);
    EXPECT_TRUE(running("KVTDWServer"));
    const int server = pidOf("KVTDWServer"), logger = pidOf("KVTDWLogger");
    // With it, the server goes, the logger is replaced, and the server comes back.
    const win::ServiceDefinition before = definition("KVTDWServer");
    ASSERT_EQ(InstallService(2, install_, false, true), 0);
    EXPECT_TRUE(running("KVTDWServer"));
    EXPECT_TRUE(running("KVTDWLogger"));
    EXPECT_NE(pidOf("KVTDWServer"), server);
    EXPECT_NE(pidOf("KVTDWLogger"), logger);
    EXPECT_EQ(definition("KVTDWServer"), before);
    // With the security flag the server comes back with its list for it (the
    // security server is not installed here, so neither starts).
    ASSERT_EQ(InstallService(2, install_, true, true), 0);
    EXPECT_EQ(definition("KVTDWServer").dependencies, (std::vector<std::string>{"KVTDWLogger", "KVTNTSECSERVER"}));
    EXPECT_EQ(definition("KVTDWLogger").dependencies, std::vector<std::string>{"KVTNTSECSERVER"});
    // The call still gave 0, so a service that is installed but cannot start does not make the
    // operation fail.
    EXPECT_FALSE(running("KVTDWServer"));
}

TEST_F(ServiceInstallOperations, AServerSlowerThanTheBoundsIsWaitedForWhileItStops) {
    // A server that reports stop pending for longer than both bounds.
    const std::string folder = scratch_.folder("slow/bin");
    fs::create_symlink(ZQ_SERVICE_PROBE, folder + "/hublogger");
    // A script stands here instead of a link because a link cannot pass the probe an argument.
    // With exec the probe takes over the shell's process, so the process id the service manager
    // knows is the probe's own.
    scratch_.write("slow/bin/hubserver", std::string("#!/bin/sh\nexec ") + ZQ_SERVICE_PROBE + " stop-after=5500\n");
    fs::permissions(folder + "/hubserver", fs::perms::owner_all);
    const std::string slow = scratch_.file("slow");
    // The logger goes in first, since the server depends on it and is started at once.
    ASSERT_EQ(InstallService(2, slow, false, true), 0);
    ASSERT_EQ(InstallService(1, slow, false, true), 0);
    const int server = pidOf("KVTDWServer");
    // The replaced logger: the server is gone before it, and both run anew.
    ASSERT_EQ(InstallService(2, slow, false, true), 0);
    EXPECT_TRUE(running("KVTDWServer"));
    EXPECT_TRUE(running("KVTDWLogger"));
    EXPECT_NE(pidOf("KVTDWServer"), server);
    // The logger's stop waits for the server's end.
    ASSERT_EQ(StopServices(), 0);
    EXPECT_FALSE(running("KVTDWServer"));
    EXPECT_FALSE(running("KVTDWLogger"));
}

TEST_F(ServiceInstallOperations, MissingServicesAreInstalledAndBothStarted) {
    // Service numbers 1 and 3 change nothing.
    ASSERT_EQ(InstallMissingServices(1, install_, false, false), 0);
    ASSERT_EQ(InstallMissingServices(3, install_, false, false), 0);
    std::vector<std::string> names;
    ASSERT_EQ(win::listServices(names), 0);
    EXPECT_TRUE(names.empty());
    // The last argument is false, yet both services run afterwards: unlike InstallService, this
    // operation starts them whatever that flag says.
    ASSERT_EQ(InstallMissingServices(2, install_, false, false), 0);
    EXPECT_TRUE(running("KVTDWServer"));
    EXPECT_TRUE(running("KVTDWLogger"));
    const win::ServiceDefinition server = definition("KVTDWServer"), logger = definition("KVTDWLogger");
    ASSERT_EQ(StopServices(), 0);
    EXPECT_FALSE(running("KVTDWServer"));
    EXPECT_FALSE(running("KVTDWLogger"));
    // Both present: started, their definitions as they were (another folder would show).
    ASSERT_EQ(InstallMissingServices(2, installFolder("other"), true, true), 0);
    EXPECT_TRUE(running("KVTDWServer"));
    EXPECT_TRUE(running("KVTDWLogger"));
    // The call above passed another folder and the security flag, so a re-created service would
    // differ in its command line and its dependencies.
    EXPECT_EQ(definition("KVTDWServer"), server);
    EXPECT_EQ(definition("KVTDWLogger"), logger);
}

TEST_F(ServiceInstallOperations, TheXtServiceOfAnInstanceTakesLongNamesWhole) {
    // As long as a service name may be here (its file name 230 bytes), and longer.
    const std::string instance = "SAMPLE" + std::string(212, 'I');
    // The three parts make a path of over 300 characters while each single folder name stays below
    // 255, the usual limit for one name.
    const std::string folder =
        installFolder("long " + std::string(100, 'd') + "/" + std::string(100, 'e') + "/" + std::string(100, 'f'));
    ASSERT_EQ(InstallXTService(folder, true, "SAMPLE"), 0);
    ASSERT_EQ(InstallXTService(folder, false, instance), 0);
    const win::ServiceDefinition d = definition("XTServer at SAMPLE");
    EXPECT_EQ(d.displayName, "Warehouse XTServer at SAMPLE");
    EXPECT_EQ(win::splitCommandLine(d.commandLine), (std::vector<std::string>{folder + "/bin/kvtstrxt", "SAMPLE"}));
    EXPECT_TRUE(d.dependencies.empty());
    EXPECT_TRUE(running("XTServer at SAMPLE"));
    EXPECT_EQ(win::splitCommandLine(definition("XTServer at " + instance).commandLine).back(), instance);
    const ZQRC tooLong = InstallXTService(folder, false, instance + "I");
    EXPECT_EQ(tooLong, setupcode::kServiceCreate);  // never installed under a cut name
    EXPECT_EQ(tooLong.token(0), ZQSTRING("XTServer at " + instance + "I"));
    ASSERT_EQ(UninstallXTService("SAMPLE"), 0);
    EXPECT_FALSE(installed("XTServer at SAMPLE"));
    EXPECT_FALSE(running("XTServer at SAMPLE"));
    EXPECT_EQ(UninstallXTService("SAMPLE"), 0);  // not there: success
}

TEST_F(ServiceInstallOperations, TheInstallFolderNullIsTheInstallationsOwn) {
    ASSERT_EQ(InstallService(2, install_, false, false), 0);
    const win::ServiceDefinition before = definition("KVTDWLogger");
    // No current-version key, then the key without the value: no service is touched.
    const struct {
        int code;
    } cases[] = {{zqcode::kRegistryKey}, {zqcode::kRegistryRead}};
    // The first pass meets no key and expects kRegistryKey. The key is created at the end of the
    // pass, without a value, so the second pass expects kRegistryRead. Creating it again after
    // that changes nothing the test needs.
    for (const auto& c : cases) {
        // All three operations run while the list is built, before the first result is checked.
        // They pass the security flag, unlike the first install, so a logger replaced by mistake
        // would show in its dependencies.
        for (const ZQRC& rc : {InstallService(2, "NULL", true, false), InstallMissingServices(2, "NULL", true, false),
                               InstallXTService("NULL", false, "SAMPLE")})
            EXPECT_EQ(rc, c.code);
        EXPECT_EQ(definition("KVTDWLogger"), before);
        EXPECT_FALSE(installed("KVTDWServer"));
        EXPECT_FALSE(installed("XTServer at SAMPLE"));
        zqwin::RegistryKey key;
        ASSERT_EQ(key.create(u"SOFTWARE\\JQZ\\KVT\\Tarnel\\CurrentVersion"), 0);
    }
    const std::string other = installFolder("other");
    setInstallPath(other);
    ASSERT_EQ(InstallService(1, "NULL", false, false), 0);
    EXPECT_EQ(win::splitCommandLine(definition("KVTDWServer").commandLine),
              std::vector<std::string>{other + "/bin/hubserver"});
}

TEST_F(ServiceInstallOperations, UninstallRemovesTheServicesAndTheirParameters) {
    ASSERT_EQ(InstallService(2, install_, false, true), 0);
    ASSERT_EQ(InstallService(1, install_, false, true), 0);
    zqwin::RegistryKey parameters;
    // None of the operations called here is relied on to write this key, so the test creates it to
    // give Uninstall something to delete.
    ASSERT_EQ(parameters.create(kServiceParmsKey), 0);
    ASSERT_EQ(Uninstall(), 0);  // the agent daemon was never there
    for (const char* name : {"KVTDWServer", "KVTDWLogger", "KVTDWAgent"}) {
        EXPECT_FALSE(installed(name)) << name;
        EXPECT_FALSE(running(name)) << name;
    }
    EXPECT_EQ(parameters.open(kServiceParmsKey), zqwin::kErrorFileNotFound);
    // A second run finds neither services nor parameters and still succeeds.
    EXPECT_EQ(Uninstall(), 0);
}

TEST_F(ServiceInstallOperations, AServiceThatCannotBeCreatedGives9173) {
    // The registry root is now an ordinary empty file, so no key can be created below it. The
    // service folder stays usable, and the next SetUp sets the root afresh.
    setenv("ZQ_REGISTRY_ROOT", scratch_.write("notafolder", "").c_str(), 1);
    const ZQRC rc = InstallService(2, install_, false, false);
    EXPECT_EQ(rc, setupcode::kServiceCreate);
    EXPECT_EQ(rc.GetDomain(), ZQRC::Windows);
    // The result carries the system's own error beside the set-up's code. Its tokens are the
    // service name, then the display name.
    EXPECT_NE(rc.GetSecondaryCode(), 0);
    EXPECT_EQ(rc.token(0), ZQSTRING("KVTDWLogger"));
    EXPECT_EQ(rc.token(1), ZQSTRING("KVT Warehouse Logger"));
}

}  // namespace
