// promote end to end as the database server runs it (kvtproc, a child
// process) on the fixture servers of both stores, for request kinds 48 to
// 51: the scripts, member index, step code and result against golden files,
// every script clean under the lexical checker, the concrete scripts run
// into fresh satellite databases, a model promotion's after its markers are
// replaced from the satellite administration rows, and no trace showing
// parameter 22 or a password.
//
// ZQ_PROMOTE_GOLDEN_WRITE=1 writes the golden files from the run instead
// (review the difference before committing it).
#include <cstdlib>
#include <fstream>
#include <regex>

#include "PromoteProcessTesting.h"
#include "sqllexcheck.h"

namespace {

using satpromotetest::HostOutcome;

constexpr const char* kPassword = "Zx9Pw7Qs";

struct Request {
    const char* name;  // the golden file's
    std::vector<std::string> args;
};

std::vector<std::string> kind48(const std::string& schema, const std::string& table) {
    return {"--count", "25", "--int", "1=48", "--param", "2=SRCSRV", "--param", "3=SRCSRVNM", "--param", "5=" + schema,
            "--param", "6=" + table, "--lob", "18=200000", "--char", "24=8", "--int", "25=-1"};
}

class PromoteEndToEnd : public satpromotetest::PromoteProcessTest {
protected:
    void SetUp() override {
        PromoteProcessTest::SetUp();
        makeServers();
        // The log-on of a server the requests never reach: it only has to stay secret.
        m_blank = secretFile("blank.secret", std::string("OTHSRV admin ") + kPassword);
        m_counted = secretFile("counted.secret", std::string("6,OTHSRV5,admin8,") + kPassword);
        m_traces = m_store.scratch().folder("traces");
    }
    std::vector<std::string> kind49(const std::string& set, const std::string& whos) const {
        return {"--count", "25", "--int", "1=49", "--param", "2=CTLSRV", "--param", "3=CTLSRVNM", "--param",
                "4=CTLALIAS", "--param", "7=AQ1", "--param", "8=AQ1W", "--param", "9=" + set, "--param", "10=" + set,
                "--param", "11=SRCSRVNM", "--param", "12=SRCSRV", "--param", "13=TGTSRVNM", "--param", "14=TGTSRV",
                "--param", "15=" + whos, "--secret", "22=" + m_blank, "--lob", "20=200000", "--char", "24=8",
                "--int", "25=-1"};
    }
    std::vector<std::string> kind50(const char* kind, const std::string& secret) const {
        return {"--count", "25", "--int", std::string("1=") + kind, "--param", "2=CTLSRV", "--param", "7=AQ1",
                "--int", "16=1", "--param", "17=V1", "--lob", "18=200000", "--lob", "19=200000", "--lob",
                "20=200000", "--lob", "21=200000", "--secret", "22=" + secret, "--text", "23=4001", "--char",
                "24=8", "--int", "25=-1"};
    }
    HostOutcome traced(const std::vector<std::string>& args) {
        return host(args, {{"KVT_TRACE", "74:0x87"}, {"KVT_DIAGPATH", m_traces}});
    }
    // The outcome as the golden files hold it.
    static std::string golden(const HostOutcome& o) {
        std::string text = "result " + o.value(25) + "\nstep code " + o.value(24) + "\nmember index " + o.value(23) + "\n";
        for (int n = 1; n <= 4; ++n) text += "--- script " + std::to_string(n) + "\n" + o.script(n);
        return text;
    }
    void expectGolden(const char* name, const HostOutcome& o) {
        const std::string path = std::string(PROMOTE_GOLDEN) + "/" + name + ".txt";
        const std::string text = golden(o);
        if (getenv("ZQ_PROMOTE_GOLDEN_WRITE")) {
            std::ofstream(path, std::ios::binary) << text;
            return;
        }
        EXPECT_EQ(text, kvtstoretest::fileText(path)) << name;
    }
    // A script without its section marker lines (no statements) is clean.
    static void expectClean(const std::string& script) {
        const std::string statements = std::regex_replace(script, std::regex("\n- [A-Z0-9]+:[0-9]+-[A-Z0-9]{20}\n"), "\n");
        EXPECT_EQ(zqtest::sqlLexicalProblem(statements), "") << script;
    }
    std::string traceText() const {
        std::string trace;
        for (const auto& entry : std::filesystem::directory_iterator(m_traces))
            if (entry.path().filename().string().starts_with("kvttrace.")) trace += kvtstoretest::fileText(entry.path().string());
        return trace;
    }
    static std::string hex(const std::string& text) {
        std::string out;
        char item[3];
        for (unsigned char c : text) snprintf(item, sizeof item, "%02x", c), out += item;
        return out;
    }

