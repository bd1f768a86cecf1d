// The procedure host kvtproc as the database server runs a procedure, on
// SQLite and on PostgreSQL: the test library's stand-ins of promote and
// catproc on LOCALDB, with a secret file that is masked in what the host
// prints, and the calls the host refuses.
#include <sys/stat.h>

#include "PromoteTesting.h"

namespace {

using namespace kvtstoretest;

class ProcHost : public PromoteServersTest {
protected:
    ProcHost() : PromoteServersTest({KVTPROC}, {KVT_PROC_STANDIN}) {}

    void SetUp() override {
        PromoteServersTest::SetUp();
        m_store.install().installBindFiles(KVT_PROC_STANDIN_BND);
        make({"LOCALDB"});
        m_secret = m_store.scratch().write("connection.secret", "CTLSRV,ADMIN,S3cr3tPw\n");
        chmod(m_secret.c_str(), 0600);
    }
    zqtest::ProgramEnd host(const std::vector<std::string>& args) {
        zqtest::ProgramRun program(m_store.scratch(), "kvtproc");
        std::vector<std::string> argv = {m_store.install().program("kvtproc")};
        argv.insert(argv.end(), args.begin(), args.end());
        return program.run(argv, {});
    }
    // The promotion's 25 parameters: kind 50 for apply qualifier AQ1, the
    // scripts as large objects, the connection information from the file.
    std::vector<std::string> promoteArgs(const std::string& secret) {
        return {"kvtprocstandin", "promote", "--database", "LOCALDB", "--count", "25", "--int", "1=50", "--param",
                "2=CTLSRV", "--param", "7=AQ1", "--int", "16=1", "--param", "17=V1", "--lob", "18=100000", "--lob",
                "19=1000", "--lob", "20=1000", "--lob", "21=1000", "--secret", "22=" + secret, "--text", "23=4001",
                "--char", "24=8", "--int", "25=-1"};
    }

    std::string m_secret;
};

TEST_F(ProcHost, RunsThePromotionStandInOnTheLocalDatabase) {
    const zqtest::ProgramEnd end = host(promoteArgs(m_secret));
    ASSERT_EQ(end.status, 0) << end.err;
    // The stand-in bound its package itself (-805 at first), then fetched
    // the sets of AQ1 through its static cursor.
    EXPECT_NE(end.out.find("\\nrow SET1 F TGTSRV\\nrow SET1 S SRCSRV\\nrow SET2 S SRCSRV\\n"), std::string::npos) << end.out;
    EXPECT_NE(end.out.find("parameter 1: type 497 indicator 0 length 4 value 50\n"), std::string::npos) << end.out;
    EXPECT_NE(end.out.find("parameter 24: type 453 indicator 0 length 8 value NO_ERR\n"), std::string::npos) << end.out;
    EXPECT_NE(end.out.find("parameter 25: type 497 indicator 0 length 4 value 0\n"), std::string::npos) << end.out;
    EXPECT_NE(end.out.find("sqlca: sqlcode 0 sqlstate 00000"), std::string::npos) << end.out;
    EXPECT_NE(end.out.find("return 1\n"), std::string::npos) << end.out;
    // The stand-in echoes parameter 22: the host masks it.
    EXPECT_EQ(end.out.find("S3cr3tPw"), std::string::npos) << end.out;
    EXPECT_NE(end.out.find("22=********"), std::string::npos) << end.out;
    // Its package is in the local database's catalog now.
    StoreSession session;
    ASSERT_TRUE(session.connect("LOCALDB"));
    EXPECT_EQ(session.rows("SELECT COUNT(*) FROM SYSCAT.PACKAGES WHERE PKGNAME = 'PROCSTND'"), "1\n");
}

TEST_F(ProcHost, RunsTheCatalogProcedureStandIn) {
    const zqtest::ProgramEnd end = host({"kvtprocstandin", "catproc", "--database", "LOCALDB"});
    ASSERT_EQ(end.status, 0) << end.err;
    // CONNECT's alias after the third 0xFF, and the views of LOCALDB.
    EXPECT_NE(end.out.find("sqlca: sqlcode 0 sqlstate 00000 tokens LOCALDB|2\n"), std::string::npos) << end.out;
}

TEST_F(ProcHost, RunsAScalarFunctionWithASecretArgument) {
    const zqtest::ProgramEnd end = host({"kvtprocstandin", "satencrypt", "--scalar", "--secret", "1=" + m_secret});
    ASSERT_EQ(end.status, 0) << end.err;
    EXPECT_NE(end.out.find("result: indicator 0 length 32 value "), std::string::npos) << end.out;
    EXPECT_NE(end.out.find("return 32\n"), std::string::npos) << end.out;
    EXPECT_EQ(end.out.find("S3cr3tPw"), std::string::npos) << end.out;
}

// What the host refuses before it calls anything: a secret file open to
// others, a secret on the command line, a library that is not one of the
// engine's, an entry it does not have, a database that cannot be reached.
TEST_F(ProcHost, RefusesWhatItCannotTake) {
    const std::string open = m_store.scratch().write("open.secret", "CTLSRV,ADMIN,S3cr3tPw\n");
    chmod(open.c_str(), 0644);
    const struct {
        std::vector<std::string> args;
        int status;
        const char* says;
    } cases[] = {
        {promoteArgs(open), 2, "mode 0600"},
        {{"kvtprocstandin", "promote", "--database", "LOCALDB", "--param", "22=CTLSRV,ADMIN,S3cr3tPw", "--count", "25"}, 1,
         "--secret 22"},
        {{KVT_CLI_LIBRARY, "promote"}, 2, "not one of the engine's libraries"},
        {{"kvtprocstandin", "nosuchentry"}, 2, "has no entry nosuchentry"},
        {{"kvtprocstandin", "catproc", "--database", "NOSUCHDB"}, 2, "cannot be connected"},
        {{"kvtprocstandin"}, 1, "usage"},
        {{"kvtprocstandin", "promote", "--int", "1=x"}, 1, "is not one"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.says);
        const zqtest::ProgramEnd end = host(c.args);
        EXPECT_EQ(end.status, c.status) << end.err;
        EXPECT_NE(end.err.find(c.says), std::string::npos) << end.err;
        EXPECT_EQ(end.out, "") << "the entry was called";
        EXPECT_EQ(end.err.find("S3cr3tPw"), std::string::npos) << end.err;
    }
}

}  // namespace
