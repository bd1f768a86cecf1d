// promote as the database server runs it: the procedure host kvtproc calls
// the library's entry in a child process on the fixture servers, on SQLite
// and on PostgreSQL, with the connection information in a secret file;
// the step code, result, scripts and sqlca come back on every path, and a
// traced call shows parameter 7 and never parameter 22 or a password.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "PromoteTesting.h"

namespace {

using namespace kvtstoretest;


class PromoteEntryProcess : public PromoteServersTest {
protected:
    PromoteEntryProcess() : PromoteServersTest({KVTPROC}, {SATPROMOTE_LIBRARY}) {}

    void SetUp() override {
        PromoteServersTest::SetUp();
        make({"LOCALDB", "CTLSRV", "SRCSRV", "TGTSRV"});
        // The target's registration of its replica, the pruning row of SET2.
        std::vector<std::string> target = zqtest::promote::seedStatements("jvbtables.sql", "");
        target.push_back("INSERT INTO JVB.JQZSNAP_REGISTER VALUES ('N', 'TGT', 'CUSTOMERS', 0, 1, 'Y', 'Y', 'TGT', "
                         "'CDCUSTOMERS', 'TGT', 'CDCUSTOMERS', NULL, NULL, 0, NULL, NULL, NULL, NULL, NULL, NULL, NULL, "
                         "'0201', 'Replica', NULL, '1', NULL)");
        run("TGTSRV", target);
        run("SRCSRV", {"INSERT INTO JVB.JQZSNAP_PRUNCNTL VALUES ('TGTSRV', 'TGT', 'PRICES', NULL, NULL, 'ADM', "
                       "'PRICES', 0, 'AQ1', 'SET2', 'CTLSRV', 8, 'CTLSRV')"});
        // The members' server: never connected by this request, so its
        // log-on only has to stay secret.
        // The members' log-on on SQLite, which takes any; PostgreSQL checks
        // it, so there it names a server the request never reaches and the
        // members connect as the store's user.
        if (!onSqlite()) m_server = "OTHSRV";
        m_secret = m_store.scratch().write("connection.secret", m_server + " " + m_user + " " + m_password + "\n");
        chmod(m_secret.c_str(), 0600);
    }
    static void run(const std::string& alias, const std::vector<std::string>& statements) {
        StoreSession session;
        ASSERT_TRUE(session.connect(alias)) << alias;
        for (const std::string& sql : statements) ASSERT_EQ(session.run(sql), 0) << sql << ": " << session.lastMessage();
    }
    zqtest::ProgramEnd host(std::vector<std::string> args, const std::vector<std::pair<std::string, std::string>>& env = {}) {
        zqtest::ProgramRun program(m_store.scratch(), "kvtproc");
        args.insert(args.begin(), {m_store.install().program("kvtproc"), "satpromote", "promote", "--database", "LOCALDB"});
        return program.run(args, env);
    }
    // Kind 50 for apply qualifier AQ1 of the control server, all outputs.
    std::vector<std::string> kind50(const std::string& count = "25") {
        return {"--count", count, "--int", "1=50", "--param", "2=CTLSRV", "--param", "7=AQ1", "--int", "16=1",
                "--param", "17=V1", "--lob", "18=100000", "--lob", "19=100000", "--lob", "20=100000", "--lob", "21=100000",
                "--secret", "22=" + m_secret, "--text", "23=4001", "--char", "24=8", "--int", "25=-1"};
    }
    static std::string line(int n, const std::string& rest) { return "parameter " + std::to_string(n) + ": " + rest + "\n"; }

    // A counted field of the connection information.
    static std::string counted(const std::string& text) { return std::to_string(text.size()) + "," + text; }

