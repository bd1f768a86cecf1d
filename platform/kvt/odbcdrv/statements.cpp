// Statements of the driver: prepared and run in the node (PREPARE,
// EXECUTE), their parameters bound or sent in pieces (PUTDATA), their rows
// fetched in frames (FETCH) and long values read in pieces (GETDATA).
#include <algorithm>
#include <cstring>

#include "conversions.h"
#include "driver.h"
#include "kvtchannel.h"
#include "kvtexport.h"
#include "kvtnumbers.h"

namespace kvtodbc {

namespace sf = kvt::sqlframe;

namespace {

// The most rows one FETCH asks for. nextRow takes whatever positive number comes back, so this
// value affects the number of exchanges and the memory used, not the result.
constexpr uint32_t kRowsPerFetch = 256;
// A piece of a long statement's text: a frame less PREPARE's header.
constexpr std::size_t kTextPiece = KVT_CHANNEL_MAX_BODY - 8;

// Handles reach the entry points as untyped pointers, so the pointer is read as the common Handle
// and its type is checked before the cast to Statement. A null handle, or one of a connection or
// environment, gives null, which callers turn into SQL_INVALID_HANDLE.
Statement* statementOf(SQLHSTMT handle) {
    auto* h = static_cast<Handle*>(handle);
    return h && h->type == SQL_HANDLE_STMT ? static_cast<Statement*>(h) : nullptr;
}

// One request of the statement and the node's sqlca-only answer.
SQLRETURN simple(Statement* s, uint32_t kind, const std::vector<uint8_t>& request) {
    std::vector<uint8_t> answer;
    if (!exchange(s->dbc, s, kind, request, answer)) return SQL_ERROR;
    sqlca ca;
    if (!sf::readSqlca(answer.data(), answer.size(), ca)) return failWith(s, "08S01", "the node's answer is not one");
    return resultOf(s, ca);
}

// Drops the result but keeps what the statement is: the prepared flag, the descriptions, the
// bindings and the attributes all stay. It only touches local state. A cursor still open in the
// node has to be closed first by closeCursor, which needs cursorOpen and atEnd as they were.
void forgetResult(Statement* s) {
    s->cursorOpen = s->atEnd = s->haveRow = false;
    s->rows.clear();
    s->nextRow = 0;
    s->row.clear();
    s->rowCount = -1;
}

SQLRETURN prepareText(Statement* s, const std::string& text) {
    if (s->cursorOpen) closeCursor(s);
    // Cleared before anything is sent, so that a failure on the way leaves a statement that
    // execute refuses with HY010, not one with the descriptions of its former text.
    s->prepared = false;
    s->parameters.clear();
    s->columns.clear();
    // A text longer than a frame goes ahead in pieces (TEXT); its PREPARE carries the last.
    std::size_t at = 0;
    // The comparison is strict, so a text of exactly kTextPiece bytes goes in one PREPARE, and a
    // longer one always leaves a last piece that is not empty. A text of two pieces and one byte
    // makes two TEXT requests and a PREPARE carrying one byte.
    for (; text.size() - at > kTextPiece; at += kTextPiece) {
        std::vector<uint8_t> piece;
        sf::write(sf::PrepareRequest{s->id, text.substr(at, kTextPiece)}, piece);
        // The pieces only make sense together, so the first one refused ends the preparation. A
        // warning does not.
        if (const SQLRETURN rc = simple(s, KVT_CHANNEL_TEXT, piece); !SQL_SUCCEEDED(rc)) return rc;
    }
    std::vector<uint8_t> request, answer;
    sf::write(sf::PrepareRequest{s->id, text.substr(at)}, request);
    if (!exchange(s->dbc, s, KVT_CHANNEL_PREPARE, request, answer)) return SQL_ERROR;
    sf::PrepareAnswer out;
    if (!sf::read(answer.data(), answer.size(), out)) return failWith(s, "08S01", "the node's answer is not one");
    // Only a negative SQL code is a failure. With a warning the descriptions are still taken, and
    // the last line of the method passes the warning on.
    if (out.ca.sqlcode < 0) return resultOf(s, out.ca);
    s->parameters = std::move(out.parameters);
    s->columns = std::move(out.columns);
    s->prepared = true;
    return resultOf(s, out.ca);
}

// The parameters' values; a parameter of SQL_DATA_AT_EXEC has its pieces
// sent already and is marked so.
bool parametersOf(Statement* s, std::vector<sf::Parameter>& out, SQLRETURN& rc) {
    out.assign(s->parameters.size(), sf::Parameter{});
    for (std::size_t i = 0; i < s->parameters.size(); ++i) {
        // The vector counts from 0 and ODBC from 1, so entry 0 is parameter 1. The loop follows
        // the node's list of parameters, so a binding with a higher number is ignored, while a
        // missing one ends in 07002.
        const auto it = s->boundParameters.find(SQLUSMALLINT(i + 1));
        if (it == s->boundParameters.end()) {
            rc = failWith(s, "07002", "parameter " + std::to_string(i + 1) + " is not bound");
            return false;
        }
        const Binding& b = it->second;
        // Without an indicator, character data is taken as zero-terminated, and other types use
        // the length given when they were bound.
        const SQLLEN indicator = b.indicator ? *b.indicator : (b.cType == SQL_C_CHAR ? SQL_NTS : b.length);
        // Tested before the data pointer is looked at, so a null parameter may be bound with no
        // buffer at all.
        if (indicator == SQL_NULL_DATA) {
            out[i].state = sf::kNull;
            out[i].type = SQLV_TYPE_VARCHAR;
            continue;
        }
        // There are two ways to announce data in pieces: the plain constant, and
        // SQL_LEN_DATA_AT_EXEC(n), which is -100 - n. For 500 bytes that is -600, which is not
        // above the offset of -100. The announced length itself is not used. In this case the
        // bound pointer is not read as data; SQLParamData hands it back to the application.
        if (indicator == SQL_DATA_AT_EXEC || indicator <= SQL_LEN_DATA_AT_EXEC_OFFSET) {
            out[i].state = sf::kPutData;
            out[i].type = (b.cType == SQL_C_BINARY) ? SQLV_TYPE_BLOB : SQLV_TYPE_VARCHAR;
            continue;
        }
        Converted failure;
        // A null data pointer stops here before any conversion. `failure` is then still empty,
        // which is why the next line has HY009 and a text of its own to fall back on.
        if (!b.data || !parameterOf(b.cType, b.sqlType, b.data, indicator, out[i], failure)) {
            rc = failWith(s, failure.state ? failure.state : "HY009", failure.message.empty() ? "no value" : failure.message);
            return false;
        }
    }
    return true;
}

// Shared by execute and SQLParamData, which both come here with one entry per parameter. The
// connection's autocommit setting is read for each execution and travels with the request, so a
// change takes effect from the next one. Rows are asked for in advance only if the preparation
// described columns.
SQLRETURN executeWith(Statement* s, const std::vector<sf::Parameter>& parameters) {
    std::vector<uint8_t> request, answer;
    // A query's first rows come with the answer.
    const uint16_t flags = uint16_t((s->dbc->autocommit == SQL_AUTOCOMMIT_ON ? sf::kAutocommit : 0) |
                                    (s->columns.empty() ? 0 : sf::kPrefetch));
    sf::ExecuteRequest r{s->id, flags, parameters};
    sf::write(r, request);
    // Checked before sending, so a request that is too large fails on this statement alone and the
    // channel is not touched.
    if (request.size() > KVT_CHANNEL_MAX_BODY)
        return failWith(s, "22001", "the parameters do not fit a request: send long values with SQLPutData");
    if (!exchange(s->dbc, s, KVT_CHANNEL_EXECUTE, request, answer)) return SQL_ERROR;
    sf::ExecuteAnswer out;
    if (!sf::read(answer.data(), answer.size(), out)) return failWith(s, "08S01", "the node's answer is not one");
    if (out.ca.sqlcode < 0) return resultOf(s, out.ca);
    s->executed = true;
    s->rowCount = out.rows;
    // The node's column count decides whether there is a cursor. A statement without columns
    // leaves it closed, and fetch then answers 24000.
    s->cursorOpen = out.columns > 0;
    s->atEnd = false;
    if (out.hasFirst) {
        // The statement itself succeeded, but producing its first rows failed. With nothing to
        // hand out, the cursor counts as closed and the failure is reported by the execution, not
        // by a later fetch.
        if (out.first.ca.sqlcode < 0 && out.first.rows.empty()) {
            s->cursorOpen = false;
            return resultOf(s, out.first.ca);
        }
        s->rows = std::move(out.first.rows);
        s->nextRow = 0;
        // The end can arrive together with the first rows. These are still handed out, and nextRow
        // then stops without another FETCH.
        s->atEnd = out.first.end != 0;
    }
    const SQLRETURN rc = resultOf(s, out.ca);
    // SQL code 100 is not passed on as SQL_NO_DATA from an execution. The application learns how
    // many rows were touched from SQLRowCount.
    return rc == SQL_NO_DATA ? SQL_SUCCESS : rc;
}

SQLRETURN execute(Statement* s) {
    if (!s->prepared) return failWith(s, "HY010", "the statement is not prepared");
    if (s->cursorOpen) closeCursor(s);
    // Needed although closeCursor does the same, because a statement without a cursor, such as an
    // earlier update, still has its old rowCount.
    forgetResult(s);
    std::vector<sf::Parameter> parameters;
    SQLRETURN rc = SQL_SUCCESS;
    // All parameters are converted even if some will come in pieces, so a missing binding or a bad
    // value is reported before the application starts sending data.
    if (!parametersOf(s, parameters, rc)) return rc;
    s->pendingData.clear();
    for (std::size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i].state == sf::kPutData) s->pendingData.push_back(SQLUSMALLINT(i + 1));
    // Nothing has been executed at this point. The application now calls SQLParamData and
    // SQLPutData in turn, and the last SQLParamData runs the statement. With parameters 2 and 4
    // waiting, pendingData holds 2 and 4, and pendingAt 0 stands for parameter 2.
    if (!s->pendingData.empty()) {
        s->pendingAt = 0;
        s->putStarted = false;
        return SQL_NEED_DATA;
    }
    return executeWith(s, parameters);
}

// The next row from the node's frames: false at the end (atEnd) or on a failure (rc).
bool nextRow(Statement* s, SQLRETURN& rc) {
    if (s->nextRow >= s->rows.size()) {
        s->rows.clear();
        s->nextRow = 0;
        if (s->atEnd) return false;
        std::vector<uint8_t> request, answer;
        sf::write(sf::FetchRequest{s->id, kRowsPerFetch}, request);
        if (!exchange(s->dbc, s, KVT_CHANNEL_FETCH, request, answer)) {
            rc = SQL_ERROR;
            return false;
        }
        sf::FetchAnswer out;
        // columnInto finds a cell's description by its position in s->columns, so fetched rows
        // with another column count than the one described are refused here. An answer without
        // rows need not match.
        if (!sf::read(answer.data(), answer.size(), out) || (!out.rows.empty() && out.columns != s->columns.size())) {
            rc = failWith(s, "08S01", "the node's answer is not one");
            return false;
        }
        // No rows means either the end or an error, and the SQL code tells which. Code 0 gives
        // SQL_SUCCESS with a false return, which fetch turns into SQL_NO_DATA.
        if (out.rows.empty()) {
            s->atEnd = true;
            rc = resultOf(s, out.ca);
            return false;
        }
        // The flag says that nothing follows these rows in the node, not that the application has
        // seen them. The buffer is therefore always emptied first, and atEnd is looked at only
        // afterwards.
        s->atEnd = out.end != 0;
        s->rows = std::move(out.rows);
    }
    // The row is moved out, and its emptied place stays in the buffer until the frame is used up;
    // nextRow is what keeps it from being handed out twice.
    s->row = std::move(s->rows[s->nextRow++]);
    // Places and long values belong to one row. Without this reset, SQLGetData on the new row
    // would go on from where the former row was left, or return the former row's long value.
    s->getDataOffset.assign(s->row.size(), 0);
    s->longValues.assign(s->row.size(), std::string());
    s->haveRow = true;
    return true;
}

// The whole bytes of a value of the current row: a long value is read from
// the node in pieces, once.
bool wholeValue(Statement* s, std::size_t column, const std::string*& bytes, SQLRETURN& rc) {
    sf::Cell& cell = s->row[column];
    if (cell.state != sf::kLong) {
        bytes = &cell.bytes;
        return true;
    }
    std::string& whole = s->longValues[column];
    if (whole.empty()) {
        // The row already brought the beginning of the long value, so reading goes on after those
        // bytes. With a total of 130000 and 10000 in the cell, two requests of 60000 follow, at
        // 10000 and at 70000.
        whole = cell.bytes;
        while (whole.size() < cell.total) {
            std::vector<uint8_t> request, answer;
            const uint32_t want = static_cast<uint32_t>(std::min<uint64_t>(cell.total - whole.size(), 60000));
            sf::write(sf::GetDataRequest{s->id, cell.locator, whole.size(), want}, request);
            if (!exchange(s->dbc, s, KVT_CHANNEL_GETDATA, request, answer)) {
                rc = SQL_ERROR;
                return false;
            }
            sf::GetDataAnswer out;
            if (!sf::read(answer.data(), answer.size(), out)) {
                rc = failWith(s, "08S01", "the node's answer is not one");
                return false;
            }
            if (out.ca.sqlcode < 0) {
                rc = resultOf(s, out.ca);
                return false;
            }
            // An empty piece would make the loop ask for the same place forever, and one larger
            // than asked for could run past the total. A shorter one is fine, because the next
            // request starts at the size reached.
            if (out.bytes.empty() || out.bytes.size() > want) {
                rc = failWith(s, "08S01", "the node's answer is not one");
                return false;
            }
            whole += out.bytes;
        }
    }
    bytes = &whole;
    return true;
}

// The column's value into the application's buffer.
SQLRETURN columnInto(Statement* s, std::size_t column, SQLSMALLINT cType, SQLPOINTER buffer, SQLLEN size,
                     SQLLEN* indicator, bool fromGetData) {
    const sf::Cell& cell = s->row[column];
    uint64_t& offset = s->getDataOffset[column];
    if (cell.state == sf::kNull) {
        // A null has no bytes to count, so place 1 marks it as delivered: the first SQLGetData
        // gives SQL_NULL_DATA in the indicator and the second gives SQL_NO_DATA.
        if (fromGetData && offset > 0) return SQL_NO_DATA;
        if (!indicator) return failWith(s, "22002", "a null value needs an indicator");
        *indicator = SQL_NULL_DATA;
        if (fromGetData) offset = 1;
        return SQL_SUCCESS;
    }
    const std::string* bytes = nullptr;
    SQLRETURN rc = SQL_SUCCESS;
    if (!wholeValue(s, column, bytes, rc)) return rc;
    const sf::Description& d = s->columns[column];
    std::string text;
    if (!textOfValue(d.type, d.scale, d.length, *bytes, text)) return failWith(s, "22018", "a value is not one of its type");
    // The limit counts bytes of the text form and applies to the character types alone, as cutting
    // the digits of a number would change its value. With a limit of 10, a text of 25 bytes goes
    // on with its first 10.
    if (s->maxLength && (d.type == SQLV_TYPE_CHAR || d.type == SQLV_TYPE_VARCHAR || d.type == SQLV_TYPE_CLOB) &&
        text.size() > s->maxLength)
        text.resize(s->maxLength);
    uint64_t consumed = 0;
    SQLLEN length = 0;
    const Converted done = toCType(cType, d.type, text, *bytes, buffer, size, &length, fromGetData ? offset : 0, &consumed);
    // Both early returns leave the indicator and the column's place as they were.
    if (done.rc == SQL_NO_DATA) return SQL_NO_DATA;
    if (done.rc == SQL_ERROR) return failWith(s, done.state, done.message);
    if (indicator) *indicator = length;
    // A call that consumed no bytes still moves the place to 1, so the next call can tell that the
    // value was already handed out. Otherwise the places add up: after 4 bytes and then 4 more,
    // reading goes on at 8.
    if (fromGetData) offset += consumed ? consumed : 1;
    if (done.rc == SQL_SUCCESS_WITH_INFO) {
        addDiagnostic(s, done.state, 0, done.message);
        return SQL_SUCCESS_WITH_INFO;
    }
    return SQL_SUCCESS;
}

// SQLFetch and SQLFetchScroll both end here, and it clears the diagnostics for them. After the end
// of the rows the cursor stays open until it is closed, so further calls keep answering
// SQL_NO_DATA.
SQLRETURN fetch(Statement* s) {
    s->clear();
    if (!s->cursorOpen) return failWith(s, "24000", "no cursor is open");
    SQLRETURN rc = SQL_NO_DATA;
    if (!nextRow(s, rc)) {
        s->haveRow = false;
        return rc == SQL_SUCCESS ? SQL_NO_DATA : rc;
    }
    SQLRETURN result = SQL_SUCCESS;
    for (auto& [number, b] : s->boundColumns) {
        // Columns may be bound before the result is known, so a binding beyond the row's width is
        // passed over without an error, and its buffer is not written.
        if (number == 0 || number > s->row.size()) continue;
        const SQLRETURN one = columnInto(s, number - 1, b.cType, b.data, b.length, b.indicator, false);
        // An error stops at that column: the ones with higher numbers are not written, since the
        // map runs in ascending order. The row stays current and can still be read with
        // SQLGetData. A warning lets the loop go on and is remembered for the return value.
        if (one == SQL_ERROR) return SQL_ERROR;
        if (one == SQL_SUCCESS_WITH_INFO) result = SQL_SUCCESS_WITH_INFO;
    }
    return result;
}

// Runs a catalog request in place of a prepared text and leaves the statement as if a query had
// been executed. The answer brings the column descriptions but no rows, so the first fetch sends a
// FETCH.
SQLRETURN catalogQuery(Statement* s, uint16_t kind, std::initializer_list<std::string> patterns) {
    s->clear();
    if (s->cursorOpen) closeCursor(s);
    forgetResult(s);
    sf::CatalogRequest r{s->id, kind, {}};
    std::size_t i = 0;
    // Patterns are told apart by position only: catalog, schema, table and then one that depends
    // on the kind. The callers pass exactly four, and a fifth would need room in CatalogRequest.
    for (const std::string& p : patterns) r.patterns[i++] = p;
    std::vector<uint8_t> request, answer;
    sf::write(r, request);
    if (!exchange(s->dbc, s, KVT_CHANNEL_CATALOG, request, answer)) return SQL_ERROR;
    sf::PrepareAnswer out;
    if (!sf::read(answer.data(), answer.size(), out)) return failWith(s, "08S01", "the node's answer is not one");
    if (out.ca.sqlcode < 0) return resultOf(s, out.ca);
    s->parameters.clear();
    s->columns = std::move(out.columns);
    // The former text no longer belongs to these columns, so a following SQLExecute gets HY010
    // until something is prepared again.
    s->prepared = false;
    s->executed = true;
    // Set without looking at the number of columns, because a catalog answer is always read as a
    // result set, even if it turns out to have no rows.
    s->cursorOpen = true;
    return SQL_SUCCESS;
}

// Applications may pass null for an argument they do not restrict; it goes out the same as an
// empty pattern.
std::string patternOf(SQLCHAR* text, SQLSMALLINT length) { return text ? textOf(text, length) : std::string(); }

}  // namespace

