// The SQL of one connection of a node: a job on an agent of the pool that
// lives as long as the connection's SQL does, holds the connection's
// database agent and its SQL session (statements, cursors, the unit of
// work), and answers the SQL frames (PREPARE to CATALOG, sqlframes.h) one at
// a time in the order the serving thread hands them over. Each answer goes
// back to the serving thread, which sends it.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "kvtsql.h"
#include "sqlframes.h"
#include "sqleagent.h"

namespace kvtinstd {

class SqlWorker {
public:
    // `answered` runs on the agent with the answer of a frame of `kind`.
    using Answered = std::function<void(uint32_t kind, std::vector<unsigned char> answer)>;
    SqlWorker(sqle_dbcb* db, sqle_appcb* application, std::string authid, Answered answered);
    ~SqlWorker();
    SqlWorker(const SqlWorker&) = delete;
    SqlWorker& operator=(const SqlWorker&) = delete;

    // Starts the job and waits until its agent and session are there: 0 or
    // the SQL code of the failure (the job has ended then).
    int32_t start();
    // Hands over one frame; its answer comes through `answered`.
    void submit(uint32_t kind, std::vector<unsigned char> body);
    // Ends the job (its unit of work rolled back) and waits for it.
    void stop();

    // One frame's answer on the worker's session (public for the job).
    std::vector<unsigned char> answer(uint32_t kind, const std::vector<unsigned char>& body);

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

    static void job(void* self);
    void run();
    std::vector<unsigned char> prepare(const std::vector<unsigned char>& body);
    std::vector<unsigned char> execute(const std::vector<unsigned char>& body);
    std::vector<unsigned char> fetch(const std::vector<unsigned char>& body);
    // Rows of the cursor into `out`, within `budget` bytes of values; the
    // cursor's end closes it (out.end).
    void fetchRows(Statement& s, uint32_t wanted, std::size_t budget, kvt::sqlframe::FetchAnswer& out);
    std::vector<unsigned char> getData(const std::vector<unsigned char>& body);
    std::vector<unsigned char> putData(const std::vector<unsigned char>& body);
    std::vector<unsigned char> close(const std::vector<unsigned char>& body);
    std::vector<unsigned char> endTran(const std::vector<unsigned char>& body);
    std::vector<unsigned char> catalog(const std::vector<unsigned char>& body);
    std::vector<unsigned char> prepared(uint32_t id, const std::string& text);
    Statement* find(uint32_t id);
    void drop(uint32_t id);
    void endCursor(Statement& s);

    sqle_dbcb* const m_db;
    sqle_appcb* const m_application;
    const std::string m_authid;
    const Answered m_answered;

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::pair<uint32_t, std::vector<unsigned char>>> m_frames;  // under m_mutex
    bool m_started = false, m_stopping = false, m_ended = false;          // under m_mutex
    int32_t m_startCode = 0;

    // The job's own, on its agent only.
    sqle_agent_privatecb* m_agent = nullptr;
    KVT_SQL_SESSION* m_session = nullptr;
    std::map<uint32_t, Statement> m_statements;
    uint32_t m_nextLocator = 1;
};

}  // namespace kvtinstd