    // A fresh store database standing for a satellite (or its administration).
    static void makeDatabase(const std::string& alias) {
        sqlca ca{};
        sqlecrea(alias.c_str(), alias.c_str(), nullptr, nullptr, nullptr, 0, nullptr, &ca);
        ASSERT_EQ(ca.sqlcode, 0) << alias;
    }
    static std::string rowsOn(const std::string& alias, const std::string& sql) {
        kvtstoretest::StoreSession session;
        EXPECT_TRUE(session.connect(alias)) << alias;
        return session.rows(sql);
    }
    // Runs a script statement by statement (one ends with ";" at a line's
    // end), "CONNECT TO x;" switching to the database `servers` maps x to.
    // A column named GROUP, a word both back ends reserve, runs delimited
    // (the engine's same name).
    std::string groupColumn() const { return "\"GROUP\""; }
    void runScript(const std::string& script, const std::string& first,
                          const std::map<std::string, std::string>& servers = {}) {
        auto session = std::make_unique<kvtstoretest::StoreSession>();
        ASSERT_TRUE(session->connect(first)) << first;
        std::istringstream lines(script);
        std::string statement;
        for (std::string line; std::getline(lines, line);) {
            if (statement.empty() && (line.empty() || line.starts_with("- "))) continue;
            statement += (statement.empty() ? "" : "\n") + line;
            if (line.empty() || line.back() != ';') continue;
            statement.pop_back();
            if (statement.starts_with("CONNECT TO ")) {
                const auto to = servers.find(statement.substr(11));
                ASSERT_NE(to, servers.end()) << statement;
                session = std::make_unique<kvtstoretest::StoreSession>();
                ASSERT_TRUE(session->connect(to->second)) << to->second;
            } else {
                statement = std::regex_replace(statement, std::regex("\\(GROUP,"), "(" + groupColumn() + ",");
                const int32_t code = session->run(statement);
                ASSERT_EQ(code, 0) << "[" << statement << "]: " << session->lastMessage();
            }
            statement.clear();
        }
        EXPECT_EQ(statement, "");
    }
    // A model script with its markers replaced as the satellite `id` of
    // group 1, version V1 sees them: a column marker by the value its
    // predicate selects in the administration database `admin`.
    std::string replaceMarkers(std::string script, const std::string& id, const std::string& admin) const {
        for (const auto& [marker, value] : {std::pair<std::string, std::string>{"{{SATELLITES:ID}}", id},
                                            {"{{SATELLITES:GROUP}}", "1"},
                                            {"{{SATELLITES:APP_VERSION}}", "V1"}})
            for (size_t at = script.find(marker); at != std::string::npos; at = script.find(marker, at))
                script.replace(at, marker.size(), value);
        for (size_t at = script.find("{{"); at != std::string::npos; at = script.find("{{", at)) {
            const size_t end = script.find("}}", at);
            const std::string marker = script.substr(at + 2, end - at - 2);
            const size_t table = marker.find(':'), column = marker.find(':', table + 1);
            const std::string predicate = std::regex_replace(marker.substr(column + 1), std::regex("^GROUP="), groupColumn() + "=");
            std::string value = rowsOn(admin, "SELECT " + marker.substr(table + 1, column - table - 1) + " FROM " +
                                                  marker.substr(0, table) + " WHERE " + predicate);
            EXPECT_FALSE(value.empty()) << marker;
            if (!value.empty()) value.pop_back();
            std::string doubled;
            for (char c : value) doubled += c == '\'' ? std::string("''") : std::string(1, c);
            script.replace(at, end + 2 - at, doubled);
        }
        return script;
    }

