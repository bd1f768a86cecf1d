/*
 * Runs the database work of the agent's requests on two connections, source and target, which stay
 * open from one request to the next. run picks a method by sub-command; most methods get their
 * connection from open or forStatement, which refuse a side that is not connected, and errors of
 * the ODBC layer are turned into the agent's codes by failure. The connections commit manually, so
 * changes wait for a commit or rollback request. A select opened by one request is kept in select_
 * and used up by a later fetch-and-insert, so those two must come in that order.
 */
#include "agentdatabases.h"

#include <sqlext.h>

#include <algorithm>

#include "agentcatalogue.h"
#include "agentconnection.h"
#include "agentsecrets.h"
#include "commandcodes.h"
#include "messagefit.h"
#include "testagentcodes.h"
#include "textbinding.h"

namespace {

// Failures made here carry this method name, whichever private method found them.
constexpr const char* kMethod = "AgentDatabases::run";
// The rows a sample answers when the request asks for none.
constexpr int kDefaultSampleRows = 100;

ZQSTRING commandName(int code) { return ZQSTRING(std::string(agentCommandName(code))); }

}  // namespace

AgentDatabases::AgentDatabases() = default;

// Uncommitted work is rolled back when the object goes, not committed.
AgentDatabases::~AgentDatabases() { closeAll(); }

// Tells which codes run can take. It has to be asked first, because run does not refuse an unknown
// code: such a code would fall through to statements and have its SQLStmt1 executed.
bool AgentDatabases::handles(int code) {
    switch (code) {
        case AGENT_COMMIT_WORK: case AGENT_ROLLBACK_WORK:
        case AGENT_CONNECT_TO_SOURCE: case AGENT_CONNECT_TO_TARGET:
        case AGENT_DISCONNECT_FROM_SOURCE: case AGENT_DISCONNECT_FROM_TARGET:
        case AGENT_SELECT_EDITION: case AGENT_PREPARE_SELECT_STATEMENT: case AGENT_PREPARE_INSERT_STATEMENT:
        case AGENT_FETCH_AND_INSERT: case AGENT_SELECT_AND_INSERT_EDITION: case AGENT_DELETE_EDITION:
        case AGENT_CREATE_BUSINESS_VIEW: case AGENT_DELETE_BUSINESS_VIEW: case AGENT_ALTER_TABLE:
        case AGENT_EXEC_DDL: case AGENT_CREATE_ALIAS: case AGENT_DELETE_ALIAS: case AGENT_GRANT_BV_PRIVILEGE:
        case AGENT_SAMPLE_CONTENT: return true;
        default: return isCatalogueCode(code);
    }
}

ZQRC AgentDatabases::run(const ZQAgentMessage& request, ZQAgentMessage& reply, AgentProgress& progress,
                         unsigned rowDelayMs) {
    const int code = request.GetSubCommand();
    switch (code) {
        case AGENT_CONNECT_TO_SOURCE: return connect(Source, request, reply);
        case AGENT_CONNECT_TO_TARGET: return connect(Target, request, reply);
        case AGENT_DISCONNECT_FROM_SOURCE: return disconnect(Source, code);
        case AGENT_DISCONNECT_FROM_TARGET: return disconnect(Target, code);
        case AGENT_COMMIT_WORK: return endUnitOfWork(true, code);
        case AGENT_ROLLBACK_WORK: return endUnitOfWork(false, code);
        case AGENT_SELECT_EDITION: return selectEdition(request);
        case AGENT_PREPARE_SELECT_STATEMENT: return prepareOnly(Source, request);
        case AGENT_PREPARE_INSERT_STATEMENT: return prepareOnly(Target, request);
        case AGENT_FETCH_AND_INSERT: return fetchAndInsert(request, progress, rowDelayMs);
        case AGENT_SELECT_AND_INSERT_EDITION: return selectAndInsert(request, progress);
        case AGENT_DELETE_EDITION: return deleteEdition(request, progress);
        case AGENT_SAMPLE_CONTENT: return sample(request, reply);
        // The codes without a case of their own end here. Those that are not catalogue work
        // (create, drop, alter, DDL, alias, grant) differ only in their SQL text and share one
        // method.
        default: return isCatalogueCode(code) ? catalogue(request, reply) : statements(request);
    }
}

