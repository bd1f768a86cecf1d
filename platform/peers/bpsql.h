// The back-end peer's SQL: the commands that the command line hands to its
// back end for a database (CONNECT and the connection statements, COMMIT
// and ROLLBACK, CHANGE ISOLATION, queries and passed-on statements, CALL,
// DESCRIBE, the cursor statements) run through the product CLI over
// unixODBC. A database alias is the name of an ODBC data source. Every
// answer's sqlca comes from kvtcliGetSqlca; rows go out as message lines.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "kvtsqlcli.h"
#include "sqlca.h"

namespace kvtpeers {

// Where an answer goes: the control block (its cmd_parms as the request
// left them, which the answer may change), message lines, the last line.
class BpOutput {
public:
    virtual ~BpOutput() = default;
    virtual uint8_t* cmdcb() = 0;
    virtual void block(const sqlca& ca) = 0;
    virtual void line(const std::string& text) = 0;
    virtual void last() = 0;
    // The block that slot `slot` of the request brought ("" for none).
    virtual std::string attached(int) { return {}; }
};

class BpSql {
public:
    // A row of LIST TABLES.
    struct ListedTable {
        std::string name, schema, type;
    };

    BpSql();
    ~BpSql();
    BpSql(const BpSql&) = delete;
    BpSql& operator=(const BpSql&) = delete;

    // Whether command `id` is one of those served here.
    static bool serves(int32_t id);
    // Whether it is one of the utility commands (bputility.cpp).
    static bool servesUtility(int32_t id);
    // The option record's auto-commit (option c) for the connections made
    // from now on, and those open.
    void setAutoCommit(bool on);
    // Answers command `id` (serves(id)).
    void run(int32_t id, BpOutput& out);
    // From another thread (the interrupt): cancels the running statement;
    // its answer is -952.
    void cancel();
    // Before the next control block is awaited: an interrupt from now on is
    // for that block, however soon after its arrival it comes.
    void clearInterrupt();

private:
    struct Connection;
    struct Cursor;

    void connect(BpOutput& out);
    void connectTo(BpOutput& out, const std::string& alias, uint16_t request);
    // Closes the alias's cursors, commits its unit of work and disconnects.
    void endConnection(const std::string& alias);
    void disconnect(BpOutput& out, bool release);
    void setConnection(BpOutput& out);
    void connectionState(BpOutput& out);
    void endUnit(BpOutput& out, SQLSMALLINT completion);
    void changeIsolation(BpOutput& out);
    void statement(BpOutput& out, int32_t id);
    void describe(BpOutput& out);
    void describeTable(BpOutput& out);
    void listTables(BpOutput& out);
    void declare(BpOutput& out);
    void open(BpOutput& out);
    void fetch(BpOutput& out);
    void close(BpOutput& out);
    void positioned(BpOutput& out);
    void ping(BpOutput& out);
    // IMPORT and EXPORT of files through the administration interface
    // (bpdatamove.cpp).
    void importData(BpOutput& out);
    void exportData(BpOutput& out);
    // The utility commands through the utility interface (bputility.cpp).
    enum : int32_t {
        kUtilityBackup = 3,
        kUtilityListHistory = 36,
        kUtilityLoad = 44,
        kUtilityQueryLoad = 45,
        kUtilityQuiesce = 52,
        kUtilityRestore = 64,
        kUtilityRollforward = 66,
        kUtilityArchiveLog = 93,
    };
    class UtilityRun;
    void runUtility(int32_t id, BpOutput& out);
    void backup(BpOutput& out);
    void restore(BpOutput& out);
    void rollforward(BpOutput& out);
    void listHistory(BpOutput& out);
    void load(BpOutput& out);
    void queryLoad(BpOutput& out);
    void quiesce(BpOutput& out);
    void archiveLog(BpOutput& out);
    // From the canceller: the running utility call's node is interrupted.
    void interruptUtility();

    Connection* current();
    // Makes the current connection the CLI's current one, for the calls
    // that work on it: false when there is none.
    bool useCurrent();
    Cursor* cursor(BpOutput& out, bool mustBeOpen);
    void showConnection(BpOutput& out, const Connection& c, sqlca& ca);
    // Sends the rows of `stmt` (at most `limit`, 0: all) as lines: answers
    // how many; *failed the sqlca of a failed fetch.
    // With `lobs`, the values of the large-object columns go to that file
    // (its descriptor) and their cells name where each stands there.
    uint64_t rows(BpOutput& out, SQLHSTMT stmt, uint64_t limit, sqlca* failed, int lobs = -1,
                  const std::string& lobName = "");
    sqlca result(SQLHSTMT stmt, SQLHDBC dbc = SQL_NULL_HDBC);
    sqlca noConnection() const;
    SQLHSTMT newStatement(Connection& c);
    void running(SQLHSTMT stmt);

    SQLHENV m_env = SQL_NULL_HENV;
    std::map<std::string, std::unique_ptr<Connection>> m_connections;  // by upper-case alias
    std::string m_current;
    std::map<std::string, std::unique_ptr<Cursor>> m_cursors;  // by name
    int32_t m_nextCursor = 1;
    int m_isolation = -1;  // the level for the next connections; -1: the driver's
    bool m_autoCommit = true;
    std::mutex m_runningMutex;
    SQLHSTMT m_running = SQL_NULL_HSTMT;  // the statement under way; guarded by m_runningMutex
    std::atomic<bool> m_cancelled{false};
    std::atomic<bool> m_utilityRunning{false};  // a utility call is under way
};

}  // namespace kvtpeers