// A warning from the preparation does not stop the execution. Its diagnostic stays on the handle,
// though the return code is the execution's, because nothing is cleared between the two steps.
SQLRETURN execDirect(SQLHSTMT handle, const std::string& text) {
    Statement* s = statementOf(handle);
    if (!s) return SQL_INVALID_HANDLE;
    s->clear();
    const SQLRETURN prepared = prepareText(s, text);
    if (!SQL_SUCCEEDED(prepared)) return prepared;
    return execute(s);
}

void closeCursor(Statement* s) {
    // A cursor that reached its end was closed by the node already.
    if (s->cursorOpen && !s->atEnd && s->dbc->channel >= 0) {
        std::vector<uint8_t> request;
        sf::write(sf::CloseRequest{s->id, sf::kCloseCursor}, request);
        // The return code is ignored on purpose of the callers: the local result is forgotten
        // whether or not the node could be told. A failure still leaves its diagnostic on the
        // statement.
        simple(s, KVT_CHANNEL_CLOSE, request);
    }
    forgetResult(s);
}

// Ends the life of the statement, so neither the caller nor the application may use the pointer
// afterwards. The node is told first, since that exchange needs the statement's id and its
// connection.
void freeStatement(Statement* s) {
    // A statement that was neither prepared nor executed sends no request, and without a channel
    // only the local part is done.
    if (s->dbc->channel >= 0 && (s->prepared || s->executed)) {
        std::vector<uint8_t> request;
        sf::write(sf::CloseRequest{s->id, sf::kCloseStatement}, request);
        simple(s, KVT_CHANNEL_CLOSE, request);
    }
    auto& list = s->dbc->statements;
    // Taken off the connection's list before the delete, so the list does not keep a pointer to
    // freed memory.
    list.erase(std::remove(list.begin(), list.end(), s), list.end());
    delete s;
}

}  // namespace kvtodbc