void AgentDatabases::closeAll() {
    // The select runs on the source connection, so its statement is closed before that connection
    // is.
    select_.close();
    selectOpen_ = false;
    for (Side side : {Source, Target}) {
        // A side that is not connected is skipped, which lets closeAll run again, as it does when
        // the destructor follows an earlier call.
        if (!connected_[side]) continue;
        (void)connections_[side].rollback();
        (void)connections_[side].disconnect();
        connected_[side] = false;
    }
}

// Wraps a failure of the ODBC layer: the agent's code becomes the main code and the cause's code
// the secondary one, while SQL state and driver message are kept. The message is scrubbed with the
// passwords collected in secrets_, as a driver may quote the connect string.
ZQRC AgentDatabases::failure(int code, const ZQRC& cause, const FailureTokens& tokens) const {
    ZQRC rc = makeFailure({.code = code, .secondary = cause.GetCode(), .method = kMethod, .tokens = tokens});
    rc.SetSQLState(cause.GetSQLState());
    rc.SetSystemMessage(scrubbed(cause.GetSystemMessage(), secrets_));
    return rc;
}

ZQRC AgentDatabases::connect(Side side, const ZQAgentMessage& request, ZQAgentMessage& reply) {
    const bool source = side == Source;
    const ConnectRequest wanted{
        .connectString = source ? request.SourceDBConnectString : request.TargetDBConnectString,
        .database = source ? request.SourceDBName : request.TargetDBName,
        .userId = source ? request.SourceDBUserid : request.TargetDBUserid,
        .password = source ? request.SourceDBPassword : request.TargetDBPassword};
    // Noted before the attempt, because the message of a refused connect goes through failure as
    // well. Entries stay after a disconnect.
    if (!wanted.password.empty()) secrets_.push_back(wanted.password);
    // A second connect to the same side replaces the first: the old connection is rolled back and
    // closed, and for the source the open select goes too. If the new connect is then refused, the
    // side is left unconnected.
    if (connected_[side]) (void)disconnect(side, request.GetSubCommand());
    ZQOdbcConnect& connection = connections_[side];
    ZQRC rc = openAgentConnection(connection, wanted);
    if (rc != 0) return failure(agentcode::kConnectRefused, rc, {dataSourceOf(wanted), wanted.userId});
    // Set only after openAgentConnection succeeded; on failure that function has already
    // disconnected.
    connected_[side] = true;
    dataSources_[side] = dataSourceOf(wanted);
    // info is not looked at afterwards: a driver that cannot name its version or type does not
    // make the connect fail.
    ZQRC info;
    (source ? reply.SourceDBVersion : reply.TargetDBVersion) = connection.getDBVersion(info);
    (source ? reply.SourceDBMSServerName : reply.TargetDBMSServerName) = connection.getDBType(info);
    reply.DefaultDelimiter = u",";
    return ZQRC();
}

ZQRC AgentDatabases::disconnect(Side side, int code) {
    ZQRC rc;
    ZQOdbcConnect* connection = open(side, code, rc);
    if (!connection) return rc;
    // Only the source carries the select; closing the target leaves it open.
    if (side == Source) {
        select_.close();
        selectOpen_ = false;
    }
    (void)connection->rollback();
    // ODBC refuses to disconnect while a transaction is open, hence the rollback before it. Work
    // that was not committed is lost here.
    rc = connection->disconnect();
    // Cleared whether or not the disconnect succeeded, so the next request finds the side closed
    // and can connect again.
    connected_[side] = false;
    return rc == 0 ? rc : failure(agentcode::kStatementFailed, rc, {commandName(code)});
}

