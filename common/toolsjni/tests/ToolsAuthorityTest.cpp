// Catalog.isJniSuperuser (`ctest -R ToolsAuthority`) from java launcher
// programs whose user is an account of the test's own (nss_wrapper, with
// uid_wrapper so that it is not the instance's owner): true in the
// instance's SYSADM_GROUP or SYSMAINT_GROUP, false for another user, true
// for the instance's owner; a failed check throws SQLException with its
// message.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "KvtTestInstall.h"
#include "ToolsJvm.h"
#include "sqle.h"
#include "sqlf.h"
#include "sqlomsg.h"

namespace toolsjnitest {
namespace {

// The tokens of the administration groups in dbm.cfg.
constexpr uint16_t kSysadmGroup = 39, kSysmaintGroup = 62;

class ToolsAuthority : public testing::Test {
protected:
    void SetUp() override {
        setGroup(kSysadmGroup, "KVTADM");
        setGroup(kSysmaintGroup, "kvtmnt");
        // The account of the test runs as uid 0 in its own eyes: when the
        // test itself runs as root, the instance is given to another owner.
        if (geteuid() == 0) {
            ASSERT_EQ(chown(install_.layout().folder().c_str(), 65534, 65534), 0);
        }
    }
    void setGroup(uint16_t token, const char* name) {
        char value[9] = {};
        std::strncpy(value, name, 8);
        sqlfupd item{token, value};
        sqlca ca;
        ASSERT_EQ(sqlfusys(1, &item, &ca), 0);
        ASSERT_EQ(ca.sqlcode, 0);
    }
    // The program's output under an account `user` (uid 0 in its eyes) of the groups given.
    std::string runAs(const std::string& user, const std::string& groupLines) {
        const std::string passwd = folder_.write("passwd", user + ":x:0:0:Test:/nonexistent:/bin/false\n");
        const std::string group = folder_.write("group", "root:x:0:\n" + groupLines);
        const std::string preload = std::string(NSS_WRAPPER_LIBRARY) + ":" + UID_WRAPPER_LIBRARY;
        const JavaRunEnd end = runJava(folder_, "CatalogRun", {},
                                       {{"NSS_WRAPPER_PASSWD", passwd}, {"NSS_WRAPPER_GROUP", group},
                                        {"NSS_WRAPPER_DISABLE_DEEPBIND", "1"}, {"UID_WRAPPER", "1"},
                                        {"UID_WRAPPER_DISABLE_DEEPBIND", "1"}, {"LD_PRELOAD", preload}});
        EXPECT_EQ(end.status, 0) << end.err;
        EXPECT_EQ(end.err.find("WARNING"), std::string::npos) << end.err;
        return end.out;
    }

    zqtest::KvtTestInstall install_{1, {}, {}, "inst1"};
    zqtest::ScratchFolder folder_{"toolsauthority"};
};

TEST_F(ToolsAuthority, AUserOfTheSysadmGroupIsASuperuser) {
    EXPECT_EQ(runAs("tjniadm", "kvtadm:x:4242:tjniadm\n"), "superuser=true\n");
}

TEST_F(ToolsAuthority, SystemMaintenanceThroughAGroupIsEnough) {
    EXPECT_EQ(runAs("tjnimnt", "KVTMNT:x:4243:tjnimnt\n"), "superuser=true\n");
}

TEST_F(ToolsAuthority, AnotherUserIsNot) {
    EXPECT_EQ(runAs("tjnioth", "kvtadm:x:4242:tjniadm\nstaff:x:4244:tjnioth\n"), "superuser=false\n");
}

TEST(ToolsAuthorityOwner, TheInstancesOwnerIsASuperuser) {
    const zqtest::KvtTestInstall install(1, {}, {}, "inst1");
    const zqtest::ScratchFolder folder("toolsauthority");
    // The test made the instance, so the program (its user) owns its folder.
    const JavaRunEnd end = runJava(folder, "CatalogRun", {});
    EXPECT_EQ(end.out, "superuser=true\n") << end.err;
}

// Without an instance the check fails: the SQLException carries the
// message of the sqlca's code from "kvtsql.mo".
TEST(ToolsAuthorityFailure, AFailedCheckThrowsItsMessage) {
    const zqtest::ScratchFolder folder("toolsauthority");
    sqlca ca;
    std::memset(&ca, 0, sizeof ca);
    ca.sqlcode = SQLE_RC_NO_INSTANCE;
    char expected[4096] = {};
    sqlaintp_api(expected, sizeof expected, 0, "kvtsql.mo", &ca);
    const JavaRunEnd end = runJava(folder, "CatalogRun", {}, {{"KVTINSTANCE", ""}, {"KVT_INSTROOT", ""}});
    EXPECT_EQ(end.status, 0) << end.err;
    EXPECT_EQ(end.out, std::string("thrown=java.sql.SQLException: ") + expected + "\n") << end.err;
}

}  // namespace
}  // namespace toolsjnitest
