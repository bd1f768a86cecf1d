// The same DDL again and again, as a program that makes and drops its
// tables runs it, on SQLite and on PostgreSQL: the executor's catalog
// statements (which a PostgreSQL connection keeps prepared from their
// second run on) keep SYSCAT with the back end, and each statement under
// automatic commit is a transaction of its own that leaves none open.
#include <thread>

#include "SqlStoreTesting.h"
#include "kvtnumbers.h"

namespace {

using namespace kvtstoretest;

class SqlFrontExecRepeated : public StoreDatabase {
protected:
    // A table of `columns` integer columns, the first its key.
    static std::string createTable(const std::string& name, int columns) {
        std::string sql = "CREATE TABLE ADM." + name + " (C1 INTEGER NOT NULL PRIMARY KEY";
        for (int c = 2; c <= columns; ++c) sql += ", C" + std::to_string(c) + " INTEGER";
        return sql + ")";
    }
    // The tables of schema ADM by SYSCAT, as the back end names them, in
    // the form backendObjects() gives.
    std::string catalogObjects() {
        std::string out;
        const std::string names = m_session.rows("SELECT TABNAME FROM SYSCAT.TABLES WHERE TABSCHEMA = 'ADM'");
        std::vector<std::string> sorted;
        for (size_t at = 0, end; (end = names.find('\n', at)) != std::string::npos; at = end + 1)
            sorted.push_back(backendName(names.substr(at, end - at)) + ":T");
        std::sort(sorted.begin(), sorted.end());
        for (const std::string& n : sorted) out += (out.empty() ? "" : " ") + n;
        return out;
    }
    std::string columnCount(const std::string& table) {
        return m_session.rows("SELECT COUNT(*) FROM SYSCAT.COLUMNS WHERE TABSCHEMA = 'ADM' AND TABNAME = '" + table + "'");
    }
    bool autocommitOn(const StoreSession& session) {
        SQLULEN on = SQL_AUTOCOMMIT_OFF;
        SQLGetConnectAttr(session.dbc(), SQL_ATTR_AUTOCOMMIT, &on, 0, nullptr);
        return on == SQL_AUTOCOMMIT_ON;
    }
};

// More shapes of table than a connection keeps statements for, each made
// and dropped twice; then kept statements across a refused statement, the
// caller's ROLLBACK and COMMIT, and a connection of its own.
TEST_F(SqlFrontExecRepeated, TheCatalogStaysWithTheBackendStatementAfterStatement) {
    constexpr int kShapes = 36;
    for (int round = 0; round < 2; ++round)
        for (int shape = 1; shape <= kShapes; ++shape) {
            ASSERT_EQ(m_session.run(createTable("T", shape)), 0) << shape << ": " << m_session.lastMessage();
            ASSERT_EQ(columnCount("T"), std::to_string(shape) + "\n") << shape;
            ASSERT_EQ(m_session.run("DROP TABLE ADM.T"), 0) << shape << ": " << m_session.lastMessage();
        }
    EXPECT_EQ(backendObjects("ADM"), "");
    EXPECT_EQ(m_session.rows("SELECT COUNT(*) FROM SYSCAT.COLUMNS WHERE TABSCHEMA = 'ADM'"), "0\n");

    ASSERT_EQ(m_session.run(createTable("T1", 3)), 0) << m_session.lastMessage();
    EXPECT_EQ(m_session.run(createTable("T1", 3)), KVT_STORE_EXISTS);
    ASSERT_EQ(m_session.run(createTable("T2", 3)), 0) << m_session.lastMessage();

    StoreSession work;
    ASSERT_TRUE(work.connect(kAlias, false));
    for (const char* name : {"T3", "T4", "T5"}) ASSERT_EQ(work.run(createTable(name, 3)), 0) << work.lastMessage();
    ASSERT_TRUE(SQL_SUCCEEDED(work.rollback()));
    for (const char* name : {"T3", "T4"}) ASSERT_EQ(work.run(createTable(name, 3)), 0) << work.lastMessage();
    ASSERT_EQ(work.run("DROP TABLE ADM.T2"), 0) << work.lastMessage();
    ASSERT_TRUE(SQL_SUCCEEDED(work.commit()));

    StoreSession other;
    ASSERT_TRUE(other.connect(kAlias));
    for (const char* name : {"T6", "T7"}) ASSERT_EQ(other.run(createTable(name, 3)), 0) << other.lastMessage();
    ASSERT_EQ(other.run("DROP TABLE ADM.T6"), 0) << other.lastMessage();

    const std::string expected = backendName("T1") + ":T " + backendName("T3") + ":T " + backendName("T4") + ":T " +
                                 backendName("T7") + ":T";
    EXPECT_EQ(backendObjects("ADM"), expected);
    EXPECT_EQ(catalogObjects(), expected);
    for (const char* name : {"T1", "T3", "T4", "T7"}) EXPECT_EQ(columnCount(name), "3\n") << name;
}

// Under automatic commit a DDL statement is a transaction of its own:
// refused before it wrote, refused after its back-end DDL, or done, it
// leaves the connection committing each statement at once, as a second
// connection sees.
TEST_F(SqlFrontExecRepeated, EachStatementLeavesNoTransactionOpen) {
    ASSERT_EQ(m_session.run("CREATE TABLE ADM.R (ID INTEGER)"), 0) << m_session.lastMessage();
    StoreSession other;
    ASSERT_TRUE(other.connect(kAlias));
    const struct {
        const char* sql;
        int32_t code;
        bool failCatalogWrite;
    } cases[] = {
        {"CREATE TABLE ADM.R (ID INTEGER)", KVT_STORE_EXISTS, false},
        {"DROP TABLE ADM.NOPE", KVT_STORE_NOT_FOUND, false},
        {"CREATE TABLE ADM.F (ID INTEGER)", -999, true},
        {"CREATE TABLE ADM.D (ID INTEGER)", 0, false},
        {"DROP TABLE ADM.D", 0, false},
    };
    int rows = 0;
    for (const auto& c : cases) {
        if (c.failCatalogWrite) kvtFaultFailCli("StoreCatalogWrite", 1, "HY000", -999, 1);
        EXPECT_EQ(m_session.run(c.sql), c.code) << c.sql << ": " << m_session.lastMessage();
        kvtFaultReset();
        EXPECT_TRUE(autocommitOn(m_session)) << c.sql;
        ASSERT_EQ(m_session.run("INSERT INTO ADM.R VALUES (" + std::to_string(++rows) + ")"), 0) << m_session.lastMessage();
        EXPECT_EQ(other.rows("SELECT COUNT(*) FROM ADM.R"), std::to_string(rows) + "\n") << c.sql;
    }
    EXPECT_EQ(backendObjects("ADM"), backendName("R") + ":T");
    EXPECT_EQ(catalogObjects(), backendName("R") + ":T");
}

// Two connections make and drop their own tables at once, each with the
// statements it keeps: both finish and the catalog holds what the back
// end holds.
TEST_F(SqlFrontExecRepeated, TwoConnectionsAtOnceKeepTheCatalogRight) {
    constexpr int kRounds = 12;
    // The schema exists before the two start (its file on SQLite).
    ASSERT_EQ(m_session.run("CREATE TABLE ADM.SEED (ID INTEGER)"), 0) << m_session.lastMessage();
    int32_t failed[2] = {0, 0};
    std::string messages[2];
    std::vector<std::thread> clients;
    for (int client = 0; client < 2; ++client)
        clients.emplace_back([&, client] {
            StoreSession s;
            if (!s.connect(kAlias)) {
                failed[client] = -1;
                return;
            }
            const std::string name = "C" + std::to_string(client);
            for (int round = 0; round < kRounds && failed[client] == 0; ++round) {
                failed[client] = s.run(createTable(name, 2 + client));
                if (failed[client] == 0 && round + 1 < kRounds) failed[client] = s.run("DROP TABLE ADM." + name);
                if (failed[client] != 0) messages[client] = s.lastMessage() + " / " + s.lastState();
            }
        });
    for (std::thread& t : clients) t.join();
    EXPECT_EQ(failed[0], 0) << messages[0];
    EXPECT_EQ(failed[1], 0) << messages[1];
    const std::string expected = backendName("C0") + ":T " + backendName("C1") + ":T " + backendName("SEED") + ":T";
    EXPECT_EQ(backendObjects("ADM"), expected);
    EXPECT_EQ(catalogObjects(), expected);
    EXPECT_EQ(columnCount("C0"), "2\n");
    EXPECT_EQ(columnCount("C1"), "3\n");
}

}  // namespace