    std::string m_blank, m_counted, m_traces;
};

TEST_F(PromoteEndToEnd, ProducesTheGoldenScriptsOfEachRequestKind) {
    const Request requests[] = {
        {"kind48-none", kind48("ZZ%", "%")},
        {"kind48-one", kind48("ADM", "ORDERS")},
        {"kind48-three", kind48("%", "%")},
        {"kind49-S", kind49("SET1", "S")},
        {"kind49-F", kind49("SET1", "F")},
        {"kind49-both-of-two", kind49("SET1", "%")},
        {"kind49-both-of-one", kind49("SET2", "%")},
        {"kind50", kind50("50", m_blank)},
        {"kind51", kind50("51", m_counted)},
    };
    for (const Request& r : requests) {
        SCOPED_TRACE(r.name);
        const HostOutcome o = traced(r.args);
        ASSERT_EQ(o.status, 0) << o.err << o.out.substr(0, 3000);
        expectGolden(r.name, o);
        for (int n = 1; n <= 4; ++n) expectClean(o.script(n));
        EXPECT_EQ(o.out.find(kPassword), std::string::npos);
        EXPECT_EQ(o.err.find(kPassword), std::string::npos);
    }
    const std::string trace = traceText();
    ASSERT_FALSE(trace.empty());
    EXPECT_EQ(trace.find("probe:22 "), std::string::npos);
    for (const std::string& secret : {std::string(kPassword), std::string("OTHSRV admin"), std::string("admin8,")}) {
        EXPECT_EQ(trace.find(hex(secret)), std::string::npos) << secret;
        EXPECT_EQ(trace.find(secret), std::string::npos) << secret;
    }
}

}  // namespace

