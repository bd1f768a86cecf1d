#include <gtest/gtest.h>

#include <cstring>

#include "commandline.h"
#include "masking.h"

namespace {

TEST(Masking, ConnectStringPasswordsAreMaskedAtTheirLength) {
    struct Case { const char* in; const char* out; };
    const Case cases[] = {
        {"DSN=ctl;UID=admin;PWD=Ab1;", "DSN=ctl;UID=admin;PWD=XxN;"},
        {"dsn=ctl;uid=admin;pwd=Ab1;x=1", "dsn=ctl;uid=admin;pwd=XxN;x=1"},
        {"DSN=ctl;Pwd=secret", "DSN=ctl;Pwd=xxxxxx"},
        {"DSN=ctl;PWD=;UID=u", "DSN=ctl;PWD=;UID=u"},
        {"PASSWD=ab;PWD=CD;", "PASSWD=xx;PWD=XX;"},
        {"PWD=a b\"c", "PWD=x-x\"c"},            // no ";": ends at the first double quote
        {"PWD=a b c", "PWD=x b c"},                // no ";" nor quote: ends at a blank
        {"UID=u; PWD=p-1 ;", "UID=u; PWD=x-N-;"},  // ";" wins over the blank
        {"no password here", "no password here"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(printConnectStr(ZQSTRING(c.in)), c.out) << c.in;
        EXPECT_EQ(maskConnectString(ZQSTRING(c.in)), ZQSTRING(c.out)) << c.in;
    }
    // The 16-bit form masks a unit beyond ASCII as one unit, keeping the length.
    EXPECT_EQ(maskConnectString(u"PWD=p\u00e4s;"), ZQSTRING("PWD=x-x;"));
}

TEST(Masking, MaskaStringKeepsLengthAndClasses) {
    char text[] = "a-B 9";
    EXPECT_EQ(MaskaString(text), text);
    EXPECT_STREQ(text, "x-X-N");
    EXPECT_EQ(MaskaString(nullptr), nullptr);
    EXPECT_EQ(maskText(u"aB9\u00E4"), ZQSTRING("xXN-"));
}

// The command line is recorded once per process: each test records its own
// and leaves the process's real one behind.
class CommandLine : public testing::Test {
protected:
    void SetUp() override { resetCommandLineForTests(); }
    void TearDown() override { resetCommandLineForTests(); }
};

TEST_F(CommandLine, HidesDeclaredSecretsAndConnectStrings) {
    char a0[] = "hubserver", a1[] = "CTLDB", a2[] = "RZT", a3[] = "admin", a4[] = "S3cret!";
    char a5[] = "PWD=abc;";
    char* argv[] = {a0, a1, a2, a3, a4, a5, nullptr};
    protectCommandLineSecret(6, argv, 4);
    EXPECT_EQ(getProcessCommandLine().toAscii(), "hubserver CTLDB RZT admin XNxxxx- PWD=xxx;");
    EXPECT_EQ(std::strlen(argv[4]), 0u) << "the argument memory is wiped";
    EXPECT_EQ(a4[6], '\0');
    protectCommandLineSecret(6, argv, 9);  // out of range: ignored
    EXPECT_EQ(getProcessCommandLine().toAscii(), "hubserver CTLDB RZT admin XNxxxx- PWD=xxx;");
}

}  // namespace

#include "failureorigin.h"

namespace {

// The host name is read once per process too: each test reads it anew.
class FailureOrigin : public CommandLine {
protected:
    void SetUp() override {
        CommandLine::SetUp();
        resetLocalHostNameForTests();
    }
    void TearDown() override {
        unsetenv("JZHOSTNAME");
        resetLocalHostNameForTests();
        CommandLine::TearDown();
    }
};

TEST_F(FailureOrigin, RecordsCarryTheMaskedCommandLineAndTheHost) {
    setenv("JZHOSTNAME", "warehouse-host", 1);
    char a0[] = "hublogger", a1[] = "pw0rd";
    char* argv[] = {a0, a1, nullptr};
    protectCommandLineSecret(2, argv, 1);
    ZQRC rc(9001);
    stampOrigin(rc);
    EXPECT_EQ(rc.GetExecutableName(), ZQSTRING("hublogger xxNxx"));
    EXPECT_EQ(rc.GetHostname(), ZQSTRING("warehouse-host"));
    setenv("JZHOSTNAME", "other", 1);
    ZQSTRING host;
    EXPECT_EQ(readLocalHostName(host), 0);
    EXPECT_EQ(host, ZQSTRING("warehouse-host")) << "fixed after the first success";
}

}  // namespace

namespace {

// Secrets in the other spellings that texts carry: each masked at its
// length, the text around it kept as it came.
TEST(ReliabilityMendsMasking, EverySpellingOfASecretIsMasked) {
    struct Case { const char* in; const char* out; };
    const Case cases[] = {
        {"DSN=db;UID=u;PASSWORD=Ab1;", "DSN=db;UID=u;PASSWORD=XxN;"},
        {"Driver=x;password=s3;", "Driver=x;password=xN;"},
        {"pwd = Ab1 ;x", "pwd = XxN-;x"},                  // blanks around "="
        {"PWD ={a;b}};c};UID=u", "PWD ={x-x---x};UID=u"},    // braces, "}}" inside
        {"PWD=\"a;b\";UID=u", "PWD=\"x-x\";UID=u"},         // double quotes
        {"Password='it''s';x=1", "Password='xx--x';x=1"},   // single quotes, doubled inside
        {"postgresql://admin:S3cret@db.host:5432/ctl", "postgresql://admin:XNxxxx@db.host:5432/ctl"},
        {"see ftp://u:p@w@host/x", "see ftp://u:x-x@host/x"},
        {"http://host:8080/path", "http://host:8080/path"},  // a port is no password
        {"kvt -uadmin -pS3cret -dctl", "kvt -uadmin -pXNxxxx -dctl"},
        {"hublogger -Ps3cr3t", "hublogger -PxNxxNx"},
        {"CONNECT TO ctl USER admin USING S3cret", "CONNECT TO ctl USER admin USING XNxxxx"},
        {"connect to ctl user admin using 'a b'", "connect to ctl user admin using 'x-x'"},
        {"SELECT * FROM a JOIN b USING (id)", "SELECT * FROM a JOIN b USING (id)"},
        {"CREATE USER bob IDENTIFIED BY S3cret;", "CREATE USER bob IDENTIFIED BY XNxxxx;"},
        {"Password: S3cret next", "Password: XNxxxx next"},
        {"password:\tab1\nline", "password:\txxN\nline"},
        {"no secret -- here: none", "no secret -- here: none"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(printConnectStr(ZQSTRING(c.in)), c.out) << c.in;
        EXPECT_EQ(maskConnectString(ZQSTRING(c.in)), ZQSTRING(c.out)) << c.in;
    }
}

}  // namespace
