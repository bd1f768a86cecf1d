// CREATE DATABASE, CONNECT, an SQL statement and LIST TABLES as a person
// runs them: kvt in a kvtcmd window under a terminal of its own, the back
// end an unscripted kvtbp, the database made in the store of the test leg.
#include <gtest/gtest.h>
#include <unistd.h>

#include "ClpStoreLeg.h"
#include "ClpWindowSession.h"
#include "sqle.h"

namespace {

class ClpCreateDbSession : public clptest::WindowSessionTest {
protected:
    ClpCreateDbSession() : WindowSessionTest("clpcreatedbsession") {}
    void TearDown() override {
        sqlca ca;
        sqledrpd_api(m_database.c_str(), "", &ca);
        WindowSessionTest::TearDown();
    }
    const clptest::StoreLeg m_store{m_scratch.file("pgpass")};
    // A name of this process: legs running at once never share a store.
    const std::string m_database = "D" + std::to_string(getpid() % 10000000);
};

TEST_F(ClpCreateDbSession, ACreatedDatabaseListsTheTableMadeInIt) {
    zqtest::PtySession window = session("CREATE DATABASE " + m_database + "\n"
                                        "CONNECT TO " + m_database + "\n"
                                        "CREATE TABLE t (c INT)\n"
                                        "LIST TABLES\n"
                                        "CONNECT RESET\n");
    ASSERT_TRUE(window.expect("rc=0")) << window.screen();
    const std::string& s = window.screen();
    for (const char* shown : {"The CREATE DATABASE command completed successfully.", "Table/View",
                              "1 record(s) selected."})
        EXPECT_NE(s.find(shown), std::string::npos) << shown << "\n" << s;
    EXPECT_NE(s.find("\nT "), std::string::npos) << s;
    window.enter();
    EXPECT_EQ(window.wait(), 0);
}

}  // namespace
