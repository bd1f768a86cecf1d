// The SQL of one connection of a node: the SQL session (statements,
// cursors, the unit of work) of the connection's database agent, which
// answers the SQL frames (PREPARE to CATALOG, sqlframes.h) on the agent's
// thread in the order they come (ConnectionAgent).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "kvtsql.h"
#include "sqlframes.h"
#include "sqleagent.h"

namespace kvtinstd {

class SqlSession {
public:
    // The session of `agent`, the connection's database agent, for `authid`.
    SqlSession(sqle_dbcb* db, sqle_agent_privatecb* agent, std::string authid);
    // Its statements are finalized and the session closed (its unit of work
    // rolled back).
    ~SqlSession();
    SqlSession(const SqlSession&) = delete;
    SqlSession& operator=(const SqlSession&) = delete;

    // Opens the session: 0 or the SQL code of the failure.
    int32_t open();
    // One frame's answer; empty when the frame does not hold what it announces.
    std::vector<unsigned char> answer(uint32_t kind, const unsigned char* body, std::size_t length);

private:
    struct Statement {
        KVT_SQL_STMT* handle = nullptr;
        std::vector<KVT_SQL_COLUMN> columns;
        int step = 100;            // 0: a row waits to be fetched; 100: the end; < 0 a failed step
        sqlca failure{};           // the failed step's sqlca
        bool autocommit = false;   // the cursor's unit ends with its end
        std::map<uint32_t, std::string> locators;  // long values of the rows sent last
        std::map<uint16_t, std::string> putData;   // parameters sent in pieces
    };

    using Body = std::pair<const unsigned char*, std::size_t>;
    std::vector<unsigned char> prepare(Body body);
    std::vector<unsigned char> textPiece(Body body);
    std::vector<unsigned char> execute(Body body);
    std::vector<unsigned char> fetch(Body body);
    // Rows of the cursor into `out`, within `budget` bytes of values; the
    // cursor's end closes it (out.end).
    void fetchRows(Statement& s, uint32_t wanted, std::size_t budget, kvt::sqlframe::FetchAnswer& out);
    std::vector<unsigned char> getData(Body body);
    std::vector<unsigned char> putData(Body body);
    std::vector<unsigned char> close(Body body);
    std::vector<unsigned char> endTran(Body body);
    std::vector<unsigned char> catalog(Body body);
    std::vector<unsigned char> prepared(uint32_t id, const std::string& text);
    Statement* find(uint32_t id);
    void drop(uint32_t id);
    void endCursor(Statement& s);

    sqle_dbcb* const m_db;
    sqle_agent_privatecb* const m_agent;
    const std::string m_authid;
    KVT_SQL_SESSION* m_session = nullptr;
    std::map<uint32_t, Statement> m_statements;
    std::map<uint32_t, std::string> m_pendingText;  // the pieces of a long statement text (TEXT)
    uint32_t m_nextLocator = 1;
};

}  // namespace kvtinstd
