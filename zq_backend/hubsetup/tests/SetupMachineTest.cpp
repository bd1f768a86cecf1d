// The set-up program's machine settings: the search paths in the system
// environment's registry key, the registry routines' failures, the service
// parameters and the services-file entries.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "RegistryKey.h"
#include "ScratchFolder.h"
#include "targetpaths.h"
#include "ZQIniFile.h"
#include "exitstatus.h"
#include "passwordcipher.h"
#include "programrun.h"
#include "setupcodes.h"
#include "setupregistry.h"

namespace {

// Also the base of the fixtures below for the service parameters and the services file, so its
// SetUp keeps the machine's own registry, services file and credentials out of those tests too.
class SystemPath : public testing::Test {
protected:
    void SetUp() override {
        setenv("ZQ_REGISTRY_ROOT", scratch_.folder("registry").c_str(), 1);
        setenv("ZQS_SERVICES", scratch_.file("services.txt").c_str(), 1);
        unsetenv("ZQS_LOGGING");
        unsetenv("ZQ_PASSWORD");
        unsetenv("ZQ_PASSWORD_FILE");
        unsetenv("KVTINSTANCE");
    }
    void TearDown() override {
        for (const char* v : {"ZQ_REGISTRY_ROOT", "ZQS_SERVICES"}) unsetenv(v);
    }
    // A value of the environment key; "<none>" when it is missing.
    static std::string value(const char* name) {
        ZQSTRING text;
        const ZQRC rc = XNRegi::ZQReadRegValue(name, text);
        return rc == 0 ? text.toAscii() : "<none>";
    }
    // ASSERT_EQ needs a function that returns void, and its failure leaves only this helper: the
    // calling test goes on.
    static void set(const char* name, const std::string& text) {
        ASSERT_EQ(XNRegi::ZQWriteRegValue(name, text), 0);
    }
    zqtest::ProgramEnd run(std::vector<std::string> args,
                           const std::vector<std::pair<std::string, std::string>>& variables = {}) {
        args.insert(args.begin(), ZQ_HUBSETUP);
        return zqtest::ProgramRun(scratch_, "hubsetup").run(args, variables);
    }

