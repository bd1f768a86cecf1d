// A client killed with SIGKILL in the middle of its DDL, again and again:
// after each kill the back end and SYSCAT agree, table for table (the
// rollback journal across SQLite's attached files, one transaction on
// PostgreSQL).
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <random>
#include <set>
#include <sstream>
#include <thread>

#include "SqlStoreTesting.h"
#include "targetpaths.h"

extern char** environ;

namespace {

using namespace kvtstoretest;

class SqlFrontExecCrash : public StoreDatabase {
protected:
    // The tables of schema ADM by the back end's own catalog, as back-end names.
    std::set<std::string> backendTables() {
        std::set<std::string> out;
        std::istringstream names(backendObjects("ADM"));
        for (std::string n; names >> n;) out.insert(n.substr(0, n.rfind(':')));
        return out;
    }
    // The tables of schema ADM by SYSCAT, each with its columns, keys and
    // index rows counted, as back-end names.
    std::set<std::string> catalogTables() {
        std::set<std::string> out;
        std::istringstream names(m_session.rows("SELECT TABNAME FROM SYSCAT.TABLES WHERE TABSCHEMA = 'ADM'"));
        for (std::string n; std::getline(names, n);) {
            const std::string where = " WHERE TABSCHEMA = 'ADM' AND TABNAME = '" + n + "'";
            EXPECT_EQ(m_session.rows("SELECT COUNT(*) FROM SYSCAT.COLUMNS" + where), "2\n") << n;
            EXPECT_EQ(m_session.rows("SELECT COUNT(*) FROM SYSCAT.TABCONST" + where), "1\n") << n;
            EXPECT_EQ(m_session.rows("SELECT COUNT(*) FROM SYSCAT.INDEXES" + where), "1\n") << n;
            out.insert(backendName(n));
        }
        // No rows of a table that SYSCAT.TABLES does not hold.
        EXPECT_EQ(m_session.rows("SELECT COUNT(*) FROM SYSCAT.COLUMNS C WHERE TABSCHEMA = 'ADM' AND NOT EXISTS "
                                 "(SELECT 1 FROM SYSCAT.TABLES T WHERE T.TABSCHEMA = C.TABSCHEMA AND T.TABNAME = C.TABNAME)"),
                  "0\n");
        return out;
    }
};

TEST_F(SqlFrontExecCrash, AClientKilledDuringItsDdlLeavesBackendAndCatalogAgreeing) {
    // The schema exists before the client starts, as its file on SQLite.
    ASSERT_EQ(m_session.run("CREATE TABLE ADM.SEED (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(10))"), 0)
        << m_session.lastMessage();
    const unsigned seed = std::random_device{}();
    std::mt19937 random(seed);
    std::set<std::set<std::string>> seen;
    for (int round = 0; round < 30; ++round) {
        const std::string seedText = std::to_string(seed + static_cast<unsigned>(round));
        const char* args[] = {KVT_SQLSTORE_CHURN, kAlias, seedText.c_str(), nullptr};
        pid_t pid = 0;
        ASSERT_EQ(posix_spawn(&pid, KVT_SQLSTORE_CHURN, nullptr, nullptr, const_cast<char**>(args), environ), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(150 + random() % 400));
        ASSERT_EQ(kill(pid, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the client ended by itself in round " << round << " (seed " << seed << ")";
        const std::set<std::string> backend = backendTables();
        ASSERT_EQ(catalogTables(), backend) << "round " << round << ", seed " << seed;
        seen.insert(backend);
    }
    // The client did make and drop tables between the kills.
    EXPECT_GT(seen.size(), 2u) << "seed " << seed;
}

}  // namespace
