// The test agent's database work: its source and target connections, the
// open select, the requests that run SQL and the catalogue answers
// (agentcatalogue.h) on the source. Every statement runs as the
// request sends it, never rewritten. A database failure becomes the reply's
// result: a code of testagentcodes.def whose secondary code is the ODBC
// layer's, with the SQLSTATE and the driver's text (passwords masked) as
// system message. Used by the agent's one worker thread.
#pragma once

#include <vector>

#include "ZQAgentMessage.h"
#include "ZQOdbcConnect.h"
#include "ZQRC.h"
#include "agentprogress.h"
#include "failure.h"
#include "rowmover.h"

class AgentDatabases {
public:
    AgentDatabases();
    ~AgentDatabases();
    AgentDatabases(const AgentDatabases&) = delete;
    AgentDatabases& operator=(const AgentDatabases&) = delete;

    // Whether the request's code is database work of this class.
    static bool handles(int code);
    // Runs the request; the reply (a copy of the request) receives the
    // fields of the code's answer. rowDelayMs slows a row loop down.
    ZQRC run(const ZQAgentMessage& request, ZQAgentMessage& reply, AgentProgress& progress,
             unsigned rowDelayMs);
    // Rolls back and closes whatever is open.
    void closeAll();

private:
    enum Side { Source, Target };

    ZQRC connect(Side side, const ZQAgentMessage& request, ZQAgentMessage& reply);
    ZQRC disconnect(Side side, int code);
    ZQRC endUnitOfWork(bool commit, int code);
    ZQRC selectEdition(const ZQAgentMessage& request);
    ZQRC fetchAndInsert(const ZQAgentMessage& request, AgentProgress& progress, unsigned rowDelayMs);
    ZQRC selectAndInsert(const ZQAgentMessage& request, AgentProgress& progress);
    // The delete of an edition's rows; the rows it removed in progress.rows.
    ZQRC deleteEdition(const ZQAgentMessage& request, AgentProgress& progress);
    // Runs the statement on the side; the rows it touched in progress.rows.
    ZQRC countedStatement(Side side, const ZQAgentMessage& request, AgentProgress& progress);
    ZQRC prepareOnly(Side side, const ZQAgentMessage& request);
    ZQRC statements(const ZQAgentMessage& request);
    ZQRC sample(const ZQAgentMessage& request, ZQAgentMessage& reply);
    ZQRC catalogue(const ZQAgentMessage& request, ZQAgentMessage& reply);

    // The connection of the side for a request that carries a statement:
    // null with kNotConnected, or kEmptyStatement for a request without one.
    ZQOdbcConnect* forStatement(Side side, const ZQAgentMessage& request, ZQRC& rc);
    ZQOdbcConnect* open(Side side, int code, ZQRC& rc);
    // The agent's failure for the ODBC layer's record.
    ZQRC failure(int code, const ZQRC& cause, const FailureTokens& tokens) const;

    ZQOdbcConnect connections_[2];
    bool connected_[2] = {false, false};
    ZQSTRING dataSources_[2];  // the data source each connection was made to
    OpenSelect select_;
    bool selectOpen_ = false;
    std::vector<ZQSTRING> secrets_;  // the passwords of the connections made
};
