// Paths and identity: the install path (a failure when it is unknown, never
// a guess), the instance's folder and name (checked before they become part
// of a path), the node number, the process's ids and user, the product.
#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "ScratchFolder.h"
#include "kvtnumbers.h"
#include "sqle.h"
#include "sqloenv.h"
#include "sqloinst.h"

namespace {

// Each test gets a new fixture and so a new scratch folder, which stands in as the root of all
// instances. Settings reach the layer by two routes here: the process environment, followed by a
// refresh where the install path or the server role changes, and sqloputenv2 for the instance.
class KvtSysPathTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("KVT_INSTROOT", root_.path().c_str(), 1);
        setenv("KVTINSTANCE", "inst1", 1);
        unsetenv("KVT_INSTALL_PATH");
        sqlo_force_refresh_env();
    }
    void TearDown() override {
        for (const char* name : {"KVT_INSTROOT", "KVTINSTANCE", "KVT_INSTALL_PATH", "KVTNODE", "KVT_ADMIN_SERVER"})
            unsetenv(name);
        // The tests switch instances through sqloputenv2, so the name is given back through that
        // call as well as by unsetenv, and the refresh comes last, after every change.
        sqloputenv2(SQLO_ENV_KVTINSTANCE, nullptr);
        sqlo_force_refresh_env();
    }
    // The refresh belongs to the setenv: a test that changed the variable alone could still be
    // answered from what was read before.
    static void setInstallPath(const std::string& path) {
        setenv("KVT_INSTALL_PATH", path.c_str(), 1);
        sqlo_force_refresh_env();
    }

    zqtest::ScratchFolder root_{"kvtpath"};
};

TEST_F(KvtSysPathTest, AnInstallPathThatIsUnsetOrTooLongIsAFailureNeverAGuess) {
    // The area starts as "x", so an empty string afterwards proves that the failing call cleared
    // it.
    char path[SQLO_PATH_SIZE] = "x";
    EXPECT_EQ(sqloInstallPath(SQLO_THIS_INSTANCE, path), SQLO_NO_INSTALL_PATH);
    EXPECT_STREQ(path, "");
    // SQLO_PATH_SIZE characters are one too many, since the area must also hold the ending zero.
    setInstallPath(std::string(SQLO_PATH_SIZE, 'p'));
    EXPECT_EQ(sqloInstallPath(SQLO_THIS_INSTANCE, path), SQLO_NO_INSTALL_PATH);
    EXPECT_STREQ(path, "");
    setInstallPath("/opt/kvt");
    ASSERT_EQ(sqloInstallPath(SQLO_THIS_INSTANCE, path), 0);
    EXPECT_STREQ(path, "/opt/kvt");
    // The install path is still set and valid here, so only the instance argument 0 can be the
    // cause of the refusal.
    EXPECT_EQ(sqloInstallPath(0, path), SQLO_INSTANCE_NOT_VALID);
    unsetenv("KVT_INSTALL_PATH");
    // With the variable unset, the setting is taken from global.env in the instance root. The
    // unnamed stream is destroyed at the end of the statement, so the file is written out before
    // the refresh.
    std::ofstream(root_.file("global.env")) << "KVT_INSTALL_PATH=/usr/lib/kvt\n";
    sqlo_force_refresh_env();
    ASSERT_EQ(sqloInstallPath(SQLO_THIS_INSTANCE, path), 0);
    EXPECT_STREQ(path, "/usr/lib/kvt");
}