// Ends the work on each connected side, source first; one side is enough. The two are ended one
// after the other, not as one transaction: when the target fails, the source has already been
// committed or rolled back, and the failure names the side.
ZQRC AgentDatabases::endUnitOfWork(bool commit, int code) {
    if (!connected_[Source] && !connected_[Target])
        return makeFailure({.code = agentcode::kNotConnected, .method = kMethod, .tokens = {"source or target", commandName(code)}});
    for (Side side : {Source, Target}) {
        if (!connected_[side]) continue;
        ZQRC rc = commit ? connections_[side].commit() : connections_[side].rollback();
        if (rc != 0) return failure(agentcode::kUnitOfWorkFailed, rc, {side == Source ? "source" : "target"});
    }
    return ZQRC();
}

// Gives the side's connection, or null with the reason in rc; callers return that rc unchanged, as
// it is already in the agent's codes.
ZQOdbcConnect* AgentDatabases::open(Side side, int code, ZQRC& rc) {
    if (connected_[side]) return &connections_[side];
    rc = makeFailure({.code = agentcode::kNotConnected, .method = kMethod,
                      .tokens = {side == Source ? "source" : "target", commandName(code)}});
    return nullptr;
}

// As open, but also refuses an empty SQLStmt1. The connection is checked first, so a request that
// lacks both is told that it is not connected.
ZQOdbcConnect* AgentDatabases::forStatement(Side side, const ZQAgentMessage& request, ZQRC& rc) {
    const int code = request.GetSubCommand();
    ZQOdbcConnect* connection = open(side, code, rc);
    if (connection && request.GetSQLStmt1().empty()) {
        rc = makeFailure({.code = agentcode::kEmptyStatement, .method = kMethod, .tokens = {commandName(code)}});
        return nullptr;
    }
    return connection;
}

ZQRC AgentDatabases::selectEdition(const ZQAgentMessage& request) {
    const int code = request.GetSubCommand();
    ZQRC rc;
    ZQOdbcConnect* source = forStatement(Source, request, rc);
    if (!source) return rc;
    // Cleared before the attempt: if the open fails, an earlier select must not count as still
    // open for fetchAndInsert.
    selectOpen_ = false;
    rc = select_.open(*source, request.GetSQLStmt1());
    if (rc != 0) return failure(agentcode::kStatementFailed, rc, {commandName(code)});
    selectOpen_ = true;
    return rc;
}

ZQRC AgentDatabases::fetchAndInsert(const ZQAgentMessage& request, AgentProgress& progress, unsigned rowDelayMs) {
    const int code = request.GetSubCommand();
    ZQRC rc;
    ZQOdbcConnect* target = forStatement(Target, request, rc);
    if (!target) return rc;
    // The checks up to here return without touching select_, so after a missing target or an empty
    // statement the select can still be fetched from.
    if (!selectOpen_) return makeFailure({.code = agentcode::kNoOpenSelect, .method = kMethod});
    // A negative row count is taken as 0.
    const MoveLimits limits{.fetchCount = request.SourceFetchCount,
                            .commitEvery = std::max(0, request.GetDataRowsRequested()),
                            .rowDelayMs = rowDelayMs};
    rc = moveRows(select_, *target, request.GetSQLStmt1(), request.OutputDataList, limits, progress);
    // The select's rows are used up, or the loop ended early: it goes either way.
    select_.close();
    // A select serves one fetch-and-insert. A second one without a new select gets kNoOpenSelect.
    selectOpen_ = false;
    // These two codes are already the agent's own. Wrapping them would reduce them to the
    // secondary code of a general statement failure.
    if (rc == 0 || rc.GetCode() == agentcode::kCancelled || rc.GetCode() == agentcode::kColumnsMismatch) return rc;
    return failure(agentcode::kStatementFailed, rc, {commandName(code)});
}