    const zqtest::ScratchFolder scratch_{"zqsetupmachine"};
};

// The bin folder's presence in Path decides for both folders: with "/usr/bin:/opt/rzt/bin" nothing
// is added, not even odbc32. Otherwise both are appended with ":" between the entries, and neither
// "/usr/bin:" nor an empty value leads to a doubled or leading one. The LOCPATH entry is closed
// with a ":" of its own.
TEST_F(SystemPath, FoldersAreAddedOnceInThisPlatformsForm) {
    const std::string d = "/opt/rzt";
    // Makes a Path of 3022 characters: twice 1505 for the folder, plus 4 for "/bin", 1 for the
    // colon and 7 for "/odbc32". A short fixed buffer on the way would cut it.
    const std::string longFolder = "/opt/" + std::string(1500, 'f');
    const struct {
        const char* path;     // null: no value
        const char* locPath;  // null: no value
        std::string folder;
        std::string pathAfter, locPathAfter;
    } cases[] = {
        {"/usr/bin:/opt/rzt/bin", nullptr, d, "/usr/bin:/opt/rzt/bin", "/opt/rzt/odbc32/locale:"},
        {"/usr/bin", "/usr/lib/locale", d, "/usr/bin:/opt/rzt/bin:/opt/rzt/odbc32",
         "/usr/lib/locale:/opt/rzt/odbc32/locale:"},
        {"", "", d, "/opt/rzt/bin:/opt/rzt/odbc32", "/opt/rzt/odbc32/locale:"},
        {"/usr/bin:", "/x:", d, "/usr/bin:/opt/rzt/bin:/opt/rzt/odbc32", "/x:/opt/rzt/odbc32/locale:"},
        {nullptr, nullptr, d, "/opt/rzt/bin:/opt/rzt/odbc32", "/opt/rzt/odbc32/locale:"},
        {nullptr, nullptr, longFolder, longFolder + "/bin:" + longFolder + "/odbc32",
         longFolder + "/odbc32/locale:"},
    };
    for (const auto& c : cases) {
        (void)XNRegi::ZQDeleteRegKey(kEnvironmentKey);
        // A null leaves the value missing while "" stores an empty one; both are to give the same
        // result.
        if (c.path) set("Path", c.path);
        if (c.locPath) set("LOCPATH", c.locPath);
        ASSERT_EQ(AddSystemPath(c.folder), 0) << c.pathAfter;
        EXPECT_EQ(value("Path"), c.pathAfter);
        EXPECT_EQ(value("LOCPATH"), c.locPathAfter);
        // A second run changes nothing.
        ASSERT_EQ(AddSystemPath(c.folder), 0);
        EXPECT_EQ(value("Path"), c.pathAfter);
        EXPECT_EQ(value("LOCPATH"), c.locPathAfter);
    }
    zqwin::RegistryKey key;
    ASSERT_EQ(key.open(kEnvironmentKey), 0);
    zqwin::RegType type{};
    std::size_t size = 0;
    // A null buffer asks for the type and size alone. Path must be an expandable string, the type
    // under which references to environment variables inside it are expanded.
    ASSERT_EQ(key.queryValue(u"Path", &type, nullptr, &size), 0);
    EXPECT_EQ(type, zqwin::RegType::ExpandString);
}

TEST_F(SystemPath, TheProgramRunTwiceLeavesThePathsAsTheFirstRun) {
    set("Path", "/usr/bin");
    ASSERT_EQ(run({"1", "/opt/zq dir"}).status, 0);
    const std::string path = value("Path"), locPath = value("LOCPATH");
    EXPECT_EQ(path, "/usr/bin:/opt/zq dir/bin:/opt/zq dir/odbc32");
    EXPECT_EQ(locPath, "/opt/zq dir/odbc32/locale:");
    ASSERT_EQ(run({"1", "/opt/zq dir"}).status, 0);
    EXPECT_EQ(value("Path"), path);
    EXPECT_EQ(value("LOCPATH"), locPath);
}

TEST_F(SystemPath, RegistryFailuresCarryTheirCodesAndNames) {
    ZQSTRING text;
    ZQRC rc = XNRegi::ZQReadRegValue("Missing", text);
    EXPECT_EQ(rc, zqcode::kRegistryRead);
    // The library's own code is in the return code, the system's error in the secondary code, and
    // the missing value's name in the first token.
    EXPECT_EQ(rc.GetSecondaryCode(), zqwin::kErrorFileNotFound);
    EXPECT_EQ(rc.GetDomain(), ZQRC::Windows);
    EXPECT_EQ(rc.GetMethodName(), ZQSTRING("XNRegi::ZQReadRegValue"));
    EXPECT_EQ(rc.token(0), ZQSTRING("Missing"));
    EXPECT_EQ(XNRegi::ZQDeleteRegKey("SOFTWARE\\Missing\\Key"), 0);  // nothing to delete is deleted
    // A registry that cannot hold keys: its root is a file.
    setenv("ZQ_REGISTRY_ROOT", scratch_.write("notafolder", "").c_str(), 1);
    // The calls run as the array is filled, after the root was changed. AddSystemPath reads before
    // it writes, so its failure carries the read's code and method name.
    const struct {
        ZQRC rc;
        int code;
        const char* method;
    } cases[] = {
        {XNRegi::ZQReadRegValue("Path", text), setupcode::kEnvironmentKeyOpen, "XNRegi::ZQReadRegValue"},
        {XNRegi::ZQWriteRegValue("Path", "/x"), zqcode::kRegistryKey, "XNRegi::ZQWriteRegValue"},
        {XNRegi::ZQDeleteRegKey(kServiceParmsKey), setupcode::kRegistryKeyDelete, "XNRegi::ZQDeleteRegKey"},
        {AddSystemPath("/opt/rzt"), setupcode::kEnvironmentKeyOpen, "XNRegi::ZQReadRegValue"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.rc, c.code) << c.method;
        EXPECT_EQ(c.rc.GetDomain(), ZQRC::Windows) << c.method;
        EXPECT_NE(c.rc.GetSecondaryCode(), 0) << c.method;
        EXPECT_EQ(c.rc.GetMethodName(), ZQSTRING(c.method));
    }
    // Index 2 is the delete row; reordering the rows above would break this check.
    EXPECT_EQ(cases[2].rc.token(0), ZQSTRING(kServiceParmsKey));
}

class SetupEntryServiceParameters : public SystemPath {
protected:
    static ZQSTRING stored(const char* name) {
        ZQIniFile parameters;
        ZQSTRING text;
        return parameters.ReadRegValue(name, text) == 0 ? text : ZQSTRING("<none>");
    }
};

TEST_F(SetupEntryServiceParameters, TheParametersAreStoredWithThePasswordEnciphered) {
    // The empty password word makes the program take ZQ_PASSWORD, and "NULL" for the log folder
    // makes it take ZQS_LOGGING.
    const zqtest::ProgramEnd end =
        run({"9", "RZTCTL", "rzt", "dbuser", "", "NULL"},
            {{"ZQ_PASSWORD", "from-env"}, {"ZQS_LOGGING", scratch_.folder("log")}, {"KVTINSTANCE", "KVTT"}});
    ASSERT_EQ(end.status, 0) << end.err;
    ZQIniFile parameters;
    ASSERT_EQ(parameters.Read(), 0);
    EXPECT_EQ(parameters.DatabaseName, ZQSTRING("RZTCTL"));
    // The qualifier is stored in capitals, "rzt" as "RZT"; the user id keeps its case.
    EXPECT_EQ(parameters.Qualifier, ZQSTRING("RZT"));
    EXPECT_EQ(parameters.Userid, ZQSTRING("dbuser"));
    EXPECT_EQ(parameters.Password, ZQSTRING("from-env"));
    EXPECT_EQ(stored("LogDirectory"), ZQSTRING(scratch_.file("log")));
    EXPECT_EQ(stored("InstanceName"), ZQSTRING("KVTT"));
    ZQSTRING enciphered;
    // Read gives the password deciphered; the raw stored bytes must differ from it, or it would
    // lie readable in the registry.
    ASSERT_EQ(parameters.ReadRegBinValue("Password", enciphered), 0);
    EXPECT_NE(enciphered, ZQSTRING("from-env"));
    // "NULL" without a log folder of the environment: an empty one; a given folder as it is.
    ASSERT_EQ(run({"9", "RZTCTL", "rzt", "dbuser", "pw", "NULL"}).status, 0);
    EXPECT_EQ(stored("LogDirectory"), ZQSTRING());
    // This run replaces the earlier KVTT: a variable that is absent stores an empty value rather
    // than keeping the old one.
    EXPECT_EQ(stored("InstanceName"), ZQSTRING());
    ASSERT_EQ(run({"9", "RZTCTL", "rzt", "dbuser", "pw", "/var/log/zq"}).status, 0);
    EXPECT_EQ(stored("LogDirectory"), ZQSTRING("/var/log/zq"));
    ASSERT_EQ(parameters.Read(), 0);
    EXPECT_EQ(parameters.Password, ZQSTRING("pw"));
}

TEST_F(SetupEntryServiceParameters, TheListenAddressComesFromTheEnvironment) {
    const std::vector<std::string> words = {"9", "RZTCTL", "rzt", "dbuser", "pw", "NULL"};
    ASSERT_EQ(run(words).status, 0);
    EXPECT_EQ(stored("ListenAddress"), ZQSTRING()) << "none named: the loopback address";
    for (const char* address : {"10.1.2.3", "*"}) {
        ASSERT_EQ(run(words, {{"ZQ_LISTEN_ADDRESS", address}}).status, 0) << address;
        EXPECT_EQ(stored("ListenAddress"), ZQSTRING(address));
    }
    // A text that names no address is refused, and the stored one stays.
    const zqtest::ProgramEnd refused = run(words, {{"ZQ_LISTEN_ADDRESS", "somehost"}});
    EXPECT_NE(refused.status, 0);
    EXPECT_EQ(stored("ListenAddress"), ZQSTRING("*"));
    // The address is written anew on each successful run: without the variable the stored "*" goes
    // back to empty.
    ASSERT_EQ(run(words).status, 0);
    EXPECT_EQ(stored("ListenAddress"), ZQSTRING());
}

class ServicesEntryAppend : public SystemPath {
protected:
    std::string services() const { return scratch_.read("services.txt"); }
};

TEST_F(ServicesEntryAppend, EachEntryIsAppendedOnceByItsOwnName) {
    scratch_.write("services.txt", "ssh 22/tcp\n");
    // The second round finds every name present and must leave the file as the first round did.
    for (int round = 0; round < 2; ++round)
        for (const char* number : {"1", "2", "3"}) ASSERT_EQ(run({"5", number}).status, 0) << number;
    // Names are padded to 16 columns. The order is that of the calls, not of the ports: service 2
    // has 11002 and service 3 has 11001.
    EXPECT_EQ(services(),
              "ssh 22/tcp\n"
              "zqkernel        11000/tcp\n"
              "zqlogger        11002/tcp\n"
              "zqd             11001/tcp\n");
    // An entry of another port for the name is kept as it is.
    scratch_.write("services.txt", "zqkernel 12000/tcp\n");
    // Only the name decides: 12000 differs from the 11000 that service 1 is given above, yet no
    // second line is added.
    ASSERT_EQ(run({"5", "1"}).status, 0);
    EXPECT_EQ(services(), "zqkernel 12000/tcp\n");
}

TEST_F(ServicesEntryAppend, AFileThatCannotBeReachedGives9191) {
    // The folder "missing" does not exist, so the file can be neither read nor created there.
    const std::string path = scratch_.file("missing/services");
    setenv("ZQS_SERVICES", path.c_str(), 1);
    const zqtest::ProgramEnd end = run({"5", "2"}, {{"ZQS_LOGGING", scratch_.folder("log")}});
    // The process status is only the general failure value; the precise 9191 is read from standard
    // error and from the report.
    EXPECT_EQ(end.status, kExitFailure);
    int code = 0;
    ASSERT_TRUE(lastExitCode(end.err, code));
    EXPECT_EQ(code, setupcode::kServicesFileOpen);
    EXPECT_NE(scratch_.read("log/RZT2RG5.LOG").find("RC1     : 9191"), std::string::npos);
}

}  // namespace
