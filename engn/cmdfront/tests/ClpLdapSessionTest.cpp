// The LDAP directory commands as a person runs them, in a kvt session in a
// kvtcmd window: with no directory server each reports -3276 and the run
// ends with exit bit 4.
#include <gtest/gtest.h>

#include "ClpWindowSession.h"
#include "clpfront.h"
#include "sqlomsg.h"

namespace {

class ClpLdapSession : public clptest::WindowSessionTest {
protected:
    ClpLdapSession() : WindowSessionTest("clpldapsession") {}
};

TEST_F(ClpLdapSession, EveryCommandReportsThatLdapIsNotEnabled) {
    const char* commands[] = {
        "CATALOG LDAP DATABASE d1 AS a1 AT NODE n1 USER u PASSWORD p",
        "CATALOG LDAP NODE n1 AS a1",
        "UNCATALOG LDAP DATABASE a1",
        "UNCATALOG LDAP NODE a1",
        "REGISTER ADMIN LDAP AS nodea TCPIP HOSTNAME h",
        "REGISTER LDAP AS nodeb NPIPE",
        "DEREGISTER LDAP NODE nodea",
        "UPDATE LDAP NODE nodea WITH \"c\"",
        "REFRESH LDAP DATABASE DIRECTORY",
        "REFRESH LDAP NODE DIRECTORY",
        "REFRESH LDAP CLI CONFIGURATION",
    };
    std::string script;
    for (const char* c : commands) script += std::string(c) + "\n";
    zqtest::PtySession window = session(script);
    ASSERT_TRUE(window.expect("rc=4")) << window.screen();
    const std::string& s = window.screen();
    sqlca ca;
    clp_init_sqlca(&ca);
    ca.sqlcode = -3276;
    char text[1024] = {};
    sqlaintp_api(text, sizeof text, 0, kSqlCatalogue, &ca);
    const std::string notEnabled = std::string(text).substr(0, std::string(text).find('\n'));
    ASSERT_FALSE(notEnabled.empty());
    size_t reports = 0;
    for (size_t at = s.find(notEnabled); at != std::string::npos; at = s.find(notEnabled, at + 1)) ++reports;
    EXPECT_EQ(reports, std::size(commands)) << s;
    window.enter();
    EXPECT_EQ(window.wait(), 0);
}

}  // namespace