// The product folder is the install folder, when that names a folder; its
// failure is an SQL code, which the callers report as it is.
using KvtProductFolder = KvtSysPathTest;
TEST_F(KvtProductFolder, TheInstallFolderWhenItIsOne) {
    const std::string install = root_.folder("install");
    // Only the last separator is a backslash. The answer must come back as it was written, so the
    // test for a folder may not change the text that is returned.
    const std::string backslashed = root_.path().string() + "\\install";
    const struct {
        const char* why;
        std::optional<std::string> setting;  // none: unset
        int rc;
        std::string path;
    } cases[] = {
        {"unset", std::nullopt, SQLE_RC_NO_PRODUCT_FOLDER, ""},
        {"a folder", install, 0, install},
        {"a folder written with backslashes", backslashed, 0, backslashed},
        {"missing", root_.path().string() + "/absent", SQLE_RC_NO_PRODUCT_FOLDER, ""},
        {"a file", root_.file("global.env"), SQLE_RC_NO_PRODUCT_FOLDER, ""},
        {"too long", std::string(SQLO_PATH_SIZE, 'p'), SQLE_RC_NO_PRODUCT_FOLDER, ""},
    };
    // The row "a file" needs global.env to exist as a file, or it would only repeat the row
    // "missing". Its single blank line sets nothing, so the row "unset" stays unset.
    std::ofstream(root_.file("global.env")) << "\n";
    for (const auto& c : cases) {
        if (c.setting) setInstallPath(*c.setting);
        else {
            // The rows share one environment, so a row without a setting must take away what an
            // earlier one left, and refresh by itself because setInstallPath is not called.
            unsetenv("KVT_INSTALL_PATH");
            sqlo_force_refresh_env();
        }
        char path[SQLO_PATH_SIZE] = "x";
        EXPECT_EQ(sqledflt(nullptr, path), c.rc) << c.why;
        EXPECT_EQ(std::string(path), c.path) << c.why;
    }
}

TEST_F(KvtSysPathTest, InstanceNamesAreCheckedBeforeTheyBecomeAPath) {
    // Eight characters pass (ABCDEFGH) and nine are refused (ABCDEFGHI). An absent name has a code
    // of its own, apart from that of a malformed one.
    struct Case {
        const char* name;
        int rc;
    } cases[] = {{"inst_2", 0},   {"ABCDEFGH", 0}, {"..", SQLO_INSTANCE_NOT_VALID},
                 {"a/b", SQLO_INSTANCE_NOT_VALID}, {"../etc", SQLO_INSTANCE_NOT_VALID},
                 {"ABCDEFGHI", SQLO_INSTANCE_NOT_VALID}, {"a b", SQLO_INSTANCE_NOT_VALID},
                 {"", SQLO_NO_INSTANCE}, {nullptr, SQLO_NO_INSTANCE}};
    for (const Case& c : cases) {
        char path[SQLO_PATH_SIZE] = "x";
        EXPECT_EQ(sqloQualifyInstancePath(path, c.name), c.rc) << (c.name ? c.name : "(null)");
        // The name is joined to the root only in rows that expect 0, so the null name is never
        // passed to file().
        EXPECT_EQ(path, c.rc ? std::string() : root_.file(c.name)) << (c.name ? c.name : "(null)");
        if (!c.name) continue;
        // Setting a bad name succeeds, even ".."; it is refused when the name is read back by
        // sqlogins or turned into a path by sqloInstancePath. A caller can't take a successful set
        // as proof of a valid name.
        ASSERT_EQ(sqloputenv2(SQLO_ENV_KVTINSTANCE, c.name), 0);
        char name[SQLO_INSTANCE_NAME_SIZE] = "x";
        EXPECT_EQ(sqlogins(name), c.rc) << c.name;
        EXPECT_EQ(name, c.rc ? std::string() : std::string(c.name));
        EXPECT_EQ(sqloInstancePath(SQLO_THIS_INSTANCE, path), c.rc) << c.name;
    }
}

TEST_F(KvtSysPathTest, TheInstanceIsReadAgainAfterASwitch) {
    char name[SQLO_INSTANCE_NAME_SIZE];
    char path[SQLO_PATH_SIZE];
    ASSERT_EQ(sqlogins(name), 0);
    EXPECT_STREQ(name, "inst1");
    ASSERT_EQ(sqloInstancePath(SQLO_THIS_INSTANCE, path), 0);
    EXPECT_EQ(path, root_.file("inst1"));
    // No refresh follows, on purpose: the next sqlogins and sqloInstancePath must both see inst2
    // at once.
    ASSERT_EQ(sqloputenv2(SQLO_ENV_KVTINSTANCE, "inst2"), 0);
    ASSERT_EQ(sqlogins(name), 0);
    EXPECT_STREQ(name, "inst2");
    ASSERT_EQ(sqloInstancePath(SQLO_THIS_INSTANCE, path), 0);
    EXPECT_EQ(path, root_.file("inst2"));
    unsetenv("KVT_INSTROOT");
    EXPECT_EQ(sqloInstancePath(SQLO_THIS_INSTANCE, path), SQLO_NO_INSTANCE);
    // The root alone already fills the area, before the instance name is added, so the answer is a
    // size code and an emptied path.
    setenv("KVT_INSTROOT", std::string(SQLO_PATH_SIZE, 'r').c_str(), 1);
    EXPECT_EQ(sqloInstancePath(SQLO_THIS_INSTANCE, path), SQLO_AREA_TOO_SMALL);
    EXPECT_STREQ(path, "");
    // The root is still too long here, yet the answer is about the selector 3: it is checked
    // before the path is built.
    EXPECT_EQ(sqloInstancePath(3, path), SQLO_INSTANCE_NOT_VALID);
}