using namespace kvtodbc;

extern "C" {

KVT_EXPORT SQLRETURN SQLPrepare(SQLHSTMT handle, SQLCHAR* text, SQLINTEGER length) {
    Statement* s = statementOf(handle);
    if (!s) return SQL_INVALID_HANDLE;
    s->clear();
    if (!text) return failWith(s, "HY009", "no statement text");
    return prepareText(s, textOf(text, length));
}

KVT_EXPORT SQLRETURN SQLExecute(SQLHSTMT handle) {
    Statement* s = statementOf(handle);
    if (!s) return SQL_INVALID_HANDLE;
    s->clear();
    return execute(s);
}

KVT_EXPORT SQLRETURN SQLExecDirect(SQLHSTMT handle, SQLCHAR* text, SQLINTEGER length) {
    Statement* s = statementOf(handle);
    if (!s) return SQL_INVALID_HANDLE;
    if (!text) {
        // execDirect clears the diagnostics itself, so only this early way out has to do it.
        s->clear();
        return failWith(s, "HY009", "no statement text");
    }
    return execDirect(handle, textOf(text, length));
}

KVT_EXPORT SQLRETURN SQLBindParameter(SQLHSTMT handle, SQLUSMALLINT number, SQLSMALLINT io, SQLSMALLINT cType,
                                      SQLSMALLINT sqlType, SQLULEN size, SQLSMALLINT digits, SQLPOINTER data,
                                      SQLLEN bufferLength, SQLLEN* indicator) {
    Statement* s = statementOf(handle);
    if (!s) return SQL_INVALID_HANDLE;
    s->clear();
    if (number == 0) return failWith(s, "07009", "parameter numbers start at 1");
    if (io != SQL_PARAM_INPUT) return failWith(s, "HYC00", "only input parameters are taken");
    // Stores the addresses and reads nothing through them. Binding the same number again replaces
    // the former binding. The number is not compared with the statement's parameters, because
    // binding may come before the preparation.
    s->boundParameters[number] = Binding{cType, sqlType, size, digits, data, bufferLength, indicator};
    return SQL_SUCCESS;
}

KVT_EXPORT SQLRETURN SQLNumParams(SQLHSTMT handle, SQLSMALLINT* count) {
    Statement* s = statementOf(handle);
    if (!s) return SQL_INVALID_HANDLE;
    s->clear();
    // The count comes from the last preparation. It is 0 before one and after a catalog query.
    if (count) *count = static_cast<SQLSMALLINT>(s->parameters.size());
    return SQL_SUCCESS;
}

KVT_EXPORT SQLRETURN SQLParamData(SQLHSTMT handle, SQLPOINTER* value) {
    Statement* s = statementOf(handle);
    if (!s) return SQL_INVALID_HANDLE;
    s->clear();
    if (s->pendingData.empty()) return failWith(s, "HY010", "no parameter waits for its data");
    // The first call finds putStarted false and stays at the first waiting parameter; each later
    // call means that the previous one is complete. With parameters 2 and 4 waiting, the calls ask
    // for 2, then for 4, and the third one runs the statement.
    if (s->putStarted) ++s->pendingAt;
    if (s->pendingAt < s->pendingData.size()) {
        s->putStarted = true;
        // Gives back the pointer from SQLBindParameter unread. The application uses it to
        // recognise which parameter is wanted.
        if (value) *value = s->boundParameters[s->pendingData[s->pendingAt]].data;
        return SQL_NEED_DATA;
    }
    // Every piece is in the node: the statement runs now.
    s->pendingData.clear();
    std::vector<sf::Parameter> parameters;
    SQLRETURN rc = SQL_SUCCESS;
    // Reads the bindings once more. The parameters sent in pieces are marked by their indicators
    // again, and the others get their values now.
    if (!parametersOf(s, parameters, rc)) return rc;
    return executeWith(s, parameters);
}

KVT_EXPORT SQLRETURN SQLPutData(SQLHSTMT handle, SQLPOINTER data, SQLLEN length) {
    Statement* s = statementOf(handle);
    if (!s) return SQL_INVALID_HANDLE;
    s->clear();
    // Refuses data before the first SQLParamData has chosen a parameter, and also after the last
    // one is done.
    if (!s->putStarted || s->pendingAt >= s->pendingData.size()) return failWith(s, "HY010", "no parameter waits for its data");
    const SQLUSMALLINT number = s->pendingData[s->pendingAt];
    const Binding& b = s->boundParameters[number];
    if (length == SQL_NULL_DATA) return failWith(s, "HY011", "a null is given by the indicator, not in pieces");
    sf::Parameter value;
    Converted failure;
    if (!parameterOf(b.cType == SQL_C_WCHAR ? SQL_C_WCHAR : b.cType == SQL_C_BINARY ? SQL_C_BINARY : SQL_C_CHAR,
                     b.sqlType, data, length, value, failure))
        return failWith(s, failure.state, failure.message);
    // A piece larger than a frame goes in several.
    for (std::size_t at = 0; at < value.bytes.size() || (at == 0 && value.bytes.empty()); at += 60000) {
        std::vector<uint8_t> request;
        sf::write(sf::PutDataRequest{s->id, number, value.bytes.substr(at, 60000), 0}, request);
        const SQLRETURN rc = simple(s, KVT_CHANNEL_PUTDATA, request);
        if (!SQL_SUCCEEDED(rc)) return rc;
        if (value.bytes.empty()) break;
    }
    return SQL_SUCCESS;
}

KVT_EXPORT SQLRETURN SQLNumResultCols(SQLHSTMT handle, SQLSMALLINT* count) {
    Statement* s = statementOf(handle);
    if (!s) return SQL_INVALID_HANDLE;
    s->clear();
    if (count) *count = static_cast<SQLSMALLINT>(s->columns.size());
    return SQL_SUCCESS;
}

KVT_EXPORT SQLRETURN SQLDescribeCol(SQLHSTMT handle, SQLUSMALLINT number, SQLCHAR* name, SQLSMALLINT size,
                                    SQLSMALLINT* length, SQLSMALLINT* type, SQLULEN* columnSize, SQLSMALLINT* digits,
                                    SQLSMALLINT* nullable) {
    Statement* s = statementOf(handle);
    if (!s) return SQL_INVALID_HANDLE;
    s->clear();
    if (number < 1 || number > s->columns.size()) return failWith(s, "07009", "no such column");
    const sf::Description& d = s->columns[number - 1];
    if (type) *type = sqlTypeOf(d);
    if (columnSize) *columnSize = columnSizeOf(d);
    if (digits) *digits = d.scale;
    if (nullable) *nullable = d.nullable ? SQL_NULLABLE : SQL_NO_NULLS;
    // Comes last because it alone can end in a truncation warning; the numbers above are already
    // written by then.
    return putText16(s, d.name, name, size, length);
}

KVT_EXPORT SQLRETURN SQLColAttribute(SQLHSTMT handle, SQLUSMALLINT number, SQLUSMALLINT field, SQLPOINTER text,
                                     SQLSMALLINT size, SQLSMALLINT* length, SQLLEN* numeric) {
    Statement* s = statementOf(handle);
    if (!s) return SQL_INVALID_HANDLE;
    s->clear();
    // Answered before the column number is checked: the count belongs to the whole result, so any
    // number will do, even when there are no columns.
    if (field == SQL_DESC_COUNT || field == SQL_COLUMN_COUNT) {
        if (numeric) *numeric = static_cast<SQLLEN>(s->columns.size());
        return SQL_SUCCESS;
    }
    if (number < 1 || number > s->columns.size()) return failWith(s, "07009", "no such column");
    const sf::Description& d = s->columns[number - 1];
    SQLLEN value = 0;
    switch (field) {
    case SQL_DESC_LABEL:
    case SQL_DESC_NAME:
    case SQL_COLUMN_NAME:
    case SQL_DESC_BASE_COLUMN_NAME: return putText16(s, d.name, text, size, length);
    case SQL_DESC_TYPE_NAME: return putText16(s, typeNameOf(d.type), text, size, length);
    case SQL_DESC_TABLE_NAME:
    case SQL_DESC_BASE_TABLE_NAME:
    case SQL_DESC_SCHEMA_NAME:
    case SQL_DESC_CATALOG_NAME:
    case SQL_DESC_LITERAL_PREFIX:
    case SQL_DESC_LITERAL_SUFFIX:
    // The node's descriptions are not consulted for these names, and the application gets an empty
    // text instead of an error.
    case SQL_DESC_LOCAL_TYPE_NAME: return putText16(s, "", text, size, length);
    case SQL_DESC_TYPE:
    case SQL_DESC_CONCISE_TYPE: value = sqlTypeOf(d); break;
    case SQL_DESC_LENGTH:
    case SQL_DESC_OCTET_LENGTH:
    case SQL_COLUMN_LENGTH:
    case SQL_DESC_PRECISION:
    case SQL_COLUMN_PRECISION: value = static_cast<SQLLEN>(columnSizeOf(d)); break;
    case SQL_DESC_DISPLAY_SIZE: value = displaySizeOf(d); break;
    case SQL_DESC_SCALE:
    case SQL_COLUMN_SCALE: value = d.scale; break;
    case SQL_DESC_NULLABLE:
    case SQL_COLUMN_NULLABLE: value = d.nullable ? SQL_NULLABLE : SQL_NO_NULLS; break;
    case SQL_DESC_UNSIGNED: value = sqlTypeOf(d) == SQL_CHAR || sqlTypeOf(d) == SQL_VARCHAR ? SQL_TRUE : SQL_FALSE; break;
    case SQL_DESC_SEARCHABLE: value = SQL_PRED_SEARCHABLE; break;
    case SQL_DESC_UPDATABLE: value = SQL_ATTR_READWRITE_UNKNOWN; break;
    case SQL_DESC_CASE_SENSITIVE: value = SQL_TRUE; break;
    case SQL_DESC_FIXED_PREC_SCALE:
    case SQL_DESC_AUTO_UNIQUE_VALUE: value = SQL_FALSE; break;
    case SQL_DESC_UNNAMED: value = d.name.empty() ? SQL_UNNAMED : SQL_NAMED; break;
    // Relies on the order of the type codes: whatever is numbered up to SQLV_TYPE_BIGINT counts as
    // decimal digits. A new type's code has to be checked against this line.
    case SQL_DESC_NUM_PREC_RADIX: value = d.type <= SQLV_TYPE_BIGINT ? 10 : 0; break;
    default: return failWith(s, "HY091", "the column attribute is not one the driver knows");
    }
    if (numeric) *numeric = value;
    return SQL_SUCCESS;
}

KVT_EXPORT SQLRETURN SQLBindCol(SQLHSTMT handle, SQLUSMALLINT number, SQLSMALLINT cType, SQLPOINTER data,
                                SQLLEN size, SQLLEN* indicator) {
    Statement* s = statementOf(handle);
    if (!s) return SQL_INVALID_HANDLE;
    s->clear();
    // Both pointers null means unbind. This is tested before the column number, so unbinding
    // column 0 succeeds and does nothing. An indicator alone is enough to keep a binding.
    if (!data && !indicator) {
        s->boundColumns.erase(number);
        return SQL_SUCCESS;
    }
    if (number == 0) return failWith(s, "07009", "bookmarks are not kept");
    // Only the C type, buffer, size and indicator matter for a column; the zeros fill the fields
    // that Binding has for parameters. The size lands in `length`, where fetch takes it from.
    s->boundColumns[number] = Binding{cType, 0, 0, 0, data, size, indicator};
    return SQL_SUCCESS;
}

KVT_EXPORT SQLRETURN SQLFetch(SQLHSTMT handle) {
    Statement* s = statementOf(handle);
    return s ? fetch(s) : SQL_INVALID_HANDLE;
}

KVT_EXPORT SQLRETURN SQLFetchScroll(SQLHSTMT handle, SQLSMALLINT orientation, SQLLEN) {
    Statement* s = statementOf(handle);
    if (!s) return SQL_INVALID_HANDLE;
    if (orientation != SQL_FETCH_NEXT) {
        s->clear();
        return failWith(s, "HY106", "the cursor moves forward only");
    }
    return fetch(s);
}

KVT_EXPORT SQLRETURN SQLGetData(SQLHSTMT handle, SQLUSMALLINT number, SQLSMALLINT cType, SQLPOINTER data,
                                SQLLEN size, SQLLEN* indicator) {
    Statement* s = statementOf(handle);
    if (!s) return SQL_INVALID_HANDLE;
    s->clear();
    // There is a current row only between a fetch that delivered one and the next end, failure or
    // close.
    if (!s->haveRow) return failWith(s, "24000", "no row is current");
    if (number < 1 || number > s->row.size()) return failWith(s, "07009", "no such column");
    return columnInto(s, number - 1, cType, data, size, indicator, true);
}

KVT_EXPORT SQLRETURN SQLRowCount(SQLHSTMT handle, SQLLEN* count) {
    Statement* s = statementOf(handle);
    if (!s) return SQL_INVALID_HANDLE;
    s->clear();
    // It is -1 until an execution has reported a number, and again once the result is forgotten.
    if (count) *count = static_cast<SQLLEN>(s->rowCount);
    return SQL_SUCCESS;
}

KVT_EXPORT SQLRETURN SQLMoreResults(SQLHSTMT handle) {
    Statement* s = statementOf(handle);
    if (!s) return SQL_INVALID_HANDLE;
    s->clear();
    if (s->cursorOpen) closeCursor(s);
    // A statement has one result at most here, so the answer is fixed. An open cursor is closed on
    // the way, and its remaining rows are gone.
    return SQL_NO_DATA;
}

KVT_EXPORT SQLRETURN SQLCloseCursor(SQLHSTMT handle) {
    Statement* s = statementOf(handle);
    if (!s) return SQL_INVALID_HANDLE;
    s->clear();
    // Here closing without a cursor is an error, while SQLFreeStmt with SQL_CLOSE accepts it.
    if (!s->cursorOpen) return failWith(s, "24000", "no cursor is open");
    closeCursor(s);
    return SQL_SUCCESS;
}

KVT_EXPORT SQLRETURN SQLFreeStmt(SQLHSTMT handle, SQLUSMALLINT option) {
    Statement* s = statementOf(handle);
    if (!s) return SQL_INVALID_HANDLE;
    s->clear();
    switch (option) {
    case SQL_CLOSE: closeCursor(s); return SQL_SUCCESS;
    case SQL_UNBIND: s->boundColumns.clear(); return SQL_SUCCESS;
    case SQL_RESET_PARAMS: s->boundParameters.clear(); return SQL_SUCCESS;
    // The statement is deleted by this call, so nothing may touch `s` after it.
    case SQL_DROP: freeStatement(s); return SQL_SUCCESS;
    default: return failWith(s, "HY092", "the option is not one the driver knows");
    }
}

KVT_EXPORT SQLRETURN SQLCancel(SQLHSTMT handle) {
    Statement* s = statementOf(handle);
    if (!s) return SQL_INVALID_HANDLE;
    // From another thread while the statement runs: the node interrupts it.
    if (!s->pendingData.empty()) {
        // While data is awaited nothing is running, so there is nothing to interrupt. Emptying the
        // list ends that phase, and a following SQLParamData or SQLPutData gets HY010.
        s->pendingData.clear();
        return SQL_SUCCESS;
    }
    // The interrupt goes to the connection and names no statement.
    interrupt(s->dbc);
    return SQL_SUCCESS;
}

KVT_EXPORT SQLRETURN SQLSetStmtAttr(SQLHSTMT handle, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER) {
    Statement* s = statementOf(handle);
    if (!s) return SQL_INVALID_HANDLE;
    s->clear();
    // Integer attributes arrive inside the pointer argument itself, so the value is converted and
    // never followed as an address.
    const auto number = static_cast<SQLULEN>(reinterpret_cast<uintptr_t>(value));
    switch (attribute) {
    case SQL_ATTR_QUERY_TIMEOUT: s->queryTimeout = static_cast<SQLUINTEGER>(number); return SQL_SUCCESS;
    case SQL_ATTR_MAX_LENGTH: s->maxLength = number; return SQL_SUCCESS;
    case SQL_ATTR_MAX_ROWS: s->maxRows = number; return SQL_SUCCESS;
    case SQL_ATTR_CURSOR_TYPE:
        // The only value accepted is the one SQLGetStmtAttr reports, so nothing needs to be
        // stored.
        if (number != SQL_CURSOR_FORWARD_ONLY) return failWith(s, "HYC00", "the cursor moves forward only");
        return SQL_SUCCESS;
    case SQL_ATTR_ROW_ARRAY_SIZE:
        if (number != 1) return failWith(s, "HYC00", "one row is fetched at a time");
        return SQL_SUCCESS;
    case SQL_ATTR_CONCURRENCY:
    case SQL_ATTR_NOSCAN:
    case SQL_ATTR_RETRIEVE_DATA:
    case SQL_ATTR_CURSOR_SCROLLABLE:
    case SQL_ATTR_CURSOR_SENSITIVITY:
    case SQL_ATTR_METADATA_ID:
    case SQL_ATTR_ROW_STATUS_PTR:
    case SQL_ATTR_ROWS_FETCHED_PTR:
    case SQL_ATTR_PARAM_BIND_TYPE:
    case SQL_ATTR_ROW_BIND_TYPE:
        return SQL_SUCCESS;
    default: return failWith(s, "HY092", "the statement attribute is not one the driver knows");
    }
}

KVT_EXPORT SQLRETURN SQLGetStmtAttr(SQLHSTMT handle, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER,
                                    SQLINTEGER* length) {
    Statement* s = statementOf(handle);
    if (!s) return SQL_INVALID_HANDLE;
    s->clear();
    SQLULEN answer = 0;
    switch (attribute) {
    case SQL_ATTR_QUERY_TIMEOUT: answer = s->queryTimeout; break;
    case SQL_ATTR_MAX_LENGTH: answer = s->maxLength; break;
    case SQL_ATTR_MAX_ROWS: answer = s->maxRows; break;
    case SQL_ATTR_CURSOR_TYPE: answer = SQL_CURSOR_FORWARD_ONLY; break;
    case SQL_ATTR_CONCURRENCY: answer = SQL_CONCUR_READ_ONLY; break;
    case SQL_ATTR_ROW_ARRAY_SIZE: answer = 1; break;
    case SQL_ATTR_CURSOR_SCROLLABLE: answer = SQL_NONSCROLLABLE; break;
    // The descriptors are the driver manager's when it asks: the statement itself.
    case SQL_ATTR_APP_ROW_DESC:
    case SQL_ATTR_APP_PARAM_DESC:
    case SQL_ATTR_IMP_ROW_DESC:
    case SQL_ATTR_IMP_PARAM_DESC:
        if (value) *static_cast<SQLPOINTER*>(value) = handle;
        if (length) *length = sizeof(SQLPOINTER);
        return SQL_SUCCESS;
    default: return failWith(s, "HY092", "the statement attribute is not one the driver knows");
    }
    // All the integer attributes are written at the full width of SQLULEN, so the application's
    // variable must have that size.
    if (value) *static_cast<SQLULEN*>(value) = answer;
    if (length) *length = sizeof answer;
    return SQL_SUCCESS;
}

KVT_EXPORT SQLRETURN SQLTables(SQLHSTMT handle, SQLCHAR* catalog, SQLSMALLINT catalogLength, SQLCHAR* schema,
                               SQLSMALLINT schemaLength, SQLCHAR* table, SQLSMALLINT tableLength, SQLCHAR* type,
                               SQLSMALLINT typeLength) {
    Statement* s = statementOf(handle);
    if (!s) return SQL_INVALID_HANDLE;
    // The fourth pattern is the table type here, while SQLColumns uses the same place for the
    // column name. The kind tells the node which is meant.
    return catalogQuery(s, sf::kCatalogTables,
                        {patternOf(catalog, catalogLength), patternOf(schema, schemaLength),
                         patternOf(table, tableLength), patternOf(type, typeLength)});
}

KVT_EXPORT SQLRETURN SQLColumns(SQLHSTMT handle, SQLCHAR* catalog, SQLSMALLINT catalogLength, SQLCHAR* schema,
                                SQLSMALLINT schemaLength, SQLCHAR* table, SQLSMALLINT tableLength, SQLCHAR* column,
                                SQLSMALLINT columnLength) {
    Statement* s = statementOf(handle);
    if (!s) return SQL_INVALID_HANDLE;
    return catalogQuery(s, sf::kCatalogColumns,
                        {patternOf(catalog, catalogLength), patternOf(schema, schemaLength),
                         patternOf(table, tableLength), patternOf(column, columnLength)});
}

KVT_EXPORT SQLRETURN SQLStatistics(SQLHSTMT handle, SQLCHAR* catalog, SQLSMALLINT catalogLength, SQLCHAR* schema,
                                   SQLSMALLINT schemaLength, SQLCHAR* table, SQLSMALLINT tableLength, SQLUSMALLINT,
                                   SQLUSMALLINT) {
    Statement* s = statementOf(handle);
    if (!s) return SQL_INVALID_HANDLE;
    // There is no fourth name for this query, so its place is filled to keep the four positions.
    return catalogQuery(s, sf::kCatalogStatistics,
                        {patternOf(catalog, catalogLength), patternOf(schema, schemaLength),
                         patternOf(table, tableLength), ""});
}

KVT_EXPORT SQLRETURN SQLPrimaryKeys(SQLHSTMT handle, SQLCHAR* catalog, SQLSMALLINT catalogLength, SQLCHAR* schema,
                                    SQLSMALLINT schemaLength, SQLCHAR* table, SQLSMALLINT tableLength) {
    Statement* s = statementOf(handle);
    if (!s) return SQL_INVALID_HANDLE;
    // Like the other catalog calls, this discards the statement's open result, and the rows are
    // read with the ordinary fetch calls.
    return catalogQuery(s, sf::kCatalogPrimaryKeys,
                        {patternOf(catalog, catalogLength), patternOf(schema, schemaLength),
                         patternOf(table, tableLength), ""});
}

}  // extern "C"