namespace {

// The concrete scripts run into fresh satellites, which then hold the
// registrations, the subscription rows and the tables they describe.
TEST_F(PromoteEndToEnd, ConcreteScriptsMakeTheirSatellites) {
    // The change-data copy PRICES writes a hexadecimal literal into the
    // fixture's CCD_OLD_SYNCHPOINT, a character column: binary data, which
    // PostgreSQL does not take there (the engine's column is FOR BIT DATA).
    // It runs on SQLite only.
    HostOutcome o = host(kind48("%", onSqlite() ? "%" : "%RS"));
    ASSERT_EQ(o.value(25), "0") << o.out;
    makeDatabase("SAT48");
    run("SAT48", zqtest::promote::seedStatements("jvbtables.sql", ""));
    runScript(o.script(1), "SAT48", {{"SRCSRV", "SAT48"}});
    EXPECT_EQ(rowsOn("SAT48", "SELECT SOURCE_TABLE, CD_TABLE FROM JVB.JQZSNAP_REGISTER ORDER BY SOURCE_TABLE"),
              std::string("CUSTOMERS|-\nORDERS|CDORDERS\n") + (onSqlite() ? "PRICES|CDPRICES\n" : ""));
    EXPECT_EQ(rowsOn("SAT48", "SELECT COUNT(*) FROM ADM.CDORDERS"), "0\n");

    o = host(kind49("SET1", "S"));
    ASSERT_EQ(o.value(25), "0") << o.out;
    makeDatabase("SAT49");
    run("SAT49", zqtest::promote::seedStatements("jvbtables.sql", ""));
    runScript(o.script(3), "SAT49");
    EXPECT_EQ(rowsOn("SAT49", "SELECT RTRIM(APPLY_QUAL), SET_NAME, WHOS_ON_FIRST, TARGET_ALIAS FROM JVB.JQZSNAP_SUBS_SET"),
              rowsOn("CTLSRV", "SELECT 'AQ1W', SET_NAME, WHOS_ON_FIRST, TARGET_ALIAS FROM JVB.JQZSNAP_SUBS_SET "
                               "WHERE SET_NAME = 'SET1' AND WHOS_ON_FIRST = 'S'"));
    EXPECT_EQ(rowsOn("SAT49", "SELECT TARGET_TABLE, RTRIM(CNTL_ALIAS) FROM JVB.JQZSNAP_PRUNCNTL ORDER BY TARGET_TABLE"),
              rowsOn("SRCSRV", "SELECT TARGET_TABLE, 'CTLALIAS' FROM JVB.JQZSNAP_PRUNCNTL WHERE SET_NAME = 'SET1' "
                               "ORDER BY TARGET_TABLE"));
    // The replicas and the change-data table of the registration.
    for (const char* table : {"TGT.ORDERS", "TGT.CUSTOMERS", "TGT.CDCUSTOMERS"})
        EXPECT_EQ(rowsOn("SAT49", std::string("SELECT COUNT(*) FROM ") + table), "0\n") << table;
}

// A model promotion's scripts, markers replaced from the administration
// rows of one satellite, make that satellite: control tables, replicas,
// registrations, subscription and pruning rows with its own values.
TEST_F(PromoteEndToEnd, ModelScriptsMakeASatelliteOnceItsMarkersAreReplaced) {
    const HostOutcome o = host(kind50("50", m_blank));
    ASSERT_EQ(o.value(25), "0") << o.out;
    // The administration database: the group rows the promotion wrote.
    makeDatabase("SATADM");
    run("SATADM", {"CREATE TABLE SATADMIN.GROUP_APPVER_PARMS (\"GROUP\" INTEGER NOT NULL, APP_VERSION VARCHAR(18) NOT "
                   "NULL, PROMOTE_REPL_CS CHAR(8), PROM_REPL_CS_TYPE CHAR(1), REPLICATION_CS CHAR(8), "
                   "REPLICATION_CS_TYP CHAR(1))",
                   "CREATE TABLE SATADMIN.GROUP_SUBSCR_SETS (\"GROUP\" INTEGER NOT NULL, VERSION VARCHAR(18) NOT NULL, "
                   "SET_NAME VARCHAR(18) NOT NULL, SOURCE_SERVER VARCHAR(18), SOURCE_SERVER_TYPE CHAR(1))",
                   "CREATE TABLE SATADMIN.GRP_HOR_DATASLICES (\"GROUP\" INTEGER NOT NULL, VERSION VARCHAR(18) NOT NULL, "
                   "SET_NAME VARCHAR(18) NOT NULL, WHOS_ON_FIRST CHAR(1) NOT NULL, SOURCE_SCHEMA VARCHAR(30) NOT NULL, "
                   "SOURCE_TABLE VARCHAR(18) NOT NULL, SOURCE_VIEW_QUAL SMALLINT NOT NULL, TARGET_SCHEMA VARCHAR(30) "
                   "NOT NULL, TARGET_TABLE VARCHAR(18) NOT NULL, PREDICATES VARCHAR(1024))"});
    runScript(o.script(4), "SATADM");
    // This satellite's own slice of the orders.
    run("SATADM",
        {"UPDATE SATADMIN.GRP_HOR_DATASLICES SET PREDICATES = 'REGION = ''NORTH''' WHERE SOURCE_TABLE = 'ORDERS'"});
    makeDatabase("SAT50");
    for (int n : {2, 3, 1}) runScript(replaceMarkers(o.script(n), "SAT001", "SATADM"), "SAT50");
    EXPECT_EQ(rowsOn("SAT50", "SELECT DISTINCT RTRIM(APPLY_QUAL) FROM JVB.JQZSNAP_SUBS_MEMBR"), "SAT001\n");
    EXPECT_EQ(rowsOn("SAT50", "SELECT SOURCE_TABLE, PREDICATES FROM JVB.JQZSNAP_SUBS_MEMBR ORDER BY SOURCE_TABLE"),
              "CUSTOMERS|-\nORDERS|REGION = 'NORTH'\nPRICES|-\n");
    EXPECT_EQ(rowsOn("SAT50", "SELECT DISTINCT RTRIM(CNTL_SERVER), RTRIM(CNTL_ALIAS) FROM JVB.JQZSNAP_PRUNCNTL"),
              rowsOn("SATADM", "SELECT RTRIM(REPLICATION_CS), RTRIM(REPLICATION_CS) FROM SATADMIN.GROUP_APPVER_PARMS"));
    EXPECT_EQ(rowsOn("SAT50", "SELECT SOURCE_TABLE, CD_TABLE FROM JVB.JQZSNAP_REGISTER"), "CUSTOMERS|CDCUSTOMERS\n");
    for (const char* table : {"TGT.ORDERS", "TGT.CUSTOMERS", "TGT.PRICES", "TGT.CDCUSTOMERS"})
        EXPECT_EQ(rowsOn("SAT50", std::string("SELECT COUNT(*) FROM ") + table), "0\n") << table;
}

}  // namespace