ZQRC AgentDatabases::selectAndInsert(const ZQAgentMessage& request, AgentProgress& progress) {
    const ZQRC rc = countedStatement(Target, request, progress);
    // The statement runs to its end in one call, so a cancel is noticed only afterwards, and a
    // failure takes precedence over it. The rows inserted are not undone here: they wait for the
    // commit or rollback request.
    if (rc != 0 || !progress.cancelled) return rc;
    const int code = request.GetSubCommand();
    return makeFailure({.code = agentcode::kCancelled, .method = kMethod,
                        .tokens = {commandName(code), ZQSTRING::number(progress.rows)}});
}

ZQRC AgentDatabases::deleteEdition(const ZQAgentMessage& request, AgentProgress& progress) {
    // countedStatement writes only counts above zero, so without this a delete that hits nothing
    // would show the count of earlier work.
    progress.rows = 0;
    // The target is preferred. With neither side connected the choice falls on the source, and
    // that is the side the failure names.
    return countedStatement(connected_[Target] ? Target : Source, request, progress);
}

ZQRC AgentDatabases::countedStatement(Side side, const ZQAgentMessage& request, AgentProgress& progress) {
    const int code = request.GetSubCommand();
    ZQRC rc;
    ZQOdbcConnect* connection = forStatement(side, request, rc);
    if (!connection) return rc;
    ZQOdbcCursor cursor;
    cursor.connection = connection;
    rc = cursor.prepare(request.GetSQLStmt1());
    if (rc == 0) rc = cursor.executeIgnoreNDF();
    SQLLEN rows = 0;
    // The count is read before free, while the statement handle still exists. Drivers give -1 when
    // they do not know it, which leaves progress.rows as it was; a count beyond 32 bits is capped,
    // so 3,000,000,000 is reported as 2,147,483,647.
    if (rc == 0 && SQL_SUCCEEDED(SQLRowCount(cursor.hstmt, &rows)) && rows > 0)
        progress.rows = static_cast<std::int32_t>(std::min<SQLLEN>(rows, INT32_MAX));
    (void)cursor.free();
    return rc == 0 ? rc : failure(agentcode::kStatementFailed, rc, {commandName(code)});
}

// The statement is prepared and dropped again, so this only reports whether the driver takes it.
// Nothing is kept for later: fetchAndInsert works from the SQLStmt1 of its own request.
ZQRC AgentDatabases::prepareOnly(Side side, const ZQAgentMessage& request) {
    const int code = request.GetSubCommand();
    ZQRC rc;
    ZQOdbcConnect* connection = forStatement(side, request, rc);
    if (!connection) return rc;
    ZQOdbcCursor cursor;
    cursor.connection = connection;
    rc = cursor.prepare(request.GetSQLStmt1());
    (void)cursor.free();
    return rc == 0 ? rc : failure(agentcode::kStatementFailed, rc, {commandName(code)});
}

// Create (with its index when SQLStmt2 holds one), drop,
// alter, DDL as sent, views and grants: the statements on the work connection.
ZQRC AgentDatabases::statements(const ZQAgentMessage& request) {
    const int code = request.GetSubCommand();
    ZQRC rc;
    ZQOdbcConnect* connection = forStatement(connected_[Target] ? Target : Source, request, rc);
    if (!connection) return rc;
    rc = connection->executeStmt(request.GetSQLStmt1(), 1);
    // The second statement runs only after the first succeeded. If it fails, what the first one
    // did stays in the open unit of work.
    if (rc == 0 && code == AGENT_CREATE_BUSINESS_VIEW && !request.GetSQLStmt2().empty())
        rc = connection->executeStmt(request.GetSQLStmt2(), 1);
    return rc == 0 ? rc : failure(agentcode::kStatementFailed, rc, {commandName(code)});
}