    std::string m_server = "SRCSRV", m_user = "admin", m_password = "S3cr3tPw";
    std::string m_secret;
};

TEST_F(PromoteEntryProcess, AnswersEachRefusalWithItsStepCode) {
    std::vector<std::string> unknown = kind50();
    unknown[3] = "1=52";
    std::vector<std::string> short24 = kind50("24");
    short24.resize(short24.size() - 2);  // no parameter 25
    const std::vector<std::string> kind49 = {"--count", "25", "--int", "1=49", "--param", "2=CTLSRV", "--param",
                                             "3=CTLSRV", "--param", "4=CTLALIAS", "--param", "7=AQ1", "--param",
                                             "8=AQ1", "--null", "9", "--lob", "20=1000", "--char", "24=8", "--int",
                                             "25=-1"};
    const struct {
        const char* name;
        std::vector<std::string> args;
        const char* code;
        const char* result;  // null: not written
    } cases[] = {
        {"kind 52", unknown, "GDA500", "400"},
        {"24 entries in use", short24, "GDA100", nullptr},
        {"kind 49 without its set name", kind49, "GDA39", "400"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const zqtest::ProgramEnd end = host(c.args);
        ASSERT_EQ(end.status, 0) << end.err;
        EXPECT_NE(end.out.find(line(24, std::string("type 453 indicator 0 length 8 value ") + c.code)), std::string::npos)
            << end.out;
        if (c.result) EXPECT_NE(end.out.find(line(25, std::string("type 497 indicator 0 length 4 value ") + c.result)),
                                std::string::npos) << end.out;
        EXPECT_NE(end.out.find("return 1\nsqlca: sqlcode 0 sqlstate 00000"), std::string::npos) << end.out;
    }
}

TEST_F(PromoteEntryProcess, PromotesTheSetsOfAnApplyQualifier) {
    const std::string traces = m_store.scratch().folder("traces");
    const zqtest::ProgramEnd end = host(kind50(), {{"KVT_TRACE", "74:0x87"}, {"KVT_DIAGPATH", traces}});
    ASSERT_EQ(end.status, 0) << end.err;
    // The subscription-set generator clears the step code, and nothing
    // after it sets one.
    EXPECT_NE(end.out.find(line(24, "type 453 indicator 0 length 8 value ")), std::string::npos) << end.out;
    EXPECT_NE(end.out.find(line(25, "type 497 indicator 0 length 4 value 0")), std::string::npos) << end.out;
    // Script 1 holds the pruning rows of the members of SRCSRV, its marker
    // line after them, at the offset the member index gives.
    const std::string indexLine = "parameter 23: type 449 indicator 0 length 11 value SRCSRV:";
    const size_t index = end.out.find(indexLine);
    ASSERT_NE(index, std::string::npos) << end.out;
    const std::string offset = end.out.substr(index + indexLine.size(), 4);
    EXPECT_NE(end.out.find("INSERT INTO JVB.JQZSNAP_PRUNCNTL("), std::string::npos) << end.out;
    EXPECT_NE(end.out.find("\\n\\n- SRCSRV:" + offset + "-"), std::string::npos) << end.out;
    EXPECT_NE(end.out.find(line(1, "type 497 indicator -128")), std::string::npos) << end.out;
    EXPECT_NE(end.out.find("return 1\nsqlca: sqlcode 0 sqlstate 00000"), std::string::npos) << end.out;
    EXPECT_EQ(end.out.find(m_password), std::string::npos);

    // The trace: parameter 7 (its bytes in hex), never parameter 22 nor the password.
    std::string trace;
    for (const auto& entry : std::filesystem::directory_iterator(traces))
        if (entry.path().filename().string().starts_with("kvttrace.")) trace += fileText(entry.path().string());
    auto hex = [](const std::string& text) {
        std::string out;
        char item[3];
        for (unsigned char c : text) snprintf(item, sizeof item, "%02x", c), out += item;
        return out;
    };
    ASSERT_NE(trace.find("sprdtext data probe:7 [3] " + hex("AQ1")), std::string::npos) << trace.substr(0, 4000);
    EXPECT_EQ(trace.find("probe:22 "), std::string::npos);
    // The set-up found the three members of AQ1 and handed them to the loop.
    EXPECT_NE(trace.find("spmbloop data probe:1 [4] 03000000"), std::string::npos);
    for (const std::string& secret : {m_password, m_server + " " + m_user}) {
        EXPECT_EQ(trace.find(hex(secret)), std::string::npos) << secret;
        EXPECT_EQ(trace.find(secret), std::string::npos) << secret;
    }
}

// The connection information as users write it wrongly, from its secret
// file: refused with the parser's code and 400, the password shown nowhere;
// the counted form of kind 51 read as given.
TEST_F(PromoteEntryProcess, RefusesConnectionInformationItCannotRead) {
    const struct {
        const char* kind;
        std::string text;
        const char* code;
        const char* result;
    } cases[] = {
        {"51", counted(m_server) + counted(m_user) + counted(m_password), "", "0"},
        {"51", "6,SRCSRV5,adm", "PUI003", "400"},
        {"51", counted("SRCSRV") + counted(m_user) + "40," + m_password, "PUI003", "400"},
        {"50", "SRCSRV", "PUI001", "400"},
        {"50", std::string("SRCSRV ") + std::string(31, 'u') + " " + m_password, "PUI004", "400"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string secret = m_store.scratch().write("case.secret", c.text + "\n");
        chmod(secret.c_str(), 0600);
        std::vector<std::string> args = kind50();
        args[3] = std::string("1=") + c.kind;
        for (std::string& a : args)
            if (a.starts_with("22=")) a = "22=" + secret;
        const zqtest::ProgramEnd end = host(args);
        ASSERT_EQ(end.status, 0) << end.err;
        EXPECT_NE(end.out.find(line(24, std::string("type 453 indicator 0 length 8 value ") + c.code)), std::string::npos)
            << end.out;
        EXPECT_NE(end.out.find(line(25, std::string("type 497 indicator 0 length 4 value ") + c.result)),
                  std::string::npos) << end.out;
        EXPECT_EQ(end.out.find(m_password), std::string::npos);
        EXPECT_EQ(end.err.find(m_password), std::string::npos);
    }
}

// Two servers' calls at once on the same servers: each its own connections,
// both promote the sets.
TEST_F(PromoteEntryProcess, TwoCallsAtOnceEachPromoteTheSets) {
    zqtest::ProgramRun first(m_store.scratch(), "first"), second(m_store.scratch(), "second");
    std::vector<std::string> args = kind50();
    args.insert(args.begin(), {m_store.install().program("kvtproc"), "satpromote", "promote", "--database", "LOCALDB"});
    const pid_t a = first.start(args, {});
    const pid_t b = second.start(args, {});
    for (const zqtest::ProgramEnd& end : {first.wait(a), second.wait(b)}) {
        ASSERT_EQ(end.status, 0) << end.err;
        EXPECT_NE(end.out.find(line(24, "type 453 indicator 0 length 8 value ")), std::string::npos) << end.out;
        EXPECT_NE(end.out.find(line(25, "type 497 indicator 0 length 4 value 0")), std::string::npos) << end.out;
    }
}

}  // namespace