TEST_F(KvtSysPathTest, TheNodeNumberIsADecimalNumberUpTo999) {
    struct Case {
        const char* text;
        int rc;
        int node;
    } cases[] = {{"0", 0, 0},   {"12", 0, 12}, {"999", 0, 999}, {"1000", SQLO_ENV_NOT_SET, -5},
                 {"-1", SQLO_ENV_NOT_SET, -5}, {"1a", SQLO_ENV_NOT_SET, -5}, {"", SQLO_ENV_NOT_SET, -5},
                 {nullptr, SQLO_ENV_NOT_SET, -5}};
    for (const Case& c : cases) {
        if (c.text) setenv("KVTNODE", c.text, 1);
        else unsetenv("KVTNODE");
        // On failure the node number keeps the caller's value, here -5, unlike the path calls,
        // which clear their area. The text must be a number as a whole: "1a" is refused, not read
        // as 1.
        int node = -5;
        EXPECT_EQ(sqloGetEnvNodeNum(&node), c.rc) << (c.text ? c.text : "(null)");
        EXPECT_EQ(node, c.node) << (c.text ? c.text : "(null)");
    }
}

TEST_F(KvtSysPathTest, TheProcessItsUserAndItsFolder) {
    SQLO_PID ids{};
    ASSERT_EQ(sqlogpid(&ids), 0);
    EXPECT_EQ(ids.process, static_cast<uint32_t>(getpid()));
    EXPECT_NE(ids.thread, 0u);
    char user[40];
    ASSERT_EQ(sqloguid(user, sizeof user), 0);
    // The expected name is that of the effective user, which differs from the real one in a
    // set-user-id program.
    EXPECT_STREQ(user, getpwuid(geteuid())->pw_name);
    // One byte has room for the ending zero only, so no user name can fit.
    char tiny[1];
    EXPECT_EQ(sqloguid(tiny, sizeof tiny), SQLO_AREA_TOO_SMALL);
    char path[SQLO_PATH_SIZE];
    ASSERT_EQ(sqloGetWorkDirectory(path), 0);
    EXPECT_EQ(path, std::filesystem::current_path().string());
}

TEST_F(KvtSysPathTest, TheProductItsSignatureAndItsInstalledParts) {
    char signature[SQLO_SIGNATURE_SIZE];
    ASSERT_EQ(sqlosignature(signature), 0);
    // The first character of the product text is left out, and positions 4, 6 and 7 of the
    // signature give the three figures: '1', '1' and '0' make "KVT 1.1.0".
    EXPECT_EQ(std::string(sqlo_my_product()).substr(1) + " " + signature[4] + "." + signature[6] + "." + signature[7],
              "KVT 1.1.0");
    EXPECT_EQ(sqlo_my_platform(), SQLO_PLATFORM_THIS);
    EXPECT_EQ(sqloIsProductInstalled(8), 0);  // no install folder
    std::filesystem::create_directory(root_.file("install"));
    // One number stands on each line, and a blank before it does no harm, as " 8" shows. Neither
    // "16" nor "1x" may count as product 1, so a line has to match as a whole.
    std::ofstream(root_.file("install/products")) << "16\n1x\n 8\n";
    setInstallPath(root_.file("install"));
    EXPECT_EQ(sqloIsProductInstalled(16), 1);
    EXPECT_EQ(sqloIsProductInstalled(8), 1);
    EXPECT_EQ(sqloIsProductInstalled(1), 0);
}

TEST_F(KvtSysPathTest, TheAdministrationServerAndTheApplicationData) {
    EXPECT_EQ(sqloAmIAdminServer(), 0);
    setenv("KVT_ADMIN_SERVER", "yes", 1);
    sqlo_force_refresh_env();
    EXPECT_EQ(sqloAmIAdminServer(), 1);
    EXPECT_EQ(sqlo_create_init_app_data(950801), 0);
    // The second call with the same number must succeed too: creating what is already there is no
    // failure.
    EXPECT_EQ(sqlo_create_init_app_data(950801), 0);
}

}  // namespace