// The sample's rows as texts, its columns' names, SQL types and sizes.
ZQRC AgentDatabases::sample(const ZQAgentMessage& request, ZQAgentMessage& reply) {
    const int code = request.GetSubCommand();
    ZQRC rc;
    // A sample prefers the source, the other way round from deleteEdition and statements.
    ZQOdbcConnect* connection = forStatement(connected_[Source] ? Source : Target, request, rc);
    if (!connection) return rc;
    // Zero and negative requests both get the default number of rows.
    const int limit = request.GetDataRowsRequested() > 0 ? request.GetDataRowsRequested() : kDefaultSampleRows;
    ZQOdbcCursor cursor;
    cursor.connection = connection;
    rc = cursor.prepare(request.GetSQLStmt1());
    if (rc == 0) rc = cursor.execute();
    SQLSMALLINT count = 0;
    if (rc == 0) SQLNumResultCols(cursor.hstmt, &count);
    for (SQLUSMALLINT i = 1; rc == 0 && i <= count; ++i) {
        char16_t name[256] = {};
        SQLSMALLINT nameLength = 0, type = 0, digits = 0, nullable = 0;
        SQLULEN size = 0;
        SQLDescribeColW(cursor.hstmt, i, reinterpret_cast<SQLWCHAR*>(name), 255, &nameLength, &type, &size, &digits,
                        &nullable);
        ZQColAttrData column;
        // The driver reports the full length of the name even when it did not fit, so the length
        // is clamped: a 300-character name would otherwise be read past the end of the array.
        column.ColName = std::u16string(name, static_cast<std::size_t>(std::clamp<SQLSMALLINT>(nameLength, 0, 255)));
        column.Number1 = type;
        // Column sizes are unsigned and can exceed an int, so large ones are capped at
        // 2,147,483,647.
        column.Number2 = static_cast<int>(std::min<SQLULEN>(size, INT32_MAX));
        reply.GetColAttrList().append(column);
    }
    // The reply is one message: rows are read until their texts alone would
    // fill it, and the last ones that do not fit are dropped again, so the
    // count says how many rows were sent.
    int rows = 0;
    unsigned long textBytes = 0;
    // The size is tested before each fetch, so the last row may go over the limit; the cut below
    // deals with that.
    while (rc == 0 && rows < limit && textBytes <= ZQBaseMessage::kMaxMessageBytes &&
           SQL_SUCCEEDED(SQLFetch(cursor.hstmt))) {
        ZQResultSetData row;
        for (SQLUSMALLINT i = 1; rc == 0 && i <= count; ++i) {
            ZQSTRING value;
            bool isNull = false;
            rc = readWideData(cursor, i, value, isNull);
            // Texts are UTF-16, two bytes a character: a row of "ab" and "cde" adds 10.
            textBytes += 2 * value.size();
            row.StringList.append(value);
        }
        reply.GetResultSet().append(row);
        ++rows;
    }
    (void)cursor.free();
    reply.SetDataRowsReceived(rows);
    // Comes before the failure test, so a sample that broke off halfway has its rows cut to size
    // too.
    const bool cut = messagefit::cutToFit(
        reply, reply.GetResultSet(), [&](std::size_t kept) { reply.SetDataRowsReceived(static_cast<int>(kept)); });
    if (rc != 0) return failure(agentcode::kStatementFailed, rc, {commandName(code)});
    // The rows sent are fewer than the statement had: a warning, not a failure.
    rc.SetWarning(cut ? 1 : 0);
    return rc;
}

ZQRC AgentDatabases::catalogue(const ZQAgentMessage& request, ZQAgentMessage& reply) {
    const int code = request.GetSubCommand();
    ZQRC rc;
    // open and not forStatement, because several catalogue codes work from the request's lists and
    // send no SQL text.
    ZQOdbcConnect* source = open(Source, code, rc);
    if (!source) return rc;
    rc = runCatalogue(*source, dataSources_[Source], request, reply);
    return rc == 0 ? rc : failure(agentcode::kStatementFailed, rc, {commandName(code)});
}
